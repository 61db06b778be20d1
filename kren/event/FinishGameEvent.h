#pragma once
// The final results of a table, one record per player, from the game server's "finishgame" message
// (client queue).

#include "engine/event/Event.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kren::event {

class FinishGameEvent : public zek::event::Event {
public:
    struct Result {
        uint32_t playerId = 0;
        std::array<int32_t, 4> values {};
    };
    using Results = std::map<uint32_t, Result>;

    explicit FinishGameEvent(Results results)
        : results(std::move(results))
    {
    }

    // The message's arguments after the first, read as groups of five (player id and four values);
    // a trailing incomplete group is ignored, a repeated id keeps its first record, and a text that
    // is no number reads as 0.
    static Results readResults(const std::vector<std::string>& arguments);

    const Results results;
};

} // namespace kren::event
