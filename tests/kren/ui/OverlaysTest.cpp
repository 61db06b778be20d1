// The achievement pop-up, the notice banner and the front level over the pack's own levels and
// clusters: what the pop-up fills in from a record, when it marks the record and tells the client, how
// its release closes it, and how the banner shows a text and is suppressed again at its end.

#include "UiFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/client/records/AchievementModel.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/TextIds.h"
#include "kren/ui/AchievementPop.h"
#include "kren/ui/AtlasCell.h"
#include "kren/ui/Front.h"
#include "kren/ui/NoticeWindow.h"

#include <gtest/gtest.h>

using namespace krentest;

namespace {

namespace clip = kren::resource::scene::clip;
namespace pop = kren::resource::scene::achievementPop;
namespace textId = kren::resource::text_id;

// Stands in for the client on both sides of the pop-up: it supplies the store the records are read
// from and logs every marker value it is told, in call order, so a repeated report shows up as a
// second entry.
class AchievementClient : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    // Hands out a bare pointer. The shared pointer below keeps ownership, so the result is good
    // only while this client lives.
    kren::client::AchievementStore* getAchievementStore() const override { return store.get(); }
    void setAchievementMarker(int64_t value) override { markers.push_back(value); }
    std::shared_ptr<kren::client::AchievementStore> store
        = std::make_shared<kren::client::AchievementStore>();
    std::vector<int64_t> markers;
};

class OverlayContext : public UiTestContext {
public:
    using UiTestContext::UiTestContext;
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        // self() is cast down because the client's constructor takes a Context pointer.
        auto made = std::make_shared<AchievementClient>(std::static_pointer_cast<Context>(self()));
        achievements = made.get();
        return made;
    }
    // Null until createClient() has run, and not an owner. record() dereferences it, so the
    // context must be initialised before a test adds records.
    AchievementClient* achievements = nullptr;
};

class Overlays : public ::testing::Test {
protected:
    // Prepares everything loaded() relies on. The entries are compiled into the directory that
    // becomes the file manager's root, and the texts are in place before initialize(). A test that
    // changes a text afterwards also calls resetTextManager() before it loads its overlay.
    void SetUp() override
    {
        for (const char* entry :
            { "ui/achievement/achievementpop.tmlvlx", "ui/achievement/achievementpop.tmclsx",
                "ui/notice/notice.tmlvlx", "ui/notice/notice.tmclsx", "ui/front/front.tmlvlx" }) {
            ui.compilePackEntry(entry);
        }
        context = std::make_shared<OverlayContext>(ui.clock);
        context->getFileManager().setRootDirectory(ui.dir.str() + "/");
        context->texts = {
            { textId::achievementAchieved, "達成" },
            { textId::achievementNumber, "No.{1}" },
            { textId::achievementLastTime, "最終 {1}" },
            { textId::achievementTime, "達成 {1}" },
            { textId::achievementCountLimit, "99" },
            { textId::achievementCountAbove, "{1}回以上" },
            { textId::achievementCount, "{1}回" },
        };
        context->initialize();
        // loaded() builds the overlay on context but waits through ui, so both have to refer to
        // the same context.
        ui.context = context;
    }

    // Runs the load by hand: start it, let the fixture settle, then call onLevelLoaded(), after
    // which the tests can use the nodes. The check is an EXPECT because a fatal gtest assertion
    // cannot be used in a function that returns a value.
    template<class Overlay> std::shared_ptr<Overlay> loaded()
    {
        auto overlay = std::make_shared<Overlay>(context);
        overlay->loadLevel();
        EXPECT_TRUE(ui.settle());
        overlay->onLevelLoaded();
        return overlay;
    }

    // A missing mesh gives a marker text instead of an empty string; otherwise a check for an
    // empty count would also pass when the mesh does not exist. The object itself must not be
    // null.
    static std::string textOf(const std::shared_ptr<zek::cluster::ClusterObject>& object, uint32_t mesh)
    {
        const auto found = object->findTextMeshObject(mesh);
        return found ? found->text() : "<no mesh>";
    }

    // A reached record of its own achievement (id = order), dated `time`, with `marker` as the date the
    // marked bookkeeping compares against.
    std::shared_ptr<kren::client::AchievementRecord> record(
        int32_t order, int64_t time, int32_t count, bool repeatable, int64_t marker)
    {
        auto made = std::make_shared<kren::client::AchievementRecord>(
            order, marker, count, "", time, "", 0, time, "", 0);
        // The 3 and 11 come back in the first test as the atlas cells of the grade and icon
        // meshes. The name carries the order, so each record's texts can be told apart.
        made->master = std::make_shared<kren::client::Achievement>(
            order, "名前" + std::to_string(order), "", 3, 11, order, false, repeatable, 0, "", "", "", 0);
        // The store gets the same shared record that is returned, so tests can compare it with
        // currentRecord() and watch its mark change.
        context->achievements->store->getRecords()->insert(made);
        return made;
    }

    UiFixture ui;
    std::shared_ptr<OverlayContext> context;
};

TEST_F(Overlays, ThePopUpShowsTheEarliestUnmarkedRecordAndMarksItOnceOnDisplay)
{
    auto overlay = loaded<kren::ui::AchievementPop>();
    ASSERT_TRUE(overlay->popNode());
    EXPECT_TRUE(overlay->isSuppressed());
    EXPECT_EQ(textOf(overlay->popNode(), pop::headingMesh), "達成");
    // The later record is inserted first, so a pop-up that simply took records in insertion order
    // would fail here.
    const auto newer = record(7, 2000, 120, true, 70);
    const auto older = record(3, 1000, 1, false, 30);

    overlay->onUpdate(context); // not enabled: nothing
    EXPECT_FALSE(overlay->currentRecord());
    overlay->hold();
    overlay->onUpdate(context);
    ASSERT_EQ(overlay->currentRecord(), older);
    EXPECT_FALSE(overlay->isSuppressed());
    const auto& node = overlay->popNode();
    EXPECT_EQ(node->currentAnimationId(), clip::appear);
    EXPECT_EQ(textOf(node, pop::numberMesh), "No.3");
    EXPECT_EQ(textOf(node, pop::nameMesh), "名前3");
    EXPECT_EQ(textOf(node, pop::countMesh), ""); // not repeatable
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // formatted time after it unchecked. A record that is not repeatable uses the achieved text;
    // the repeatable one further down uses the last-time text.
    EXPECT_EQ(textOf(node, pop::timeMesh).rfind("達成 ", 0), 0u);
    EXPECT_EQ(node->findMeshObject(pop::iconMesh, 0)->uvOffset(), kren::ui::atlasCell8x8(11));
    EXPECT_EQ(node->findMeshObject(pop::gradeMesh, 0)->uvOffset(), kren::ui::atlasCell2x2(3));

    overlay->onUpdate(context); // still opening: not marked
    EXPECT_FALSE(older->isMarked());
    // The clip is set directly instead of waiting for the opening to play out. Two updates follow,
    // and the single logged value 30 shows that the second one reports nothing more.
    node->playAnimation(clip::shown);
    overlay->onUpdate(context);
    overlay->onUpdate(context);
    EXPECT_TRUE(older->isMarked());
    EXPECT_EQ(context->achievements->markers, std::vector<int64_t> { 30 });

    // The end clip: the record goes, then the next one shows.
    node->playAnimation(clip::gone);
    overlay->onUpdate(context);
    EXPECT_FALSE(overlay->currentRecord());
    EXPECT_TRUE(overlay->isSuppressed());
    overlay->onUpdate(context);
    ASSERT_EQ(overlay->currentRecord(), newer);
    EXPECT_EQ(textOf(node, pop::numberMesh), "No.7");
    EXPECT_EQ(textOf(node, pop::countMesh), "99回以上"); // 120 is above the limit
    EXPECT_EQ(textOf(node, pop::timeMesh).rfind("最終 ", 0), 0u);
}

TEST_F(Overlays, ReleasingThePopUpClosesARecordOnScreenAndStopsTheNext)
{
    auto overlay = loaded<kren::ui::AchievementPop>();
    const auto first = record(1, 10, 5, true, 1);
    overlay->hold();
    overlay->onUpdate(context);
    ASSERT_EQ(overlay->currentRecord(), first);
    // No update runs between this clip and release(), so the next update already finds the closing
    // clip and no marker is sent.
    overlay->popNode()->playAnimation(clip::shown);
    overlay->release();
    EXPECT_FALSE(overlay->isEnabled());
    EXPECT_EQ(overlay->popNode()->currentAnimationId(), clip::disappear);
    EXPECT_EQ(textOf(overlay->popNode(), pop::countMesh), "5回");
    // A record reaching the display state is still marked once, even when released right after.
    overlay->onUpdate(context);
    EXPECT_TRUE(context->achievements->markers.empty());
    // Gives the pop-up an unmarked candidate. The first update after the end clip drops record 1;
    // the second would pick this one if the pop-up were still enabled.
    record(2, 20, 1, false, 2);
    overlay->popNode()->playAnimation(clip::gone);
    overlay->onUpdate(context);
    overlay->onUpdate(context);
    EXPECT_FALSE(overlay->currentRecord()); // disabled: no next record
}

TEST_F(Overlays, APopUpReleasedOnItsDisplayFrameStillMarksTheRecord)
{
    auto overlay = loaded<kren::ui::AchievementPop>();
    const auto shown = record(1, 10, 5, false, 41);
    overlay->hold();
    overlay->onUpdate(context);
    overlay->popNode()->playAnimation(clip::shown);
    // This update sees the display clip before release() replaces it, which is the difference from
    // the previous test. The marker 41 differs from the order 1 and the time 10, so the logged
    // value can only be the marker.
    overlay->onUpdate(context);
    overlay->release();
    overlay->onUpdate(context);
    EXPECT_TRUE(shown->isMarked());
    EXPECT_EQ(context->achievements->markers, std::vector<int64_t> { 41 });
}

TEST_F(Overlays, ALimitTextThatIsNoNumberShowsTheCount)
{
    // With the usual limit of 99, a count of 500 would read "99回以上". A limit that cannot be read
    // as a number leaves the plain count text.
    context->texts[textId::achievementCountLimit] = "たくさん";
    context->resetTextManager();
    auto overlay = loaded<kren::ui::AchievementPop>();
    record(1, 10, 500, true, 1);
    overlay->hold();
    overlay->onUpdate(context);
    EXPECT_EQ(textOf(overlay->popNode(), pop::countMesh), "500回");
}

TEST_F(Overlays, TheNoticeBannerShowsATextAndIsSuppressedAtItsEnd)
{
    auto overlay = loaded<kren::ui::NoticeWindow>();
    ASSERT_TRUE(overlay->noticeNode());
    EXPECT_TRUE(overlay->isSuppressed());
    // Unlike the pop-up, the banner needs no hold() first: the text, the opening clip and the end
    // of suppression are all there before any update.
    overlay->showText("メンテナンスのお知らせ");
    EXPECT_FALSE(overlay->isSuppressed());
    EXPECT_EQ(textOf(overlay->noticeNode(), 0), "メンテナンスのお知らせ");
    EXPECT_EQ(overlay->noticeNode()->currentAnimationId(), clip::appear);
    overlay->onUpdate(context);
    EXPECT_FALSE(overlay->isSuppressed());
    // Suppression comes from the update that finds the end clip; the update before it, during the
    // opening, left the banner drawn.
    overlay->noticeNode()->playAnimation(clip::gone);
    overlay->onUpdate(context);
    EXPECT_TRUE(overlay->isSuppressed());
}

// Loading alone opens this level and leaves it unsuppressed, with no hold() or update, whereas the
// pop-up and the banner start suppressed.
TEST_F(Overlays, TheFrontLevelOpensAndStaysDrawn)
{
    auto overlay = loaded<kren::ui::Front>();
    ASSERT_TRUE(overlay->level());
    EXPECT_TRUE(overlay->level()->isOpen());
    EXPECT_FALSE(overlay->isSuppressed());
    EXPECT_EQ(overlay->getUiManager()->getContext(), context);
}

} // namespace
