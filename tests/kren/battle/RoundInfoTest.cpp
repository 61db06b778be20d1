// The round label, the riichi deposit, the wall counter and the declaration pop-ups over the pack's
// battle2d level.

#include "BattleUiFixture.h"

#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterObject.h"
#include "kren/battle/BattleConstants.h"
#include "tov/bignum.h"
#include "tov/mj/Game.h"

#include <gtest/gtest.h>

using namespace krentest;
using kren::battle::BattleUi;

namespace {

// Ids looked up in the level. counterMesh is a text mesh inside the label object and is reached
// through it, not through table.object; roundLabel serves both as the object's id and as the id of
// its main text mesh.
constexpr std::uint32_t roundLabel = 2087033988;
constexpr std::uint32_t counterMesh = 74312468;
constexpr std::uint32_t deposit = 2008729600;
constexpr std::uint32_t wallCounter = 124358254;
constexpr std::uint32_t wallCounterMate = 687512691;

// The height of an element's top edge: its origin plus its model's upper bound.
float topOf(const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    // An object without a model counts as having no height above its origin.
    const auto model = object->cluster();
    return object->locator().getPosition().y + (model ? model->boundsMaximum().y : 0.0f);
}

TEST(RoundInfo, TheLabelCounterSticksAndDepositByGame)
{
    struct Case {
        int round;
        int honba;
        int depositPoints;
        const char* label;
        const char* counter; // null: suppressed
        const char* depositText; // null: hidden
    };
    // The round number divided by 4 picks the wind and the remainder the hand, both from 0: 5 is
    // the second wind and second hand, 南二局. The deposit is shown in whole thousands, so 2500 gives
    // 2 and 123456 gives 123, and below 1000 it is hidden.
    const Case cases[] = {
        { 0, 0, 0, "東一局", nullptr, nullptr },
        { 5, 2, 2500, "南二局", "2本場", "2" },
        { 3, 1, 999, "東四局", "1本場", nullptr },
        { 15, 0, 1000, "北四局", nullptr, "1" },
        { 10, 12, 123456, "西三局", "12本場", "123" },
        // A round number past the four winds leaves the wind out.
        { 17, 0, 0, "二局", nullptr, nullptr },
    };
    for (const Case& c : cases) {
        // Each case gets a fresh table, since a text left from an earlier case could otherwise
        // pass for the expected one.
        BattleUiTable table;
        table.level->setup();
        tov::mj::Game game;
        game.setRoundNumber(c.round);
        game.setHonba(c.honba);
        game.setDeposit(tov::Bignum(c.depositPoints));
        // The wall counter is shown first so that the last check of the loop proves that
        // showRoundInfo hides it.
        table.level->showWallCount();
        table.level->showRoundInfo(game);
        const auto label = table.object(roundLabel);
        EXPECT_EQ(textOf(label, roundLabel), c.label) << c.round;
        const auto counter = label->findTextMeshObject(counterMesh);
        ASSERT_TRUE(counter);
        EXPECT_EQ(suppressed(counter), c.counter == nullptr) << c.round;
        if (c.counter != nullptr) {
            EXPECT_EQ(counter->text(), c.counter);
        }
        const auto depositObject = table.object(deposit);
        EXPECT_EQ(depositObject->isVisible(), c.depositText != nullptr) << c.depositPoints;
        if (c.depositText != nullptr) {
            EXPECT_EQ(textOf(depositObject), c.depositText);
        }
        EXPECT_FALSE(table.object(wallCounter)->isVisible()) << "hidden at the start of each hand";
    }
}

TEST(RoundInfo, ZeroCounterSticksKeepTheOldCounterTextSuppressed)
{
    BattleUiTable table;
    table.level->setup();
    tov::mj::Game game;
    game.setHonba(3);
    table.level->showRoundInfo(game);
    game.setHonba(0);
    game.setRoundNumber(1);
    table.level->showRoundInfo(game);
    const auto label = table.object(roundLabel);
    EXPECT_EQ(textOf(label, roundLabel), "東二局");
    // Only suppression tells that there are no counter sticks: the mesh still holds "3本場" from the
    // first call, so its text alone must not be read as the current count.
    EXPECT_EQ(textOf(label, counterMesh), "3本場");
    EXPECT_TRUE(suppressed(label->findTextMeshObject(counterMesh)));
}

TEST(RoundInfo, PlacingKeepsXAndZAndSetsTheHeightFromTheDesignHeight)
{
    BattleUiTable table;
    table.level->setup();
    const auto label = table.object(roundLabel);
    glm::vec3 before = label->locator().getPosition();
    // An unusual depth, which would be lost if placing wrote the whole position instead of the
    // height alone.
    before.z = 5.0f;
    label->locator().setPosition(before);
    table.level->placeRoundInfo();
    const float height = table.ui.context->designHeight();
    // The heights are those of the top edges; x and z stay.
    EXPECT_EQ(label->locator().getPosition().x, before.x);
    EXPECT_EQ(label->locator().getPosition().z, 5.0f);
    // The top edge moves by half of what the design height has beyond 720. At a height of 720 the
    // label's top is at 712 and the deposit's at 656.
    EXPECT_FLOAT_EQ(topOf(label), (height + 720.0f) * 0.5f - 8.0f);
    EXPECT_FLOAT_EQ(topOf(table.object(deposit)), (height + 720.0f) * 0.5f - 64.0f);
    // The label stands inside the 1280 x 720 frame, not across its top edge.
    EXPECT_LE(topOf(label), 720.0f);
}

TEST(RoundInfo, AWindowSizeChangePlacesTheLabelAgainWithinOneFrame)
{
    BattleUiTable table;
    table.level->setup();
    const auto label = table.object(roundLabel);
    const glm::vec3 placed = label->locator().getPosition();
    // The height 1 is a marker: if it survives an update, the label was not placed again.
    label->locator().setPosition({ placed.x, 1.0f, placed.z });
    table.level->update(0.0);
    EXPECT_EQ(label->locator().getPosition().y, 1.0f) << "same size: left alone";
    // The qualified name calls the framework's own renderFrame directly, without going through an
    // override, and gives the context a new window size for the next update to notice.
    table.ui.context->zek::framework::Context::renderFrame({ 0, 0, 1600, 900 });
    table.level->update(0.0);
    const float height = table.ui.context->designHeight();
    EXPECT_FLOAT_EQ(topOf(label), (height + 720.0f) * 0.5f - 8.0f);
    EXPECT_EQ(label->locator().getPosition().x, placed.x);
    label->locator().setPosition({ placed.x, 1.0f, placed.z });
    table.level->update(0.0);
    EXPECT_EQ(label->locator().getPosition().y, 1.0f) << "placed once per change";
}

TEST(RoundInfo, TheWallCounterShowsTheTilesLeftAndHidesWithItsMate)
{
    BattleUiTable table;
    table.level->setup();
    // The count comes from the host when updateWallCount runs; showWallCount comes before it.
    table.host->wall = 42;
    table.level->showWallCount();
    table.level->updateWallCount();
    EXPECT_TRUE(table.object(wallCounter)->isVisible());
    EXPECT_EQ(textOf(table.object(wallCounter)), "42 left");
    // Shown by hand, so that the check after onHandEnd proves the mate was hidden by that call.
    table.object(wallCounterMate)->setVisible(true);
    table.level->onHandEnd();
    EXPECT_FALSE(table.object(wallCounter)->isVisible());
    EXPECT_FALSE(table.object(wallCounterMate)->isVisible());
}

TEST(RoundInfo, ADeclarationPopsUpAtTheSeatAndLeavesAfterItsEntry)
{
    BattleUiTable table;
    table.level->setup();
    // taken() returns the sounds asked for so far and empties the list. Called here, it drops
    // those of the setup, so the later check sees the pop-up's sound alone.
    table.level->taken();
    const std::size_t before = table.manager->childCount();
    table.level->showAnnouncement(1, 34);
    ASSERT_EQ(table.manager->childCount(), before + 1);
    const auto popUp
        = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(table.manager->getChild(before));
    ASSERT_TRUE(popUp);
    EXPECT_EQ(popUp->getId(), 1313796660u);
    EXPECT_EQ(textOf(popUp), "ポン");
    EXPECT_EQ(popUp->currentAnimationId(), BattleUi::clipAppear);
    EXPECT_EQ(popUp->locator().getMatrix(), table.level->findNode(0, 1065933928)->worldMatrix());
    EXPECT_EQ(table.level->taken(), std::vector<std::uint32_t> { 2028277445 });

    // An update of 0 seconds does not move the clip forward, so the pop-up stays. Once finishClip
    // has ended the entry, the very next update detaches it and removes it from the list of
    // announcements.
    table.level->update(0.0);
    EXPECT_FALSE(popUp->isDetached()) << "still entering";
    BattleUiTable::finishClip(popUp);
    table.level->update(0.0);
    EXPECT_TRUE(popUp->isDetached());
    EXPECT_EQ(table.level->announcementCount(), 0u);
}

TEST(RoundInfo, AnUnknownWordOrSeatShowsAndPlaysNothing)
{
    BattleUiTable table;
    table.level->setup();
    table.level->taken();
    const std::size_t before = table.manager->childCount();
    // First an unknown word at a valid seat, then a known word at seats just outside 0 to 3. Each
    // has to be refused before anything is created or played.
    table.level->showAnnouncement(0, 99);
    table.level->showAnnouncement(4, 34);
    table.level->showAnnouncement(-1, 34);
    EXPECT_EQ(table.manager->childCount(), before);
    EXPECT_TRUE(table.level->taken().empty());
    // Every declared word has its cluster in the pack.
    for (const auto& [id, word] : kren::battle::callWords()) {
        // No update runs inside the loop, so the pop-ups stay attached and the final child count
        // has to rise by one per word.
        table.level->showAnnouncement(2, id);
        EXPECT_EQ(table.level->taken(), std::vector<std::uint32_t> { word.soundId }) << id;
    }
    EXPECT_EQ(table.manager->childCount(), before + kren::battle::callWords().size());
}

TEST(CallMarks, MarksFollowTheMarkedTilesAndShowForTheKindMarkedNow)
{
    for (const int layout : { 0, 2 }) {
        BattleUiTable table;
        table.option().battleLayout = layout;
        table.level->setup();
        const auto& marks = table.level->callMarks();
        // There are 15 marks whatever the hand holds. The four tiles below use the first four, and
        // the rest have to be hidden.
        ASSERT_EQ(marks.size(), 15u);
        using Tile = kren::battle::BattleUiHost::HandTile;
        // After the position, the first flag says that the tile is marked and the second that its
        // mark is of the kind chosen now. Only tile 1 has both.
        table.host->hand = {
            Tile { { 1.0f, 2.0f, 3.0f }, false, false }, // not marked, mark gone: hidden
            Tile { { 2.0f, 2.0f, 3.0f }, true, true }, // marked now: shown
            Tile { { 3.0f, 2.0f, 3.0f }, true, false }, // marked earlier, other kind: as it was
            Tile { { 4.0f, 2.0f, 3.0f }, false, false },
        };
        // Marks 0 and 3 both belong to unmarked tiles and start visible; only the clip differs.
        // The one whose clip is gone gets hidden, the other is left to finish.
        marks[0]->setVisible(true);
        marks[0]->playAnimation(BattleUi::clipGone);
        marks[3]->setVisible(true);
        marks[3]->playAnimation(BattleUi::clipShown); // still leaving: keeps its state
        // Made visible first, since marks start hidden and the check for hiding would otherwise
        // prove nothing.
        for (std::size_t i = 4; i < marks.size(); ++i)
            marks[i]->setVisible(true);
        table.level->updateCallMarks();
        EXPECT_FALSE(marks[0]->isVisible());
        EXPECT_TRUE(marks[1]->isVisible());
        EXPECT_EQ(textOf(marks[1]), "鳴");
        EXPECT_EQ(marks[1]->currentAnimationId(), BattleUi::clipAppear);
        EXPECT_FALSE(marks[2]->isVisible()) << "created hidden and left as it was";
        EXPECT_EQ(marks[2]->currentAnimationId(), BattleUi::clipGone);
        EXPECT_TRUE(marks[3]->isVisible());
        for (std::size_t i = 4; i < marks.size(); ++i)
            EXPECT_FALSE(marks[i]->isVisible()) << "beyond the hand: " << i;
        // Marked tiles are followed through the projection (x, y) x 10; layout 2 lowers z first
        // and enlarges the mark.
        EXPECT_EQ(marks[1]->locator().getPosition(), glm::vec3(20.0f, 20.0f, 0.0f));
        // Mark 2 is moved and scaled although it stays hidden, so position follows the tile's mark
        // and not its visibility.
        EXPECT_EQ(marks[2]->locator().getPosition(), glm::vec3(30.0f, 20.0f, 0.0f));
        EXPECT_EQ(marks[2]->locator().getScale(), glm::vec3(layout == 2 ? 1.85f : 1.0f));

        // Without a local player all marks are hidden, even mark 1, which was shown a moment ago.
        table.host->localPlayer = false;
        table.level->updateCallMarks();
        for (const auto& mark : marks)
            EXPECT_FALSE(mark->isVisible());
    }
}

} // namespace
