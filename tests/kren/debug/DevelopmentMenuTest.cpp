// The development menu over the pack's own cluster, on a scene of a context whose development mode the
// test switches on (the program's context never answers yes): the opening hold and its thresholds,
// the page layout and offsets, clicks and their delay, the page stack, and the lines of the pages that
// change settings, flags and display bits.

#include "../sight/SceneFixture.h"
#include "../ui/UiFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/event/InputEvent.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/debug/DebugMenu.h"
#include "kren/debug/DebugMenuManager.h"
#include "kren/event/BattleSettingEvent.h"
#include "kren/event/Event.h"
#include "kren/framework/MemoryOption.h"
#include "kren/framework/Option.h"

#include <gtest/gtest.h>

using kren::debug::DebugMenu;
using zek::event::InputEvent;

namespace {

// Answers the development-mode query from a field, so one test can run with the mode on or off.
class DevelopmentContext : public krentest::UiTestContext {
public:
    using UiTestContext::UiTestContext;
    bool isDevelopmentMode() const override { return developmentMode; }
    bool developmentMode = true;
};

// Brings a scene with its menu to the shown state and offers helpers that act through dispatched
// events, as a user would, and read back the top page.
struct Menu {
    explicit Menu(bool development = true)
        : ui([](krentest::ManualClock clock) { return std::make_shared<DevelopmentContext>(clock); })
    {
        // The menu's cluster has to be in the pack before the scene creates its menu below.
        ui.compilePackEntry("ui/debug/debug.tmclsx");
        // These texts become the labels of the battle pages, so tests can look for "> BATTLE" or
        // "T1-2".
        ui.context->texts = { { 0x4878b928, "BATTLE" }, { 0x4981da85, "TOGGLE ONE" }, { 0x46068a53, "T1-0" },
            { 0x602943d2, "T1-1" }, { 0x14f7767d, "T1-2" }, { 0x2bc47bd7, "T1-3" } };
        // Set before initialize(), so the context has the wanted mode from its first frame on.
        std::static_pointer_cast<DevelopmentContext>(ui.context)->developmentMode = development;
        ui.context->initialize();
        ui.context->updateFrame(); // running
        // With 0.25 s a frame, a hold of one second is exactly four calls of frame().
        ui.context->setFixedFrameRate(4.0); // every frame 0.25 s
        scene = std::make_shared<krentest::RecordingSight>(ui.context);
        // Through the scene's lifecycle up to shown, so that it takes input.
        scene->create();
        // The UI manager comes before the menu, and settle() lets their loading finish before the
        // scene is entered.
        scene->createUiManager();
        scene->createDevelopmentMenu();
        // A constructor cannot use ASSERT_TRUE, which returns a value-less result, so a failure
        // here is recorded and the setup goes on.
        EXPECT_TRUE(ui.settle());
        scene->load();
        scene->enter();
        scene->entered();
        manager = scene->developmentMenu();
    }

    void input(int32_t type, uint32_t buttons, float dx = 0.0f, float dy = 0.0f)
    {
        auto event = std::make_shared<InputEvent>();
        event->type = type;
        event->buttons = buttons;
        event->dx = dx;
        event->dy = dy;
        scene->dispatchEvent(event);
    }
    // One frame of the context and of the scene with its objects (0.25 s).
    void frame()
    {
        // The context advances the time first; the scene's update then works with the new frame.
        ui.context->updateFrame();
        scene->update(ui.context);
    }
    // Null when no page is open. line() and labels() use the result directly, so they need an open
    // page.
    std::shared_ptr<DebugMenu> top() const
    {
        return manager->pages().empty() ? nullptr : manager->pages().back();
    }
    // The line of the top page with this label.
    std::shared_ptr<zek::cluster::ClusterObject> line(const std::string& label) const
    {
        for (const auto& item : top()->items()) {
            // Kind 1 marks the entries with a label; the page's background is an item too and must
            // be skipped.
            if (item.kind == 1 && item.label == label) {
                return item.object;
            }
        }
        // Records the failure but returns null instead of stopping, so callers have to cope with a
        // missing line.
        ADD_FAILURE() << "no line " << label;
        return nullptr;
    }
    // The mark is part of the line's object and is shown or hidden by a flag. A line without the
    // mark reads as unchecked.
    bool checked(const std::string& label) const
    {
        const auto object = line(label);
        const auto mark = object ? object->findMeshObject(DebugMenu::checkMark, 0) : nullptr;
        return mark && (mark->flags() & zek::render::Renderable::hiddenFlag) == 0;
    }
    void click(const std::shared_ptr<zek::cluster::ClusterObject>& object)
    {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        // The node tells the menu which line was hit; no screen position is involved.
        event->node = object;
        scene->dispatchEvent(event);
    }
    // A click on the line, then frames past the press delay and the pressed clip.
    void choose(const std::string& label)
    {
        // The line is looked up before the frames run, as its page may be closed by the time the
        // action is done.
        click(line(label));
        frame();
        frame();
    }
    std::vector<std::string> labels() const
    {
        std::vector<std::string> out;
        for (const auto& item : top()->items()) {
            if (item.kind == 1) {
                out.push_back(item.label);
            }
        }
        return out;
    }
    kren::framework::Option& option() { return ui.context->getOption(); }
    // The number is a bit position, so flag(14) tests 1 << 14.
    bool flag(int number) { return (option().developFlags.load() & (1u << number)) != 0; }

    // Declared first and therefore destroyed last: the scene and the manager are released before
    // the fixture that holds their context.
    krentest::UiFixture ui;
    std::shared_ptr<krentest::RecordingSight> scene;
    std::shared_ptr<kren::debug::DebugMenuManager> manager;
};

// A missing object gives (-1, -1, -1), which equals none of the expected positions, so the test
// fails instead of reading through null.
glm::vec3 positionOf(const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    return object ? object->locator().getPosition() : glm::vec3(-1.0f);
}

TEST(DevelopmentMenu, ARightButtonHeldOneSecondTogglesTheMenuOnlyInDevelopmentMode)
{
    struct Case {
        const char* name;
        bool development;
        std::function<void(Menu&)> gesture;
        bool opens;
    };
    const Case cases[] = {
        { "hold", true, [](Menu& m) { m.input(InputEvent::Down, InputEvent::Right); }, true },
        { "hold with a move of squared length 10", true,
            [](Menu& m) {
                m.input(InputEvent::Down, InputEvent::Right);
                // 3 * 3 + 1 * 1 = 10 still counts as holding still; the next case has 9 + 4 = 13
                // and ends the hold.
                m.input(InputEvent::Move, InputEvent::Right, 3.0f, 1.0f);
            },
            true },
        { "a move of squared length 13", true,
            [](Menu& m) {
                m.input(InputEvent::Down, InputEvent::Right);
                m.input(InputEvent::Move, InputEvent::Right, 3.0f, 2.0f);
            },
            false },
        { "a release", true,
            [](Menu& m) {
                m.input(InputEvent::Down, InputEvent::Right);
                // The release names the left button, yet it ends the hold of the right one.
                m.input(InputEvent::Up, InputEvent::Left);
            },
            false },
        { "the left button", true, [](Menu& m) { m.input(InputEvent::Down, InputEvent::Left); }, false },
        { "not in development mode", false, [](Menu& m) { m.input(InputEvent::Down, InputEvent::Right); },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new menu for each case, so no hold or open page carries over.
        Menu m(c.development);
        // The manager exists outside development mode as well; only the gesture is ignored there.
        ASSERT_TRUE(m.manager);
        c.gesture(m);
        // Three frames make 0.75 s, just short of the hold; the fourth reaches 1 s.
        for (int i = 0; i < 3; ++i) {
            m.frame();
        }
        EXPECT_TRUE(m.manager->pages().empty()) << "before 1 s";
        m.frame();
        EXPECT_EQ(m.manager->pages().size(), c.opens ? 1u : 0u);
        if (c.opens) {
            // The same gesture closes it again.
            m.input(InputEvent::Down, InputEvent::Right);
            for (int i = 0; i < 4; ++i) {
                m.frame();
            }
            EXPECT_TRUE(m.manager->pages().empty());
        }
    }
}

TEST(DevelopmentMenu, OpeningShowsTheHiddenUiAndStopsAutomaticPlay)
{
    Menu m;
    // Opening clears the two low bits, so 0x43 becomes 0x40; a hidden UI would otherwise hide the
    // menu's surroundings while other hide bits must survive.
    m.ui.context->setHideFlags(0x3u | 0x40u);
    // Bit 1 is automatic play and is cleared by opening; bit 4 stands for the flags that have to
    // be left alone.
    m.option().developFlags.store((1u << 1) | (1u << 4));
    m.manager->toggle();
    EXPECT_EQ(m.ui.context->hideFlags(), 0x40u);
    EXPECT_FALSE(m.flag(1));
    EXPECT_TRUE(m.flag(4));
    // Lines starting with ">" open a further page.
    EXPECT_EQ(m.labels(),
        (std::vector<std::string> {
            "Ver.2.05.00.009", "閉じる", "タイトルに戻る", "> カメラ", "> BATTLE", "> [開発]" }));
}

TEST(DevelopmentMenu, LinesStandInColumnsAndDeeperPagesAreOffsetButNotTheirBackground)
{
    Menu m;
    m.manager->toggle();
    const auto root = m.top();
    ASSERT_TRUE(root->items().front().object);
    EXPECT_EQ(positionOf(root->items().front().object), glm::vec3(640.0f, 360.0f, 0.0f));
    EXPECT_EQ(positionOf(m.line("Ver.2.05.00.009")), glm::vec3(10.0f, 690.0f, 0.0f));
    // Lines go downwards in steps of 50: 690, then 640.
    EXPECT_EQ(positionOf(m.line("閉じる")), glm::vec3(10.0f, 640.0f, 0.0f));
    const auto label = m.line("閉じる")->findTextMeshObject(DebugMenu::labelMesh);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "閉じる");

    m.choose("> [開発]");
    ASSERT_EQ(m.manager->pages().size(), 2u);
    const auto development = m.top();
    // Each page on the stack is shifted by (10, -10) against the one below, so the third has (20,
    // -20).
    EXPECT_EQ(development->offsetX(), 10.0f);
    EXPECT_EQ(development->offsetY(), -10.0f);
    const auto lines = m.labels();
    // Asserted because the indices up to 22 below rely on it: 22 lines plus the background at
    // index 0.
    ASSERT_EQ(lines.size(), 22u);
    const auto& items = development->items();
    EXPECT_EQ(positionOf(items.front().object), glm::vec3(640.0f, 360.0f, 0.0f));
    // The first line stands at (10, 690) plus the offset: (20, 680).
    EXPECT_EQ(positionOf(items[1].object), glm::vec3(20.0f, 680.0f, 0.0f));
    // A column holds 14 lines, so the 15th starts the second one at x = 420 + 10.
    EXPECT_EQ(positionOf(items[15].object), glm::vec3(430.0f, 680.0f, 0.0f)) << lines[14];
    // The 22nd line is the eighth of its column: 680 - 7 * 50 = 330.
    EXPECT_EQ(positionOf(items[22].object), glm::vec3(430.0f, 330.0f, 0.0f)) << lines[21];

    m.choose("> [対局]BOT");
    ASSERT_EQ(m.manager->pages().size(), 3u);
    EXPECT_EQ(m.top()->offsetX(), 20.0f);
    EXPECT_EQ(m.top()->offsetY(), -20.0f);
    EXPECT_EQ(positionOf(m.top()->items().front().object), glm::vec3(640.0f, 360.0f, 0.0f));
    EXPECT_EQ(positionOf(m.line("[対局]BOT")), glm::vec3(30.0f, 670.0f, 0.0f));
}

TEST(DevelopmentMenu, OnlyAnEnabledItemRunsItsActionAfterTheDelayAndOnce)
{
    Menu m;
    m.manager->toggle();
    m.choose("> [開発]");
    m.choose("> [対局]BOT");
    ASSERT_EQ(m.manager->pages().size(), 3u);
    // The title line is a label: nothing runs.
    m.click(m.line("[対局]BOT"));
    // Ticking the timers by hand instead of calling frame() gives control over the delay to a
    // tenth of a second.
    m.scene->blockingTimers().tick({ 0.25, 1.0 });
    EXPECT_EQ(m.manager->pages().size(), 3u);

    const auto noisy = m.line("よく鳴く");
    m.click(noisy);
    // The pressed look starts at once, while the action waits for the timer.
    EXPECT_EQ(noisy->currentAnimationId(), DebugMenu::pressedAnimation);
    // A second action would flip the flag back, and the check of flag 14 below would fail.
    m.click(noisy); // pressed already: no second action
    m.scene->blockingTimers().tick({ 0.1, 1.0 });
    EXPECT_FALSE(m.flag(14)) << "before the delay";
    // 0.1 + 0.15 reaches the delay of 0.25 s.
    m.scene->blockingTimers().tick({ 0.15, 1.0 });
    EXPECT_TRUE(m.flag(14));
    // The toggle closed its own page; the development page stays.
    EXPECT_EQ(m.manager->pages().size(), 2u);
    EXPECT_FALSE(m.scene->blockingTimers().hasPending());

    // A disabled line shows its look and ignores clicks.
    m.manager->closeAll();
    // The menu is reopened from its root page, so the stack holds two pages once the camera page
    // is open.
    m.manager->toggle();
    m.choose("> カメラ");
    EXPECT_EQ(m.labels(), (std::vector<std::string> { "カメラ", "(戻る)", "オフ" }));
    EXPECT_EQ(m.line("オフ")->currentAnimationId(), DebugMenu::disabledAnimation);
    m.choose("オフ");
    EXPECT_EQ(m.manager->pages().size(), 2u);
}

TEST(DevelopmentMenu, TogglesShowTheFlagAsBuiltAndFlipIt)
{
    Menu m;
    m.manager->toggle();
    m.choose("> [開発]");
    m.choose("> [対局]BOT");
    for (const char* label : { "鳴かない", "よく鳴く", "リーチしない", "和了らない" }) {
        EXPECT_FALSE(m.checked(label)) << label;
    }
    m.choose("よく鳴く");
    EXPECT_TRUE(m.flag(14));
    // The toggle closed its page, and a page reads the flags when it is built, so it has to be
    // opened again to show the new state.
    m.choose("> [対局]BOT");
    EXPECT_TRUE(m.checked("よく鳴く"));
    EXPECT_FALSE(m.checked("鳴かない"));
    m.choose("よく鳴く");
    EXPECT_FALSE(m.flag(14));

    // Automatic play brings the flags it needs.
    m.choose("自動プレイ");
    // An exact comparison: bit 1 is automatic play itself, the others are those it brings. It
    // works only because flag 14 was switched off again above.
    EXPECT_EQ(m.option().developFlags.load(), (1u << 1) | (1u << 5) | (1u << 6) | (1u << 7));
    m.choose("> [開発]");
    EXPECT_TRUE(m.checked("自動プレイ"));
    m.choose("UI非表示");
    // Hiding the UI sets bit 0 alone.
    EXPECT_EQ(m.ui.context->hideFlags(), 1u);
    EXPECT_TRUE(m.manager->pages().empty()) << "closes the menu";
}

TEST(DevelopmentMenu, PresetsAddTheirFlagsAndTheSelfLossTestClearsTheCpuWinStop)
{
    Menu m;
    m.manager->toggle();
    m.choose("> [開発]");
    m.choose("> [対局]一括設定");
    m.choose("自分勝利テスト (CPU即時呼出+場代資産無視+着席順+一局精算+CPU和了らない+萬子123積込)");
    // Choosing a preset closes the preset page, so it is opened anew before each choice.
    m.choose("> [対局]一括設定");
    m.choose("自分敗北テスト (CPU即時呼出+場代資産無視+着席順+一局精算+萬子123積込)");
    // Compared as a whole, so the CPU win stop set by the first preset would show up here if the
    // second one left it on.
    const uint32_t expected = (1u << 5) | (1u << 6) | (1u << 7) | (1u << 9) | (1u << 10);
    EXPECT_EQ(m.option().developFlags.load(), expected);
    EXPECT_EQ(m.option().tsumikomi.load(), 4);
    // Bit 12 belongs to neither preset; the reset must keep it while clearing the presets' bits,
    // the stacking choice and the seed.
    m.option().developFlags.fetch_or(1u << 12);
    m.option().randomSeed.store(7);
    m.choose("> [対局]一括設定");
    m.choose("リセット");
    EXPECT_EQ(m.option().developFlags.load(), 1u << 12);
    EXPECT_EQ(m.option().tsumikomi.load(), 0);
    EXPECT_EQ(m.option().randomSeed.load(), 0);
}

TEST(DevelopmentMenu, ChoicePagesCheckTheCurrentValueAndStoreTheChosenOne)
{
    Menu m;
    m.manager->toggle();
    m.choose("> [開発]");
    m.choose("> [対局]積み込み");
    // The stored choice is still 0 here, which is the line for none.
    EXPECT_TRUE(m.checked("なし"));
    EXPECT_FALSE(m.checked("萬子123"));
    // Going back closes only the top page, so the development page is there for the next choice.
    m.choose("(戻る)");
    m.choose("> [対局]AI");
    EXPECT_EQ(m.labels(),
        (std::vector<std::string> { "[対局]BOT", "(戻る)", "Original", "GentleMan", "GentleMan2" }));
    EXPECT_TRUE(m.checked("GentleMan2"));
    m.choose("Original");
    EXPECT_EQ(m.option().botAiType.load(), 0);
    m.choose("> [対局]乱数シード");
    // The title and the back line leave eleven choices.
    EXPECT_EQ(m.labels().size(), 13u);
    m.choose("固定値:10");
    EXPECT_EQ(m.option().randomSeed.load(), 10);
    m.choose("> [対局]牌譜");
    EXPECT_EQ(m.labels(), (std::vector<std::string> { "[対局]牌譜 (なし)", "(戻る)" }));
}

TEST(DevelopmentMenu, ABattleTogglePageStoresTheSettingAsksForASaveAndAnnouncesIt)
{
    Menu m;
    // Only the in-memory option counts its save requests; the cast relies on the fixture's context
    // using that class.
    auto& store = static_cast<kren::framework::MemoryOption&>(m.option());
    m.manager->toggle();
    m.choose("> BATTLE");
    m.choose("> TOGGLE ONE");
    EXPECT_TRUE(m.checked("T1-0"));
    // Taken just before the choice, so that earlier requests do not count.
    const int dirtyBefore = store.dirtyCount();
    m.choose("T1-2");
    EXPECT_EQ(m.option().battleToggle1.load(), 2);
    EXPECT_GT(store.dirtyCount(), dirtyBefore);
    EXPECT_EQ(m.manager->pages().size(), 2u) << "the battle page stays";
    // The announcement is read from the context's front frame, which holds it only after another
    // update.
    m.ui.context->updateFrame();
    int masks = 0;
    for (const auto& event : m.ui.context->front().events) {
        if (const auto setting = std::dynamic_pointer_cast<kren::event::BattleSettingEvent>(event)) {
            EXPECT_EQ(setting->mask, 2);
            ++masks;
        }
    }
    // One choice makes one announcement; a repeated one would fail here.
    EXPECT_EQ(masks, 1);
}

TEST(DevelopmentMenu, TheCameraPageListsTheCamerasTheCaptureOpened)
{
    struct Case {
        int last;
        uint32_t run;
        std::vector<std::string> lines;
    };
    // The last camera index decides first: with 1, cameras 0 and 1 are listed. With -1 there is
    // none, and the run flags choose between the check, "none" and "off".
    const Case cases[] = {
        { -1, 0x2u, { "カメラ", "(戻る)", "カメラチェック" } },
        { -1, 0x1u, { "カメラ", "(戻る)", "なし" } },
        { -1, 0x0u, { "カメラ", "(戻る)", "オフ" } },
        { 1, 0x1u, { "カメラ", "(戻る)", "カメラ：0", "カメラ：1" } },
    };
    for (const Case& c : cases) {
        Menu m;
        // All three values are stored before the page opens, because its lines are built at that
        // moment.
        m.option().maxCameraIndex.store(c.last);
        m.option().runFlags.store(c.run);
        m.option().cameraIndex.store(3);
        m.manager->toggle();
        m.choose("> カメラ");
        EXPECT_EQ(m.labels(), c.lines) << c.last << " " << c.run;
        if (c.last == 1) {
            // min(3, 1) = 1, so a setting beyond the last camera still marks a line.
            EXPECT_TRUE(m.checked("カメラ：1")) << "the smaller of the setting and the last camera";
            m.choose("カメラ：0");
            EXPECT_EQ(m.option().cameraIndex.load(), 0);
            EXPECT_TRUE(m.manager->pages().empty());
        }
    }
}

TEST(DevelopmentMenu, ClosingToAPageInTheMiddleLeavesThePagesBelow)
{
    Menu m;
    EXPECT_FALSE(m.manager->closeTo(nullptr)) << "an empty stack";
    m.manager->toggle();
    const auto root = m.top();
    // open() puts a page on the stack whatever page is on top, so the stack grows to root, 10, 8
    // and 13.
    m.manager->open(10);
    const auto middle = m.top();
    m.manager->open(8); // no such page: its background alone
    EXPECT_EQ(m.top()->items().size(), 1u);
    m.manager->open(13);
    const size_t children = m.scene->childCount();
    // The named page is closed together with those above it, leaving the root alone.
    EXPECT_TRUE(m.manager->closeTo(middle));
    ASSERT_EQ(m.manager->pages().size(), 1u);
    EXPECT_EQ(m.manager->pages().front(), root);
    // Each of the three closed pages takes one child off the scene.
    EXPECT_EQ(m.scene->childCount(), children - 3);
    // The test still holds the page, so this shows that closing drops the items rather than
    // waiting for the last reference to go.
    EXPECT_TRUE(middle->items().empty());
    // With any page open, toggle() closes the menu instead of opening another root.
    m.manager->toggle();
    EXPECT_TRUE(m.manager->pages().empty());
    EXPECT_TRUE(root->items().empty());
}

} // namespace
