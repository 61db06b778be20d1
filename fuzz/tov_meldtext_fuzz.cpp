// The server's group text applied to a seat: any bytes must read without
// fault and leave the seat consistent (every group has tiles, candidates and
// the win check run on whatever hand results). The first byte splits the
// input into the seat's dealt tiles and the group text; the next two are the
// called tile.

#include "tov/mj/Game.h"
#include "tov/mj/Player.h"
#include "tov/server/Config.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min<std::size_t>(static_cast<std::uint8_t>(input[0]), size - 3);
    const tov::mj::Tile* called = tov::mj::parseTile(input.substr(1, 2));
    const std::string_view rest = input.substr(3);
    const std::string_view dealt = rest.substr(0, split);
    const std::string_view text = rest.substr(split);

    auto game = std::make_shared<tov::mj::Game>();
    game->setRules(std::make_shared<tov::server::Config>());
    auto seat = std::make_shared<tov::mj::Player>();
    game->setPlayer(0, seat);
    game->startRound();
    seat->setHand(tov::mj::Tiles(dealt));
    seat->openMeld(text, called);

    for (const auto& group : seat->groups()) {
        if (group == nullptr || group->tiles().empty()) {
            std::abort();
        }
    }
    seat->selfKanCandidates();
    seat->chiCandidates(called);
    seat->ponCandidates(called);
    seat->kanCandidates(called);
    seat->checkAgari(called, false);
    seat->draw(called, false);
    return 0;
}
