// One decision of a computer player on a mid-game table: a discard with a
// fourteen-tile hand after the draw, and a call on another seat's discard
// (thirteen tiles plus the offered one, which the hand can chi or pon).
// Decisions run inside one 16 ms frame; the target is 100 us each.
//
// The inputs are those of real play: each deal is played from a fixed seed
// for eight turns, the own seat keeping the tile that leaves it closest to
// ready, and only deals whose hand is then ready or one tile from ready
// (the slow path: riichi, acceptance and safety are weighed) are kept; every
// seat has discarded eight tiles, a dora is up and one seat has declared
// riichi. Every decision runs on a table freshly made from its deal, outside
// the timed region, so no decision sees the state an earlier one left (the
// gentleman counts its turns, for one). Times are microseconds per decision:
// the mean, "p99_us" and "max_us", with "target_us" and the baseline of this
// bench ("baseline_mean_us", "baseline_p99_us", "baseline_max_us") beside.
// "walk_mean_us" and "walk_p99_us" time the same decisions, once per deal,
// with every division walked (Evaluator::Search::EveryDivision): the live
// baseline of the suit search, measured in the same run. "cold_mean_us" and
// "cold_p99_us" time them once per deal on a thread of their own, whose
// division scorer keeps nothing yet (it keeps each suit's scan results for
// the thread's later decisions, as the game's update thread does).
// Last measured (release build, load average 22 to 31), p99 against the
// 100 us target: before the scorer kept its scans for the thread and the
// gentleman read tile acceptance from per-kind counts, 141 (gentleman,
// strategy 2), 199 (strategy 1) and 140 us (base discard), means 47, 87 and
// 43 us; after, 58 to 72, 68 to 78 and 50 to 59 us, means 26 to 34, 31 to
// 39 and 21 to 25 us; calls 12 to 15 us (before 34 and 47). Cold: p99 122
// to 168 us, means 51 to 88 (with the earlier per-evaluator scans, 128 to
// 151 and 48 to 71).

#include "kren/server/ai/AIBot.h"
#include "kren/server/ai/AIGentleMan.h"
#include "kren/server/bot/Evaluator.h"

#include "tov/Command.h"
#include "tov/mj/Game.h"
#include "tov/mj/Player.h"
#include "tov/mj/Shanten.h"
#include "tov/mj/ShantenSeat.h"
#include "tov/server/Config.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace tov::mj;

namespace {

constexpr int kDeals = 256;
constexpr int kTurns = 8;
constexpr double kTargetMicroseconds = 100.0;
const char* const kCodes[] = { "A0", "B0", "C0", "D0" };

// This bench's own figures when it was written, to read a new run against:
// mean, 99th percentile and slowest, microseconds, the medians of three runs
// of the release build on a shared 15-core machine at a load average of
// about 45 (the slowest decisions there are mostly the scheduler's). The
// bench it replaced, which reused each table and drew random hands, showed
// means of 60 (gentleman, strategy 2), 70 (strategy 1), 58 (base discard),
// 3.8 and 8.9 us (calls) on the same machine.
struct Baseline {
    double mean;
    double p99;
    double max;
};

tov::Command line(const std::string& text)
{
    tov::Command command;
    command.parse(text);
    return command;
}

// A seat for counting hands while a deal is planned: every tile can still come.
class PlanningSeat : public ShantenSeat {
public:
    bool isTileLive(const Shanten&, const Tile*) override { return true; }
    bool hasLiveWait(const Shanten&) override { return true; }
    bool isConcealed() const override { return true; }
    const Tiles& concealedTiles() const override { return m_none; }

private:
    Tiles m_none;
};

int shantenOf(const Tiles& tiles)
{
    PlanningSeat seat;
    Shanten counter(seat);
    return counter.count(tiles);
}

// The tile whose discard leaves the fewest exchanges to ready.
const Tile* bestDiscard(const Tiles& hand)
{
    const Tile* best = hand[0];
    int bestShanten = 99;
    for (const Tile* t : hand) {
        Tiles rest = hand;
        rest.remove(t, true);
        const int s = shantenOf(rest);
        if (s < bestShanten) {
            bestShanten = s;
            best = t;
        }
    }
    return best;
}

// What a table is made from: the own hand, the draw, the dora and every
// discard in turn order.
struct Deal {
    Tiles hand; // thirteen tiles
    const Tile* drawn = nullptr;
    const Tile* offered = nullptr;
    const Tile* doraIndicator = nullptr;
    struct Discard {
        int seat;
        const Tile* tile;
        bool riichi;
    };
    std::vector<Discard> discards;
    int shanten = 0; // of the hand with the draw (discard deals) or without (call deals)
};

// Plays the deal of `seed` for eight turns; nothing when the own hand does not
// end ready or one tile from ready, or no tile left can be called.
std::optional<Deal> planDeal(std::uint32_t seed, bool drawn, const std::vector<const Tile*>& wall)
{
    std::vector<const Tile*> tiles = wall;
    std::mt19937 random(seed);
    std::shuffle(tiles.begin(), tiles.end(), random);
    Deal deal;
    std::size_t next = 0;
    for (; next < 13; ++next) {
        deal.hand.add(tiles[next]);
    }
    deal.doraIndicator = tiles[next++];
    for (int turn = 0; turn < kTurns; ++turn) {
        deal.hand.add(tiles[next++]);
        const Tile* out = bestDiscard(deal.hand);
        deal.hand.remove(out, true);
        deal.discards.push_back({ 0, out, false });
        for (int seat = 1; seat < 4; ++seat) {
            deal.discards.push_back({ seat, tiles[next++], seat == 2 && turn == 3 });
        }
    }
    if (drawn) {
        deal.drawn = tiles[next++];
        Tiles full = deal.hand;
        full.add(deal.drawn);
        deal.shanten = shantenOf(full);
    } else {
        deal.shanten = shantenOf(deal.hand);
    }
    if (deal.shanten < 0 || deal.shanten > 1) {
        return std::nullopt;
    }
    // Offered: the first tile left that the hand can chi or pon, so that the
    // decision weighs candidates.
    Player probe;
    probe.setHand(deal.hand);
    for (std::size_t k = next; k < tiles.size() && deal.offered == nullptr; ++k) {
        if (!probe.chiCandidates(tiles[k]).empty() || !probe.ponCandidates(tiles[k]).empty()) {
            deal.offered = tiles[k];
        }
    }
    if (!drawn && deal.offered == nullptr) {
        return std::nullopt;
    }
    return deal;
}

const std::shared_ptr<tov::server::Config>& rules()
{
    static const std::shared_ptr<tov::server::Config> config = [] {
        auto made = std::make_shared<tov::server::Config>();
        made->setRedFives(1, 5);
        return made;
    }();
    return config;
}

// The ready and near-ready deals, made once.
const std::vector<Deal>& deals(bool drawn)
{
    static std::vector<Deal> sets[2];
    std::vector<Deal>& set = sets[drawn ? 1 : 0];
    if (!set.empty()) {
        return set;
    }
    Tiles wallTiles;
    rules()->makeWall(wallTiles);
    const std::vector<const Tile*> wall(wallTiles.begin(), wallTiles.end());
    for (std::uint32_t seed = drawn ? 41u : 43u; set.size() < kDeals; seed += 2) {
        if (std::optional<Deal> deal = planDeal(seed, drawn, wall)) {
            set.push_back(std::move(*deal));
        }
    }
    return set;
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

// A fresh table at the moment of the decision, as the battle would have fed it.
std::unique_ptr<MidGame> makeTable(const Deal& deal, int strategy, std::uint32_t mode,
    kren::server::bot::Evaluator::Search search = kren::server::bot::Evaluator::Search::BySuits)
{
    auto table = std::make_unique<MidGame>();
    table->game->setRules(rules());
    for (int i = 0; i < 4; ++i) {
        table->seats[static_cast<std::size_t>(i)] = std::make_shared<Player>();
        table->game->setPlayer(i, table->seats[static_cast<std::size_t>(i)]);
    }
    table->game->startRound();
    for (int i = 0; i < 4; ++i) {
        table->seats[static_cast<std::size_t>(i)]->setRoundWind(parseTile("1z"));
        table->seats[static_cast<std::size_t>(i)]->setSeatWind(getTile(Tile::kHonors, 1 + i, false));
    }
    const std::shared_ptr<Player>& own = table->seats[0];
    table->gentleman = std::make_unique<kren::server::ai::AIGentleMan>(own);
    table->gentleman->setStrategy(strategy);
    table->gentleman->setMode(mode);
    table->gentleman->seed(1);
    table->base = std::make_unique<kren::server::ai::AIBot>(own);
    table->base->seed(1);
    table->base->setMode(kren::server::ai::AIBot::kAlwaysAct);
    table->gentleman->setEvaluatorSearch(search);
    table->base->setEvaluatorSearch(search);
    table->gentleman->onKyokuStart(line("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z"));

    own->setHand(deal.hand);
    feed(*table, "0 haipai A0 " + deal.hand.toString());
    const Tile* dora
        = deal.doraIndicator->next(1) != nullptr ? deal.doraIndicator->next(1) : deal.doraIndicator;
    table->game->addDora(dora);
    feed(*table, std::string("0 dora ") + table->game->dora().toString() + " " + deal.doraIndicator->c_str());
    for (int i = 0; i < 4; ++i) {
        feed(*table, std::string("0 point ") + kCodes[i] + " =" + std::to_string(22000 + 2000 * i));
    }
    own->setPoints(tov::Bignum(22000));
    for (const Deal::Discard& d : deal.discards) {
        feed(*table,
            std::string("0 sutehai ") + kCodes[d.seat] + " " + d.tile->c_str() + (d.riichi ? " richi" : ""));
        if (d.riichi) {
            feed(*table, std::string("0 richi ") + kCodes[d.seat] + " -1000");
        }
    }
    if (deal.drawn != nullptr) {
        table->game->setTurn(0);
        own->draw(deal.drawn, false);
        table->discardPrompt = line("12 sutehai? ankan kakan");
    }
    if (deal.offered != nullptr) {
        table->callPrompt = line(std::string("12 naki? ") + deal.offered->c_str() + " chi pon no");
    }
    return table;
}

double percentile(std::vector<double> sorted, double share)
{
    std::sort(sorted.begin(), sorted.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

// "<name>_mean_us" and "<name>_p99_us" of some timings, when there are any.
void meanAndP99(benchmark::State& state, const std::string& name, const std::vector<double>& micros)
{
    if (micros.empty()) {
        return;
    }
    double sum = 0;
    for (double m : micros) {
        sum += m;
    }
    state.counters[name + "_mean_us"] = sum / static_cast<double>(micros.size());
    state.counters[name + "_p99_us"] = percentile(micros, 0.99);
}

// Times one decision per iteration, each on a fresh table of the next deal.
template<typename Decide>
void measure(benchmark::State& state, bool drawn, int strategy, std::uint32_t mode, const Baseline& baseline,
    Decide decide)
{
    const std::vector<Deal>& set = deals(drawn);
    std::vector<double> micros;
    // The same decision with every division walked, on a table of its own:
    // the live baseline, outside the timed region.
    std::vector<double> walkMicros;
    std::vector<double> coldMicros;
    std::size_t i = 0;
    int ready = 0;
    for (auto _ : state) {
        const Deal& deal = set[i++ % set.size()];
        const std::unique_ptr<MidGame> table = makeTable(deal, strategy, mode);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(decide(*table));
        const auto took = std::chrono::steady_clock::now() - start;
        const double seconds = std::chrono::duration<double>(took).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        ready += deal.shanten == 0 ? 1 : 0;
        if (walkMicros.size() < set.size()) {
            state.PauseTiming();
            // The same decision on a thread of its own, whose evaluators
            // start with nothing kept from earlier decisions.
            std::thread cold([&] {
                const std::unique_ptr<MidGame> fresh = makeTable(deal, strategy, mode);
                const auto coldStart = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(decide(*fresh));
                coldMicros.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - coldStart).count()
                    * 1e6);
            });
            cold.join();
            const std::unique_ptr<MidGame> walked
                = makeTable(deal, strategy, mode, kren::server::bot::Evaluator::Search::EveryDivision);
            const auto walkStart = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(decide(*walked));
            walkMicros.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - walkStart).count() * 1e6);
            state.ResumeTiming();
        }
    }
    meanAndP99(state, "walk", walkMicros);
    meanAndP99(state, "cold", coldMicros);
    state.SetItemsProcessed(state.iterations());
    if (!micros.empty()) {
        state.counters["p99_us"] = percentile(micros, 0.99);
        state.counters["max_us"] = *std::max_element(micros.begin(), micros.end());
        state.counters["ready_%"] = 100.0 * ready / static_cast<double>(micros.size());
    }
    state.counters["target_us"] = kTargetMicroseconds;
    state.counters["baseline_mean_us"] = baseline.mean;
    state.counters["baseline_p99_us"] = baseline.p99;
    state.counters["baseline_max_us"] = baseline.max;
}

constexpr Baseline kDiscardGentlemanShape { 140, 315, 450 };
constexpr Baseline kDiscardGentlemanPlain { 136, 352, 1166 };
constexpr Baseline kDiscardBase { 136, 324, 503 };
constexpr Baseline kCallGentleman { 9.7, 35, 3904 };
constexpr Baseline kCallBase { 30.8, 82, 4145 };

void discardGentleman(benchmark::State& state)
{
    const int strategy = static_cast<int>(state.range(0));
    measure(state, true, strategy, 0, strategy == 2 ? kDiscardGentlemanPlain : kDiscardGentlemanShape,
        [](MidGame& t) { return t.gentleman->answerDiscard(t.discardPrompt); });
}

void discardBase(benchmark::State& state)
{
    measure(
        state, true, 2, 0, kDiscardBase, [](MidGame& t) { return t.base->answerDiscard(t.discardPrompt); });
}

// Forced calls make every decision choose among the candidates.
void callGentleman(benchmark::State& state)
{
    measure(state, false, 2, kren::server::ai::AIBot::kAlwaysAct, kCallGentleman,
        [](MidGame& t) { return t.gentleman->answerCall(t.callPrompt); });
}

void callBase(benchmark::State& state)
{
    measure(state, false, 2, 0, kCallBase, [](MidGame& t) { return t.base->answerCall(t.callPrompt); });
}

} // namespace

BENCHMARK(discardGentleman)
    ->Name("Discard/gentleman")
    ->ArgName("strategy")
    ->Arg(2)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(discardBase)->Name("Discard/base")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(callGentleman)->Name("Call/gentleman")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(callBase)->Name("Call/base")->UseManualTime()->Unit(benchmark::kMicrosecond);
