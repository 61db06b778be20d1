// The parser divides below each pair only where every tile can go into a
// group; a derived parser that divides below every pair as the plain group
// stage does is the reference. Seeded complete hands (four groups and a pair,
// seven pairs) and hands one tile off, on a concealed seat and on one with a
// called group, ron and self-drawn alike.

#include "tov/mj/AgariParser.h"

#include "../game/Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

using namespace tov::mj;
using qvtest::Table;

namespace {

class EveryPairParser : public AgariParser {
public:
    using AgariParser::AgariParser;

protected:
    void readStandard() override { dividePairs(); }
};

std::string name(const Tile* t)
{
    return t != nullptr ? std::string(t->text()) : std::string("-");
}

std::string describe(const AgariResult& r)
{
    std::string text = std::to_string(r.flags) + " " + std::to_string(r.han) + " " + std::to_string(r.fu)
        + " " + std::to_string(r.rawFu) + " " + std::to_string(r.dora) + " " + r.points.toString() + " "
        + r.limitName + " " + name(r.winningTile) + " |";
    for (std::int32_t h : r.hanTable) {
        text += " " + std::to_string(h);
    }
    text += " |";
    for (const Mentsu& group : r.groups) {
        text += " " + group.tiles().toString();
    }
    return text;
}

// Blocks of a complete hand drawn at random: four groups (sequences or
// triplets) and a pair, or seven pairs; never more than four copies of a kind.
std::vector<Tiles> randomBlocks(std::mt19937& random)
{
    for (;;) {
        std::array<int, Tile::kKindCount> used {};
        std::vector<Tiles> blocks;
        bool fits = true;
        auto take = [&](Tiles& block, int suit, int number) {
            const Tile* t = getTile(suit, number, suit != Tile::kHonors && number == 5 && random() % 4 == 0);
            fits = fits && ++used[static_cast<std::size_t>(t->kind())] <= 4;
            block.add(t);
        };
        auto any = [&](int& suit, int& number) {
            suit = static_cast<int>(random() % 4);
            number = 1 + static_cast<int>(random() % (suit == Tile::kHonors ? 7 : 9));
        };
        const bool sevenPairs = random() % 5 == 0;
        for (int b = 0; b < (sevenPairs ? 7 : 5) && fits; ++b) {
            Tiles block;
            int suit, number;
            any(suit, number);
            if (sevenPairs || b == 4) {
                take(block, suit, number);
                take(block, suit, number);
                fits = fits && (!sevenPairs || used[static_cast<std::size_t>(block[0]->kind())] == 2);
            } else if (suit != Tile::kHonors && random() % 3 != 0) {
                number = std::min(number, 7);
                take(block, suit, number);
                take(block, suit, number + 1);
                take(block, suit, number + 2);
            } else {
                take(block, suit, number);
                take(block, suit, number);
                take(block, suit, number);
            }
            blocks.push_back(block);
        }
        if (fits) {
            return blocks;
        }
    }
}

} // namespace

TEST(AgariParserCrossCheck, SkippingPairsChangesNoResult)
{
    std::mt19937 random(20261226u);
    int wins = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Tiles> blocks = randomBlocks(random);
        const bool called = blocks.size() == 5 && trial % 3 == 0;
        Tiles concealed;
        std::string script;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            if (called && b == 0) {
                // The first group is called: two of its tiles from the hand, the third offered.
                script = "(" + name(blocks[0][0]) + name(blocks[0][1]) + ")" + name(blocks[0][2]);
                concealed.add(blocks[0][0]);
                concealed.add(blocks[0][1]);
                continue;
            }
            concealed.append(blocks[b]);
        }
        std::vector<const Tile*> order(concealed.begin(), concealed.end());
        std::shuffle(order.begin() + (called ? 2 : 0), order.end(), random);
        // One hand in four is one tile off: the last tile becomes a random one.
        if (trial % 4 == 3) {
            order.back() = getTile(static_cast<int>(random() % 3), 1 + static_cast<int>(random() % 9), false);
        }
        const Tile* winning = order.back();
        order.pop_back();
        Tiles deal;
        for (const Tile* t : order) {
            deal.add(t);
        }
        const Tile* spare = getTile(Tile::kHonors, 7, false);
        if (called) {
            deal.add(spare);
            script += " -" + name(spare);
        }

        Table table;
        auto seat = table.seat(0);
        table.game->setDealer(1);
        table.game->startRound();
        seat->setRoundWind(getTile(Tile::kHonors, 1, false));
        seat->setSeatWind(getTile(Tile::kHonors, 2, false));
        seat->setHand(deal);
        qvtest::play(*table.game, *seat, script);
        const bool ron = trial % 2 == 0;
        if (!ron) {
            seat->draw(winning, false);
        }
        AgariParser parser(*seat);
        EveryPairParser reference(*seat);
        const std::string expected = describe(reference.parse(ron ? winning : nullptr));
        ASSERT_EQ(describe(parser.parse(ron ? winning : nullptr)), expected)
            << deal.toString() << " " << script;
        wins += parser.best().hasYaku() ? 1 : 0;
    }
    EXPECT_GT(wins, 1000);
}

// The suit test against a plain search over every split, for every suit a
// hand can hold (counts 0 to 4 of each number).
TEST(AgariParserCrossCheck, SuitSplitsIntoGroupsAsASearchFinds)
{
    struct Search {
        // Takes the lowest number left as a triplet or as the start of a sequence.
        static bool splits(std::array<std::uint8_t, 9>& c, int from)
        {
            int n = from;
            while (n < 9 && c[static_cast<std::size_t>(n)] == 0) {
                ++n;
            }
            if (n == 9) {
                return true;
            }
            auto at = [&](int i) -> std::uint8_t& { return c[static_cast<std::size_t>(i)]; };
            bool found = false;
            if (at(n) >= 3) {
                at(n) -= 3;
                found = splits(c, n);
                at(n) += 3;
            }
            if (!found && n <= 6 && at(n + 1) > 0 && at(n + 2) > 0) {
                --at(n), --at(n + 1), --at(n + 2);
                found = splits(c, n);
                ++at(n), ++at(n + 1), ++at(n + 2);
            }
            return found;
        }
    };
    std::array<std::uint8_t, 9> counts {};
    int complete = 0;
    for (int code = 0; code < 1953125; ++code) { // 5^9
        int rest = code;
        for (std::uint8_t& c : counts) {
            c = static_cast<std::uint8_t>(rest % 5);
            rest /= 5;
        }
        const bool expected = Search::splits(counts, 0);
        complete += expected ? 1 : 0;
        ASSERT_EQ(AgariParser::numbersInGroups(counts.data()), expected) << code;
    }
    EXPECT_GT(complete, 1000);
}
