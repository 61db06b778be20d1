// One decision of a computer player on a mid-game table: a discard with a
// fourteen-tile hand after the draw, and a call on another seat's discard
// (thirteen tiles plus the offered one, which the hand can chi). Decisions run inside one 16 ms
// frame; the target is 100 us each. Tables are dealt from a fixed seed: the
// own seat holds a random hand, every seat has eight discards, a dora is up
// and one seat has declared riichi. The time column is microseconds per
// decision; "target_us" prints the target beside it.

#include "kren/server/ai/AIBot.h"
#include "kren/server/ai/AIGentleMan.h"

#include "tov/Command.h"
#include "tov/mj/Game.h"
#include "tov/mj/Player.h"
#include "tov/server/Config.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tov::mj;

namespace {

constexpr int kTables = 256;
constexpr double kTargetMicroseconds = 100.0;
const char* const kCodes[] = { "A0", "B0", "C0", "D0" };

tov::Command line(const std::string& text)
{
    tov::Command command;
    command.parse(text);
    return command;
}

struct MidGame {
    std::shared_ptr<Game> game = std::make_shared<Game>();
    std::array<std::shared_ptr<Player>, 4> seats;
    std::unique_ptr<kren::server::ai::AIGentleMan> gentleman;
    std::unique_ptr<kren::server::ai::AIBot> base;
    tov::Command discardPrompt;
    tov::Command callPrompt;
};

// Feeds a table command to both players.
void feed(MidGame& table, const std::string& text)
{
    const tov::Command c = line(text);
    for (kren::server::ai::IAI* bot : { static_cast<kren::server::ai::IAI*>(table.gentleman.get()),
             static_cast<kren::server::ai::IAI*>(table.base.get()) }) {
        switch (c.id()) {
        case tov::kCmdSutehai:
            bot->onSutehai(c);
            break;
        case tov::kCmdRichi:
            bot->onRichi(c);
            break;
        case tov::kCmdDora:
            bot->onTileShown(c);
            break;
        case tov::kCmdPoint:
            bot->onPoint(c);
            break;
        case tov::kCmdHaipai:
            bot->onHaipai(c);
            break;
        default:
            break;
        }
    }
}

std::vector<MidGame>& tables(bool drawn)
{
    static std::vector<MidGame> sets[2];
    std::vector<MidGame>& set = sets[drawn ? 1 : 0];
    if (!set.empty()) {
        return set;
    }
    auto rules = std::make_shared<tov::server::Config>();
    rules->setRedFives(1, 5);
    Tiles wall;
    rules->makeWall(wall);
    std::vector<const Tile*> tiles(wall.begin(), wall.end());
    std::mt19937 random(drawn ? 41u : 43u);
    set.resize(kTables);
    for (MidGame& table : set) {
        std::shuffle(tiles.begin(), tiles.end(), random);
        table.game->setRules(rules);
        for (int i = 0; i < 4; ++i) {
            table.seats[static_cast<std::size_t>(i)] = std::make_shared<Player>();
            table.game->setPlayer(i, table.seats[static_cast<std::size_t>(i)]);
        }
        table.game->startRound();
        for (int i = 0; i < 4; ++i) {
            table.seats[static_cast<std::size_t>(i)]->setRoundWind(parseTile("1z"));
            table.seats[static_cast<std::size_t>(i)]->setSeatWind(getTile(Tile::kHonors, 1 + i, false));
        }
        const std::shared_ptr<Player>& own = table.seats[0];
        table.gentleman = std::make_unique<kren::server::ai::AIGentleMan>(own);
        table.gentleman->setStrategy(2); // what the battle sets
        table.gentleman->seed(1);
        table.base = std::make_unique<kren::server::ai::AIBot>(own);
        table.base->seed(1);
        table.base->setMode(kren::server::ai::AIBot::kAlwaysAct);
        table.gentleman->onKyokuStart(line("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z"));

        Tiles hand;
        std::size_t next = 0;
        for (; next < 13; ++next) {
            hand.add(tiles[next]);
        }
        own->setHand(hand);
        feed(table, "0 haipai A0 " + hand.toString());
        table.game->addDora(tiles[next]->next(1) != nullptr ? tiles[next]->next(1) : tiles[next]);
        feed(table, std::string("0 dora ") + table.game->dora().toString() + " " + tiles[next]->c_str());
        ++next;
        for (int i = 0; i < 4; ++i) {
            feed(table, std::string("0 point ") + kCodes[i] + " =" + std::to_string(22000 + 2000 * i));
        }
        own->setPoints(tov::Bignum(22000));
        // Eight discards by each other seat, a riichi by the third after its fourth.
        for (int turn = 0; turn < 8; ++turn) {
            for (int seat = 1; seat < 4; ++seat) {
                const Tile* t = tiles[next++];
                const bool riichi = seat == 2 && turn == 3;
                feed(table,
                    std::string("0 sutehai ") + kCodes[seat] + " " + t->c_str() + (riichi ? " richi" : ""));
                if (riichi) {
                    feed(table, "0 richi C0 -1000");
                }
            }
        }
        if (drawn) {
            table.game->setTurn(0);
            own->draw(tiles[next++], false);
            table.discardPrompt = line("12 sutehai? ankan kakan");
        }
        // Offered: the first tile left that the hand can chi, so that the
        // decision weighs candidates.
        const Tile* offered = tiles[next];
        for (std::size_t k = next; k < tiles.size(); ++k) {
            if (!own->chiCandidates(tiles[k]).empty()) {
                offered = tiles[k];
                break;
            }
        }
        table.callPrompt = line(std::string("12 naki? ") + offered->c_str() + " chi pon no");
    }
    return set;
}

void finish(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["target_us"] = kTargetMicroseconds;
}

void discardGentleman(benchmark::State& state)
{
    std::vector<MidGame>& set = tables(true);
    std::size_t i = 0;
    for (auto _ : state) {
        MidGame& t = set[i++ % set.size()];
        t.gentleman->setStrategy(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(t.gentleman->answerDiscard(t.discardPrompt));
    }
    finish(state);
}

void discardBase(benchmark::State& state)
{
    std::vector<MidGame>& set = tables(true);
    std::size_t i = 0;
    for (auto _ : state) {
        MidGame& t = set[i++ % set.size()];
        benchmark::DoNotOptimize(t.base->answerDiscard(t.discardPrompt));
    }
    finish(state);
}

// Forced calls make every decision choose among the candidates.
void callGentleman(benchmark::State& state)
{
    std::vector<MidGame>& set = tables(false);
    for (MidGame& t : set) {
        t.gentleman->setMode(kren::server::ai::AIBot::kAlwaysAct);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        MidGame& t = set[i++ % set.size()];
        benchmark::DoNotOptimize(t.gentleman->answerCall(t.callPrompt));
    }
    finish(state);
}

void callBase(benchmark::State& state)
{
    std::vector<MidGame>& set = tables(false);
    std::size_t i = 0;
    for (auto _ : state) {
        MidGame& t = set[i++ % set.size()];
        benchmark::DoNotOptimize(t.base->answerCall(t.callPrompt));
    }
    finish(state);
}

} // namespace

BENCHMARK(discardGentleman)
    ->Name("Discard/gentleman")
    ->ArgName("strategy")
    ->Arg(2)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(discardBase)->Name("Discard/base")->Unit(benchmark::kMicrosecond);
BENCHMARK(callGentleman)->Name("Call/gentleman")->Unit(benchmark::kMicrosecond);
BENCHMARK(callBase)->Name("Call/base")->Unit(benchmark::kMicrosecond);
