/*
 * Hands receivers a shared handle to the ranking, not a copy of its contents.
 */
#pragma once
// A ranking was stored (client queue).

#include "engine/event/Event.h"

#include <memory>
#include <utility>

namespace kren::client {
// A forward declaration is enough, since the event only holds a pointer.
class Ranking;
}

namespace kren::event {

class RankingEvent : public zek::event::Event {
public:
    explicit RankingEvent(std::shared_ptr<kren::client::Ranking> ranking)
        : ranking(std::move(ranking))
    {
    }

    const std::shared_ptr<kren::client::Ranking> ranking;
};

} // namespace kren::event
