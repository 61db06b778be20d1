/*
 * Checks how a player's points, or the difference to the local player, run to a new value and
 * appear on a plate. The stepping and sign rules are tested as plain functions first. Next, a
 * Score without a plate is driven through the waiting and holding conditions by calling update
 * once per frame. Last, the same class writes to a plate of the real level, where exactly the
 * fitting text element should be left unsuppressed. Players need to be set up for the hand before
 * the first values are taken.
 */
#include "BattleFixture.h"
#include "BattleUiFixture.h"

#include "kren/battle/Score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kren::battle::Score;
using tov::Bignum;

// `frames` lists the shown value after each call that returned true, so it ends with the target
// and is empty when both are equal at the start.
struct ApproachCase {
    std::string shown;
    std::string target;
    std::vector<std::string> frames;
};

class ScoreApproachTest : public testing::TestWithParam<ApproachCase> { };

TEST_P(ScoreApproachTest, RunsFromAlternatingSidesOntoTheTarget)
{
    const ApproachCase& c = GetParam();
    Bignum shown(c.shown);
    const Bignum target(c.target);
    std::vector<std::string> frames;
    while (Score::approach(shown, target)) {
        frames.push_back(shown.toString());
        // Ends the test if the value never settles, where the loop would otherwise run forever.
        ASSERT_LT(frames.size(), 64u);
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(shown, target);
}

// Each frame lands beyond the target by a fifth of the gap. From 0 to 25000 the gap's fifth is
// 5000, giving 30000; then 1000 past the other side, 24000; then 200, 25200. A fifth of the last
// 200 is 40, less than 100, so the target itself follows.
INSTANTIATE_TEST_SUITE_P(Table, ScoreApproachTest,
    testing::Values(ApproachCase { "0", "25000", { "30000", "24000", "25200", "25000" } },
        ApproachCase { "0", "300", { "300" } }, ApproachCase { "25000", "25000", {} },
        ApproachCase { "0", "-25000", { "-30000", "-24000", "-25200", "-25000" } },
        ApproachCase { "1000", "500", { "400", "500" } },
        // A fifth of 499 is 99: one frame; of 500 it is 100: past the target first.
        ApproachCase { "0", "499", { "499" } }, ApproachCase { "0", "500", { "600", "500" } },
        // Beyond 64 bits the same steps.
        ApproachCase { "100000000000000000000", "100000000000000025000",
            { "100000000000000030000", "100000000000000024000", "100000000000000025200",
                "100000000000000025000" } }));

TEST(ScoreSignTest, PrefixAndElementBySign)
{
    // The second value is the index of the difference element. A negative number brings its own
    // minus, so its prefix is empty.
    EXPECT_EQ(Score::diffSign(Bignum(0)), std::make_pair(std::string("±"), std::size_t { 0 }));
    EXPECT_EQ(Score::diffSign(Bignum(1200)), std::make_pair(std::string("+"), std::size_t { 1 }));
    EXPECT_EQ(Score::diffSign(Bignum(-1200)), std::make_pair(std::string(""), std::size_t { 2 }));
}

TEST(ScoreUpdateTest, WaitsForTheHandAndTheHoldThenRunsToThePoints)
{
    krentest::BattleTable table;
    auto local = table.sight->players.at(0);
    auto other = table.sight->players.at(1);
    local->setPoints(Bignum(25000));
    other->setPoints(Bignum(25000));
    other->setBlinkPhase(true); // the phase in which remote plates show the difference
    // Without a plate the score still keeps its numbers and flags, which is all this test reads.
    Score score(other, nullptr);

    score.update();
    EXPECT_EQ(score.flags() & Score::activeFlag, 0u) << "not before both players are set up";
    EXPECT_NE(score.flags() & Score::diffFlag, 0u) << "a remote seat shows the difference";

    local->setSetUpForHand(true);
    other->setSetUpForHand(true);
    table.sight->setBattleFlag(kren::battle::BattleSight::betweenHandsFlag);
    score.update();
    EXPECT_EQ(score.flags() & Score::activeFlag, 0u) << "not while the scores are held";

    table.sight->clearBetweenHands();
    score.update();
    EXPECT_NE(score.flags() & Score::activeFlag, 0u);
    EXPECT_EQ(score.shownPoints(), Bignum(25000)) << "the first values are taken at once";
    EXPECT_EQ(score.shownDiff(), Bignum(0));

    other->setPoints(Bignum(13000));
    table.sight->setBattleFlag(kren::battle::BattleSight::betweenHandsFlag);
    score.update();
    EXPECT_EQ(score.shownPoints(), Bignum(25000)) << "held between hands";
    table.sight->clearBetweenHands();
    score.update();
    // The gap from 25000 to 13000 is 12000, so the first frame goes 2400 past the target, to
    // 10600. The difference runs by the same rule from 0 to -14400.
    EXPECT_EQ(score.shownPoints(), Bignum(13000 - 2400));
    EXPECT_EQ(score.shownDiff(), Bignum(-12000 - 2400));
    // The next two frames give 13480 and 13000, as a fifth of 480 is under 100. The third changes
    // nothing and shows that the value stays.
    score.update();
    score.update();
    score.update();
    EXPECT_EQ(score.shownPoints(), Bignum(13000));
    EXPECT_EQ(score.shownDiff(), Bignum(-12000));
}

TEST(ScoreUpdateTest, TheLocalPlateShowsNoDifference)
{
    krentest::BattleTable table;
    Score score(table.sight->players.at(0), nullptr);
    score.update();
    EXPECT_EQ(score.flags() & Score::diffFlag, 0u);
}

TEST(ScorePlayerTest, UserLabelStandsForMaskedDevAndQa)
{
    krentest::BattleTable table;
    auto player = table.sight->players.at(1);
    // The label "user" covers several kinds, but "pro" does not match them. A kind outside the
    // known ones, "visitor" below, matches none of the labels tried.
    for (const char* kind : { "user", "masked", "dev", "qa" }) {
        player->setAccountKind(kind);
        EXPECT_TRUE(player->matchesAccountKind("user")) << kind;
        EXPECT_FALSE(player->matchesAccountKind("pro")) << kind;
    }
    player->setAccountKind("visitor");
    for (const char* kind : { "user", "member", "guest", "pro" }) {
        EXPECT_FALSE(player->matchesAccountKind(kind)) << kind;
    }
}

// A plate of the pack's battle level: seat 1's frame, with the local player at seat 0.
struct PlateTable {
    // Replaces the fake sight's players for seats 0 and 1 with ones that are ready for the hand
    // and hold 25000 each, so the first update can take its values at once. The cast is unchecked
    // and relies on the table's host being a FakeBattleSight.
    PlateTable()
    {
        table.level->setup();
        for (const std::int32_t seat : { 0, 1 }) {
            auto player = std::make_shared<kren::battle::Player>(table.host, seat);
            player->setSetUpForHand(true);
            player->setPoints(Bignum(25000));
            static_cast<krentest::FakeBattleSight&>(*table.host).players[seat] = player;
        }
        plate = table.level->findNode(0, 127515695);
    }
    std::shared_ptr<kren::battle::Player> player(std::int32_t seat)
    {
        return static_cast<krentest::FakeBattleSight&>(*table.host).players.at(seat);
    }
    std::string shown(std::uint32_t mesh)
    {
        const auto object = plate->findObject(282757685);
        const auto text = object->findTextMeshObject(mesh);
        // A suppressed mesh reads as "hidden" whatever text it still holds, so the checks compare
        // what can be seen and not leftover text.
        return suppressedMesh(mesh) ? "hidden" : text->text();
    }
    bool suppressedMesh(std::uint32_t mesh)
    {
        return krentest::suppressed(plate->findObject(282757685)->findTextMeshObject(mesh));
    }

    krentest::BattleUiTable table;
    std::shared_ptr<zek::level::LevelNode> plate;
};

TEST(ScorePlateTest, DifferenceElementBySignAndTheRunToIt)
{
    PlateTable t;
    ASSERT_TRUE(t.plate);
    t.player(1)->setBlinkPhase(true); // the phase in which remote plates show the difference
    Score score(t.player(1), t.plate);
    EXPECT_EQ(t.shown(Score::pointsElement), "hidden") << "nothing before the first values";
    score.update();
    EXPECT_EQ(t.shown(224873643), "±0");
    EXPECT_EQ(t.shown(910908872), "hidden");
    EXPECT_EQ(t.shown(1736476354), "hidden");
    EXPECT_EQ(t.shown(Score::pointsElement), "hidden") << "a remote plate shows the difference";

    // 23800 less the local 25000 is -1200. Both runs need two frames for this, so eight leave room
    // to spare.
    t.player(1)->setPoints(Bignum(23800));
    for (int frame = 0; frame < 8; ++frame) {
        score.update();
    }
    EXPECT_EQ(t.shown(1736476354), "-1200");
    EXPECT_EQ(t.shown(224873643), "hidden");

    // The difference is 100000, shown as 10 with 万 and no zeros behind it. The gap of 101200
    // closes in five frames, and the remaining ones leave the value alone.
    t.player(1)->setPoints(Bignum(125000));
    for (int frame = 0; frame < 16; ++frame) {
        score.update();
    }
    EXPECT_EQ(t.shown(910908872), "+10<万>");
}

TEST(ScorePlateTest, LocalPlateShowsThePoints)
{
    PlateTable t;
    Score score(t.player(0), t.plate);
    // One update is enough, as the first values are taken over without a run.
    score.update();
    EXPECT_EQ(t.shown(Score::pointsElement), "25000");
    for (const std::uint32_t mesh : Score::diffElements) {
        EXPECT_EQ(t.shown(mesh), "hidden");
    }
}

TEST(ScorePlateTest, OneNameLabelInTheStyleOfTheKind)
{
    PlateTable t;
    const auto name = t.plate->findObject(1182535362);
    // The kind and the mesh that should carry the name; 0 matches none of the four, so "visitor"
    // shows no label.
    const std::map<std::string, std::uint32_t> cases { { "user", 724200304 }, { "qa", 724200304 },
        { "member", 1269866058 }, { "guest", 1939123072 }, { "pro", 188302287 }, { "visitor", 0 } };
    for (const auto& [kind, shownMesh] : cases) {
        t.player(1)->setAccountKind(kind);
        t.player(1)->setName("<Ann & Bo>");
        // No update follows: making the Score already sets the name. The plate is shared by all
        // rounds, so the label filled by the previous kind has to be emptied and suppressed again.
        Score score(t.player(1), t.plate);
        for (const std::uint32_t mesh : { 724200304u, 1269866058u, 1939123072u, 188302287u }) {
            const auto label = name->findTextMeshObject(mesh);
            ASSERT_TRUE(label);
            EXPECT_EQ(!krentest::suppressed(label), mesh == shownMesh) << kind << " " << mesh;
            // Markup characters in a name are escaped, so "<Ann & Bo>" is shown as written and not
            // read as a tag.
            EXPECT_EQ(label->text(), mesh == shownMesh ? "&lt;Ann &amp; Bo&gt;" : "") << kind << " " << mesh;
        }
    }
}

} // namespace
