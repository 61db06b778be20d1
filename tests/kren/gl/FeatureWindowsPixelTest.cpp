// The achievement, player level and camera check windows of a scene on the display's driver, from
// the content pack the build compiled, with the game's text tables and font and the real client:
// each window opens over its level, shows what its objects say (texts, numbers, visible meshes) and
// draws its panel, texts and rows into a 1280 x 720 target, which is saved as a PNG in the test's
// output folder (QV_TEST_OUTPUT_DIR, else test-output/ in the build folder).

#include "../sight/SceneFixture.h"
#include "../support/CaptureFakes.h"
#include "WaitFor.h"
#include "WindowPixelFixture.h"

#include "engine/model/MeshObject.h"
#include "kren/client/records/AchievementModel.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/GetAchievementRecordEvent.h"
#include "kren/text/Markup.h"
#include "kren/ui/AchievementWindow.h"
#include "kren/ui/CameraCheck.h"
#include "kren/ui/PlayerLevelWindow.h"
#include "kren/ui/UiManager.h"

#include <opencv2/core/utility.hpp>

namespace {

// Prepared records or devices go in first, then a window of a recording scene is opened, its loads
// settled, its clips brought to rest and the result drawn; an earlier picture could show a
// half-built window. The outcome is judged twice: by asking the window's objects for texts and
// mesh visibility, and by counting pixels in fixed areas, where changes are measured against a
// picture drawn before the test opens anything. The id below is shared by the web service's
// player, the stored user and the achievement calls, so that they all speak of one player.
constexpr uint32_t ownId = 70;

// A missing mesh and a hidden one both give false, so an expectation of false also passes when the
// id isn't in the object at all.
bool isShown(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto found = object.findMeshObject(mesh, 0);
    return found && found->isVisible();
}

class FeatureWindowsGl : public krentest::WindowPixelFixture {
protected:
    void SetUp() override
    {
        // OpenCV's thread count is a process-wide setting, so it is made before the fixture or the
        // camera test does any picture work.
        cv::setNumThreads(1);
        WindowPixelFixture::SetUp();
        // An ASSERT or skip in the base set-up leaves just that function, so this one has to look
        // for itself before it touches the context.
        if (stopped()) {
            return;
        }
        // The player's id is in place before the scene and its windows are made, so whatever they
        // ask of the web service is answered for this player.
        m_context->web->playerId = ownId;
        m_scene = std::make_shared<krentest::RecordingSight>(m_context);
        m_scene->createUiManager();
        m_scene->createWindows();
        ASSERT_TRUE(settle());
        // The baseline for the changed-pixel counts: windows made and loads settled, but nothing
        // opened by a test yet.
        m_empty = draw();
    }
    void TearDown() override
    {
        // The capture ends while its window and scene still exist. The scene is null when set-up
        // stopped early, hence the first half of the check.
        if (m_scene && m_scene->cameraCheckWindow()) {
            m_scene->cameraCheckWindow()->stopCapture();
        }
        m_scene.reset();
        WindowPixelFixture::TearDown();
    }

    void settleClips() { settleClipsOf(*m_scene->getUiManager()); }
    Picture draw()
    {
        return drawWith([&](zek::render::Renderer& renderer) {
            m_scene->getUiManager()->render(renderer, zek::render::RenderParam());
        });
    }
    // Counts the pixels that aren't nearly black: the three channels must add up to more than 60,
    // so (20, 20, 20) stays out and (21, 20, 20) counts. This tells a camera frame from the black
    // backing.
    static std::size_t lit(const Picture& picture, const Area& area)
    {
        return count(area, [&](int x, int y) {
            const auto& p = at(picture, x, y);
            return p[0] + p[1] + p[2] > 60;
        });
    }
    void keep(const Picture& picture, const std::string& name)
    {
        WindowPixelFixture::keep(picture, "FeatureWindows", name);
    }

    // Puts the own player into the real client, where the level window finds the level and
    // progress. It has to run before the window is opened.
    void storeOwn(int32_t level, int32_t max, int32_t progress)
    {
        auto user = std::make_shared<kren::client::UserInfo>(ownId);
        user->type = "user";
        user->setLevel(level);
        user->setMaxLevel(max);
        user->setLevelProgress(progress);
        m_context->realClient->storeUserInfo(user, { 1, 0, 0 });
    }

    std::shared_ptr<krentest::RecordingSight> m_scene;
    Picture m_empty;
};

TEST_F(FeatureWindowsGl, TheAchievementWindowShowsItsRowsAndTheCount)
{
    auto masters = std::make_shared<kren::client::AchievementSet>();
    // Each id from 1 to 8 becomes one master, with two special cases checked below: id 2 carries
    // the true flag and id 3 the value 100. The row at index n belongs to id n + 1.
    for (int32_t id = 1; id <= 8; ++id) {
        masters->add(std::make_shared<kren::client::Achievement>(id, "実績" + std::to_string(id), "説明",
            id % 4, id, id, false, id == 2, 200, "", "10", "", id == 3 ? 100 : 0));
    }
    auto store = std::make_shared<kren::client::AchievementStore>();
    store->setMasters(masters);
    m_context->web->achievements = store;
    auto records = std::make_shared<kren::client::AchievementRecordSet>();
    records->insert(std::make_shared<kren::client::AchievementRecord>(
        1, 1700000000, 1, "", 1700000000, "", 0, 1700000000, "", 0));
    records->insert(std::make_shared<kren::client::AchievementRecord>(
        2, 1700000000, 3, "", 1700000000, "G-1", 2, 1700000000, "G-1", 2));
    // Times of zero and the progress text 6 make this a started achievement, not an earned one. It
    // therefore gives row 4 its "6 of 10" text but leaves the header's count at 2 of 8.
    records->insert(std::make_shared<kren::client::AchievementRecord>(4, 0, 0, "6", 0, "", 0, 0, "", 0));

    const auto window = m_scene->achievementWindow();
    ASSERT_TRUE(window);
    window->open(ownId, -1);
    // The records are handed straight to the opened window in place of an answer from the service,
    // so the event has to name the player the window was opened for.
    window->onEvent(std::make_shared<kren::event::GetAchievementRecordEvent>(ownId, records));
    ASSERT_TRUE(settle());
    settleClips();
    const Picture shown = draw();
    keep(shown, "achievement");

    const auto title = window->findObject(0x66ce52db);
    const auto header = window->findObject(kren::ui::AchievementWindow::headerNode);
    ASSERT_TRUE(title && header);
    EXPECT_EQ(textOf(*title, 0), m_context->getText(0x66ce52db));
    EXPECT_EQ(textOf(*header, kren::ui::AchievementWindow::achievedCountMesh),
        kren::text::formatPlaceholders(m_context->getText(0x253f773c), { "2", "8" }));
    ASSERT_EQ(window->entries().size(), 8u);
    const auto& earned = *window->entries()[0].row;
    EXPECT_TRUE(isShown(earned, 0x26aeada5));
    EXPECT_FALSE(isShown(earned, 0x04ecb7c1));
    EXPECT_EQ(textOf(earned, 0x789ac33f), "実績1");
    EXPECT_TRUE(isShown(*window->entries()[1].row, 0x3b62498d));
    // The description is followed by the progress line: 6 from the record, 10 from the master, and
    // the unit in angle brackets as markup.
    EXPECT_EQ(textOf(*window->entries()[3].row, 0x6ec53a8b),
        "説明" + kren::text::formatPlaceholders(m_context->getText(0x27d5e6af), { "6", "10", "<回>" }));
    EXPECT_TRUE(isShown(*window->entries()[2].row, 0x75851661));

    // The panel covers the middle; the title bar and the first rows carry glyphs.
    EXPECT_GT(changed(shown, m_empty, { 200, 100, 1080, 620 }), 200000u);
    EXPECT_GT(bright(shown, { 300, 620, 980, 680 }), 50u) << "the title";
    EXPECT_GT(bright(shown, { 310, 480, 1090, 560 }), 50u) << "the first row";
}

TEST_F(FeatureWindowsGl, ThePlayerLevelWindowShowsTheHeaderAndTheTable)
{
    auto set = std::make_shared<kren::client::PlayerLevelSet>();
    // Level n needs 100 * n points, which gives the numbers expected further down: 500 for level
    // 5.
    for (int32_t id = 1; id <= 12; ++id) {
        set->add(std::make_shared<kren::client::PlayerLevel>(
            id, "段位" + std::to_string(id), "S", 1, 100 * id, 0, 0, -1, 10 * id));
    }
    auto levels = std::make_shared<kren::client::PlayerLevelMaster>();
    levels->setLevels(set);
    // This maximum lives outside the scene and would carry over into later tests, so the old value
    // is kept here and put back once the picture is drawn.
    const int32_t savedMax = kren::client::getMaxPlayerLevel();
    kren::client::setMaxPlayerLevel(levels->getTopLevel());
    m_context->web->levels = levels;
    storeOwn(5, 8, 120);

    const auto window = m_scene->playerLevelWindow();
    ASSERT_TRUE(window);
    m_scene->openPlayerLevelWindow(nullptr);
    ASSERT_TRUE(settle());
    settleClips();
    const Picture shown = draw();
    keep(shown, "playerlevel");
    kren::client::setMaxPlayerLevel(savedMax);

    const auto header = window->findObject(kren::ui::PlayerLevelWindow::headerNode);
    ASSERT_TRUE(header);
    // Level 5 needs 500 points and the player has 120, so 380 remain.
    EXPECT_EQ(textOf(*header, 0x7bd19efd),
        kren::text::formatPlaceholders(m_context->getText(0x7f92f2fa), { "380", "0" }));
    EXPECT_TRUE(isShown(*header, 0x0c1df4c4));
    EXPECT_TRUE(isShown(*header, 0x5e8bc4ea));
    ASSERT_EQ(window->entries().size(), 12u);
    // The table runs from the highest level down: with 12 rows, index 0 is level 12 and index 6 is
    // level 6, the one after the player's 5. Its text names the 500 points that level 5 asks for.
    EXPECT_TRUE(isShown(*window->entries()[6].row, 0x72cda3e4)) << "the next level's row";
    EXPECT_EQ(textOf(*window->entries()[6].row, 0x6ec53a8b),
        kren::text::formatPlaceholders(m_context->getText(0x771d06c6), { "500" }));

    EXPECT_GT(changed(shown, m_empty, { 200, 100, 1080, 620 }), 200000u);
    EXPECT_GT(bright(shown, { 300, 650, 980, 700 }), 50u) << "the title";
    EXPECT_GT(bright(shown, { 450, 480, 1100, 540 }), 50u) << "the header's progress";
}

TEST_F(FeatureWindowsGl, TheCameraCheckWindowShowsTheCameraPicture)
{
    krentest::CaptureClock clock;
    clock.step->store(1'000'000'000);
    auto camera = std::make_shared<krentest::FakeCamera>(1);
    const auto window = m_scene->cameraCheckWindow();
    ASSERT_TRUE(window);
    // The window gets its devices from this function. The camera is shared, so setPresent reaches
    // it between the two openings, while each call makes a new detector, as its owner takes it
    // over. The locals are captured by reference and must outlive the openings.
    window->setDeviceSource([&] {
        kren::capture::Capture::Devices made;
        made.camera = camera;
        made.clock = clock.function();
        made.detector
            = std::make_unique<krentest::ScriptedDetector>(std::make_shared<std::vector<cv::Rect>>());
        return made;
    });
    // Without a camera no frame can arrive, so the picture area shows the black backing alone (with
    // a camera the first frame may come before the window has settled).
    camera->setPresent(0);
    window->open();
    ASSERT_TRUE(settle());
    settleClips();
    const Area picture { 640 - 150, 380 - 110, 640 + 150, 380 + 110 };
    const Picture before = draw();
    EXPECT_LT(lit(before, picture), 1000u);
    EXPECT_EQ(window->framesShown(), 0u);
    // Closing and opening again starts a new capture, this time with the camera present.
    window->closeWindow();
    camera->setPresent(1);
    window->open();
    ASSERT_TRUE(settle());
    settleClips();
    // Frames arrive in their own time even after the window has settled; drawing without this wait
    // could still catch the black backing.
    ASSERT_TRUE(qvtest::waitFor([&] { return window->framesShown() >= 2; }));
    const Picture shown = draw();
    keep(shown, "camera");

    const auto caption = window->findObject(0x0c49017a);
    ASSERT_TRUE(caption);
    EXPECT_EQ(textOf(*caption, 0x741549de), m_context->getText(0x2a85f851));
    EXPECT_EQ(m_context->getOption().getFilter(), 1);
    // The area is 300 x 220, or 66000 pixels, so more than 60 percent must be lit; without the
    // camera the limit was 1000.
    EXPECT_GT(lit(shown, picture), 40000u) << "the camera frame";
    EXPECT_GT(bright(shown, { 300, 610, 980, 660 }), 50u) << "the title";
}

} // namespace
