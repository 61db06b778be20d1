#pragma once

// What the evaluator's search checks share: the suit-by-suit search must give
// the value of the walk over every division, hand by hand and so decision by
// decision. Hands come from random draws and from hands built ready
// (ReadyHeavyHands), weights from the default table and from seeded random
// tables with negative entries; the decisions from deals played turn by turn
// on two fresh tables at each turn, one per search. The unit tests run a
// seeded subset, the slow label the whole set (tests/kren/slow).

#include "BotTable.h"

#include "../../tov/mj/ReadyHeavyHands.h"

#include "kren/server/ai/AIBot.h"
#include "kren/server/ai/AIGentleMan.h"
#include "kren/server/bot/Evaluator.h"

#include "tov/mj/Tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qvtest::evaluator {

using kren::server::bot::Evaluator;

inline ::kren::server::ai::Weights randomWeights(std::mt19937& random)
{
    ::kren::server::ai::Weights w = ::kren::server::ai::makeDefaultWeights();
    std::uniform_int_distribution<int> shape(-3000, 12000);
    for (int index : { ::kren::server::ai::weight::kGroup, ::kren::server::ai::weight::kPair,
             ::kren::server::ai::weight::kTwoSided, ::kren::server::ai::weight::kClosed,
             ::kren::server::ai::weight::kEdge }) {
        w[static_cast<std::size_t>(index)] = shape(random);
    }
    return w;
}

// Values of `hands` hands per kind of hand and weight table; gives the
// number compared. Stops at the first mismatch.
inline int compareValues(std::uint32_t seed, int hands)
{
    std::mt19937 random(seed);
    BotTable table;
    tov::mj::Tiles wall;
    {
        auto rules = std::make_shared<tov::server::Config>();
        rules->setRedFives(1, 5);
        rules->makeWall(wall);
    }
    std::vector<const tov::mj::Tile*> tiles(wall.begin(), wall.end());
    ReadyHeavyHands maker(seed + 1);
    const ::kren::server::ai::Weights defaults = ::kren::server::ai::makeDefaultWeights();
    int compared = 0;
    for (int i = 0; i < hands; ++i) {
        const ::kren::server::ai::Weights weights = i % 3 == 0 ? randomWeights(random) : defaults;
        Evaluator bySuits(*table.own(), weights, Evaluator::Search::BySuits);
        Evaluator every(*table.own(), weights, Evaluator::Search::EveryDivision);
        const std::size_t size = 1 + static_cast<std::size_t>(i % 14);
        tov::mj::Tiles hand;
        if (i % 2 == 0) {
            hand = maker.next(size);
        } else {
            std::shuffle(tiles.begin(), tiles.end(), random);
            for (std::size_t k = 0; k < size; ++k) {
                hand.add(tiles[k]);
            }
        }
        for (bool concealed : { true, false }) {
            EXPECT_EQ(bySuits.value(hand, concealed), every.value(hand, concealed))
                << hand.toString() << (concealed ? " concealed" : " open");
            EXPECT_EQ(bySuits.best(), every.best()) << hand.toString();
            if (::testing::Test::HasFailure()) {
                return compared;
            }
            ++compared;
        }
    }
    return compared;
}

// One seat's table at a decision, fed as the battle feeds it.
struct DecisionTable {
    BotTable table;
    std::unique_ptr<Unrandom<::kren::server::ai::AIGentleMan>> gentleman;
    std::unique_ptr<::kren::server::ai::AIBot> base;

    DecisionTable(Evaluator::Search search, int strategy)
        : gentleman(std::make_unique<Unrandom<::kren::server::ai::AIGentleMan>>(table.own()))
        , base(std::make_unique<::kren::server::ai::AIBot>(table.own()))
    {
        gentleman->setStrategy(strategy);
        gentleman->setEvaluatorSearch(search);
        base->setEvaluatorSearch(search);
        base->seed(7); // its random term and chances replay alike on both tables
        base->setMode(::kren::server::ai::AIBot::kAlwaysAct);
        gentleman->onKyokuStart(line("0 kyokustart 0 A0 0 0 1z 2z 3z 4z 1z"));
    }

    void feed(const std::string& text)
    {
        const tov::Command c = line(text);
        for (::kren::server::ai::IAI* bot : { static_cast<::kren::server::ai::IAI*>(gentleman.get()),
                 static_cast<::kren::server::ai::IAI*>(base.get()) }) {
            if (c.id() == tov::kCmdSutehai) {
                bot->onSutehai(c);
            } else if (c.id() == tov::kCmdRichi) {
                bot->onRichi(c);
            } else if (c.id() == tov::kCmdDora) {
                bot->onTileShown(c);
            }
        }
    }
};

struct DecisionRun {
    int decisions = 0;
    int readyDecisions = 0; // the own hand ready or complete with the draw
};

// Plays `deals` deals of `turns` turns from a seeded wall: the own seat
// discards the tile that leaves it closest to ready, the others the tiles the
// wall gives them, seat C declaring riichi at turn 4. At every turn both
// searches answer the discard prompt (both strategies and the base bot) and a
// call prompt on the next seat's discard on two fresh tables of their own.
inline DecisionRun compareDecisions(std::uint32_t seed, int deals, int turns)
{
    static const char* const kCodes[] = { "A0", "B0", "C0", "D0" };
    DecisionRun run;
    std::mt19937 random(seed);
    tov::mj::Tiles wallTiles;
    auto rules = std::make_shared<tov::server::Config>();
    rules->setRedFives(1, 5);
    rules->makeWall(wallTiles);
    std::vector<const tov::mj::Tile*> wall(wallTiles.begin(), wallTiles.end());
    for (int d = 0; d < deals; ++d) {
        std::shuffle(wall.begin(), wall.end(), random);
        std::size_t next = 0;
        tov::mj::Tiles hand;
        for (; next < 13; ++next) {
            hand.add(wall[next]);
        }
        const tov::mj::Tile* indicator = wall[next++];
        std::vector<std::string> history { std::string("0 dora ") + indicator->c_str() + " "
            + indicator->c_str() };
        for (int turn = 0; turn < turns && next + 5 < wall.size(); ++turn) {
            const tov::mj::Tile* drawn = wall[next++];
            const tov::mj::Tile* offered = wall[next];
            for (int strategy : { 2, 1 }) {
                DecisionTable bySuits(Evaluator::Search::BySuits, strategy);
                DecisionTable every(Evaluator::Search::EveryDivision, strategy);
                for (DecisionTable* t : { &bySuits, &every }) {
                    t->table.game->addDora(indicator);
                    t->table.deal(hand.toString().c_str(), drawn->c_str());
                    for (const std::string& text : history) {
                        t->feed(text);
                    }
                }
                const tov::Command prompt = line("12 sutehai? ankan kakan");
                EXPECT_EQ(said(bySuits.gentleman->answerDiscard(prompt)),
                    said(every.gentleman->answerDiscard(prompt)))
                    << hand.toString() << drawn->c_str();
                EXPECT_EQ(said(bySuits.base->answerDiscard(prompt)), said(every.base->answerDiscard(prompt)))
                    << hand.toString() << drawn->c_str();
                run.decisions += 2;
            }
            {
                tov::mj::Tiles full = hand;
                full.add(drawn);
                run.readyDecisions += tov::mj::Shanten::tableMinimum(full, true) <= 0 ? 1 : 0;
            }
            // The own seat keeps what leaves it closest to ready, as a
            // player heading for a win would, so that later turns are
            // decided on ready hands; then the others discard.
            hand.add(drawn);
            const tov::mj::Tile* out = hand[0];
            int closest = tov::mj::Shanten::kNotCounted;
            for (const tov::mj::Tile* t : hand) {
                tov::mj::Tiles rest = hand;
                rest.remove(t, true);
                const int s = tov::mj::Shanten::tableMinimum(rest, true);
                if (s < closest) {
                    closest = s;
                    out = t;
                }
            }
            hand.remove(out, true);
            history.push_back(std::string("0 sutehai A0 ") + out->c_str());
            {
                DecisionTable bySuits(Evaluator::Search::BySuits, 2);
                DecisionTable every(Evaluator::Search::EveryDivision, 2);
                for (DecisionTable* t : { &bySuits, &every }) {
                    t->table.game->addDora(indicator);
                    t->table.deal(hand.toString().c_str());
                    for (const std::string& text : history) {
                        t->feed(text);
                    }
                }
                const tov::Command call = line(std::string("12 naki? ") + offered->c_str() + " chi pon no");
                EXPECT_EQ(said(bySuits.gentleman->answerCall(call)), said(every.gentleman->answerCall(call)))
                    << hand.toString() << " offered " << offered->c_str();
                EXPECT_EQ(said(bySuits.base->answerCall(call)), said(every.base->answerCall(call)))
                    << hand.toString() << " offered " << offered->c_str();
                run.decisions += 2;
            }
            for (int seat = 1; seat < 4; ++seat) {
                const tov::mj::Tile* t = wall[next++];
                const bool riichi = seat == 2 && turn == 4;
                history.push_back(
                    std::string("0 sutehai ") + kCodes[seat] + " " + t->c_str() + (riichi ? " richi" : ""));
                if (riichi) {
                    history.push_back(std::string("0 richi ") + kCodes[seat] + " -1000");
                }
            }
            if (::testing::Test::HasFailure()) {
                return run;
            }
        }
    }
    return run;
}

} // namespace qvtest::evaluator
