// Winning-hand checks and call candidates over random hands (fixed seed).
// "checkAgari" parses and scores one complete hand: self-drawn on fourteen
// tiles (/14), and by ron on thirteen plus the winning tile (/13); /11 and
// /10 the same on a seat that has called a triplet. Seats run it after
// every draw and on every discard they could win on. "candidates" lists a
// seat's chi, pon and open-quad choices on an offered tile, as one call
// prompt does, and "selfKan" its own-turn quads. The "time/hand" and
// "time/prompt" counters are the figures to watch; checkAgari prints
// "hands/s" beside its target of 1 M (0.11 to 0.16 M before the parser read
// only complete divisions, 0.3 to 0.48 M before the seat kept one parser per
// thread and numbers were kept inline, 0.6 to 1.1 M before the readings were
// scored from per-kind tables, built without sorting and kept without
// copying, 0.7 to 2.5 M before tile lists kept one-byte codes). The 4000
// seats are not in cache when their turn comes, so a check's cost is mostly
// the cache lines it touches, and varies with the host's memory traffic;
// "checkAgariInCache" runs the same checks on the first 64 seats only, which
// stay in cache, to show the rest. "parse" is the parser alone on the same
// seats, and "parseEveryDivision" the same through a derived parser that
// reads the hand through the division's full group stage below every pair,
// as the parser did before: the baseline beside it.

#include "tov/mj/AgariParser.h"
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

constexpr int kHands = 4000;

// A complete hand built from four random groups and a pair, never more than
// four copies of a kind; the last tile is the winning one. With `calledKind`
// the first group is a triplet whose kind is given back, and its tiles are
// not in the hand.
Tiles randomWinningHand(std::mt19937& random, const Tile** calledKind = nullptr)
{
    for (;;) {
        std::array<int, Tile::kKindCount> used {};
        Tiles hand;
        auto take = [&](int suit, int number) {
            const Tile* t = getTile(suit, number, false);
            if (++used[static_cast<std::size_t>(t->kind())] > 4) {
                return false;
            }
            hand.add(t);
            return true;
        };
        bool fits = true;
        for (int g = 0; g < 4 && fits; ++g) {
            const int suit = static_cast<int>(random() % 4);
            const bool called = calledKind != nullptr && g == 0;
            const bool sequence = !called && suit != Tile::kHonors && random() % 3 != 0;
            if (sequence) {
                const int start = 1 + static_cast<int>(random() % 7);
                fits = take(suit, start) && take(suit, start + 1) && take(suit, start + 2);
            } else {
                const int number = 1 + static_cast<int>(random() % (suit == Tile::kHonors ? 7 : 9));
                fits = take(suit, number) && take(suit, number) && take(suit, number);
                if (called && fits) {
                    *calledKind = getTile(suit, number, false);
                    hand.clear(); // the group lies on the table
                }
            }
        }
        const int suit = static_cast<int>(random() % 4);
        const int number = 1 + static_cast<int>(random() % (suit == Tile::kHonors ? 7 : 9));
        fits = fits && take(suit, number) && take(suit, number);
        if (fits) {
            // Put a random tile last: it is the one that completes the hand.
            std::vector<const Tile*> tiles(hand.begin(), hand.end());
            std::shuffle(tiles.begin(), tiles.end(), random);
            Tiles shuffled;
            for (const Tile* t : tiles) {
                shuffled.add(t);
            }
            return shuffled;
        }
    }
}

struct Seated {
    std::shared_ptr<Game> game = std::make_shared<Game>();
    std::vector<std::shared_ptr<Player>> seats;
    std::vector<const Tile*> winning;
};

// Seats that hold thirteen tiles of a winning hand after a discard (so the
// first-turn yaku do not apply); `drawn` adds the winning tile as a draw.
// With `called` the seat has called a triplet and holds ten tiles.
Seated& seated(bool drawn, bool called = false)
{
    static Seated sets[4];
    Seated& set = sets[(drawn ? 1 : 0) + (called ? 2 : 0)];
    if (!set.seats.empty()) {
        return set;
    }
    set.game->setRules(std::make_shared<tov::server::Config>());
    set.game->setGameId("bench");
    std::mt19937 random((drawn ? 7u : 11u) + (called ? 100u : 0u));
    for (int i = 0; i < kHands; ++i) {
        auto seat = std::make_shared<Player>();
        set.game->setPlayer(0, seat);
        seat->resetRound();
        seat->setRoundWind(getTile(Tile::kHonors, 1, false));
        seat->setSeatWind(getTile(Tile::kHonors, 2, false));
        const Tile* calledKind = nullptr;
        const Tiles hand = randomWinningHand(random, called ? &calledKind : nullptr);
        const Tile* winning = hand[hand.size() - 1];
        Tiles dealt;
        for (std::size_t k = 0; k + 1 < hand.size(); ++k) {
            dealt.add(hand[k]);
        }
        const Tile* junk
            = getTile(Tile::kHonors, 7, false) == winning ? getTile(0, 1, false) : getTile(3, 7, false);
        if (called) {
            dealt.add(calledKind);
            dealt.add(calledKind);
        }
        dealt.add(junk);
        seat->setHand(dealt);
        if (called) {
            seat->openMeld(
                "(" + std::string(calledKind->text()) + std::string(calledKind->text()) + ")", calledKind);
        }
        seat->discard({ junk, 0 });
        if (drawn) {
            seat->draw(winning, false);
        }
        set.seats.push_back(seat);
        set.winning.push_back(winning);
    }
    return set;
}

void checkSeats(benchmark::State& state, std::size_t seatCount)
{
    const bool called = state.range(0) < 13;
    const bool drawn = state.range(0) == 14 || state.range(0) == 11;
    Seated& set = seated(drawn, called);
    const std::size_t seats = std::min(seatCount, set.seats.size());
    long wins = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < seats; ++i) {
            wins += set.seats[i]->checkAgari(drawn ? nullptr : set.winning[i], false) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(wins);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(seats));
    state.counters["time/hand"] = benchmark::Counter(static_cast<double>(seats),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["hands/s"]
        = benchmark::Counter(static_cast<double>(seats), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["wins/hand"]
        = static_cast<double>(wins) / (static_cast<double>(state.iterations()) * static_cast<double>(seats));
}

void checkAgari(benchmark::State& state)
{
    checkSeats(state, kHands);
    state.counters["target"] = 1e6;
}

void checkAgariInCache(benchmark::State& state)
{
    checkSeats(state, 64);
}

class EveryDivisionParser : public AgariParser {
public:
    using AgariParser::AgariParser;

protected:
    void readStandard() override { dividePairs(); }
};

template<class Parser> void parseHands(benchmark::State& state)
{
    const bool drawn = state.range(0) == 14;
    Seated& set = seated(drawn);
    long wins = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < set.seats.size(); ++i) {
            Parser parser(*set.seats[i]);
            wins += parser.parse(drawn ? nullptr : set.winning[i]).hasYaku() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(wins);
    state.counters["hands/s"] = benchmark::Counter(
        static_cast<double>(set.seats.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["wins/hand"] = static_cast<double>(wins)
        / (static_cast<double>(state.iterations()) * static_cast<double>(set.seats.size()));
}

struct Prompt {
    std::shared_ptr<Player> seat;
    const Tile* offered;
};

const std::vector<Prompt>& prompts()
{
    static std::vector<Prompt> all;
    if (!all.empty()) {
        return all;
    }
    tov::server::Config rules;
    rules.setRedFives(1, 5);
    Tiles wall;
    rules.makeWall(wall);
    std::vector<const Tile*> tiles(wall.begin(), wall.end());
    std::mt19937 random(3);
    for (int i = 0; i < kHands; ++i) {
        std::shuffle(tiles.begin(), tiles.end(), random);
        auto seat = std::make_shared<Player>();
        seat->resetRound();
        Tiles hand;
        for (std::size_t k = 0; k < 13; ++k) {
            hand.add(tiles[k]);
        }
        seat->setHand(hand);
        all.push_back({ seat, tiles[13] });
    }
    return all;
}

void candidates(benchmark::State& state)
{
    const std::vector<Prompt>& set = prompts();
    std::size_t listed = 0;
    for (auto _ : state) {
        for (const Prompt& p : set) {
            listed += p.seat->chiCandidates(p.offered).size();
            listed += p.seat->ponCandidates(p.offered).size();
            listed += p.seat->kanCandidates(p.offered).size();
        }
    }
    benchmark::DoNotOptimize(listed);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(set.size()));
    state.counters["time/prompt"] = benchmark::Counter(static_cast<double>(set.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void selfKan(benchmark::State& state)
{
    const std::vector<Prompt>& set = prompts();
    std::size_t listed = 0;
    for (auto _ : state) {
        for (const Prompt& p : set) {
            listed += p.seat->selfKanCandidates().size();
        }
    }
    benchmark::DoNotOptimize(listed);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(set.size()));
    state.counters["time/prompt"] = benchmark::Counter(static_cast<double>(set.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// 13 by ron and 14 self-drawn on a concealed seat; 10 and 11 the same beside a called triplet.
BENCHMARK(checkAgari)
    ->Name("Agari/checkAgari")
    ->Arg(13)
    ->Arg(14)
    ->Arg(10)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(checkAgariInCache)
    ->Name("Agari/checkAgariInCache")
    ->Arg(13)
    ->Arg(14)
    ->Arg(10)
    ->Arg(11)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(parseHands<AgariParser>)->Name("Agari/parse")->Arg(13)->Arg(14)->Unit(benchmark::kMillisecond);
BENCHMARK(parseHands<EveryDivisionParser>)
    ->Name("Agari/parseEveryDivision")
    ->Arg(13)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(candidates)->Name("Calls/candidates")->Unit(benchmark::kMillisecond);
BENCHMARK(selfKan)->Name("Calls/selfKan")->Unit(benchmark::kMillisecond);
