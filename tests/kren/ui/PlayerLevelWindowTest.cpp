// The player level window over the pack's own level and row model, inside a context with the real
// client: the header from the own user record and the level master (progress, the amount still
// needed, which never shows below 0, the asset still needed), the table highest level first with the
// next level scrolled to the top, each row's state and requirement, and the close button.

#include "WindowFixture.h"

#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/ui/PlayerLevelWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using kren::client::PlayerLevel;
using kren::ui::PlayerLevelWindow;

constexpr uint32_t ownId = 41;

// Header meshes.
constexpr uint32_t progressMesh = 0x7bd19efd;
constexpr uint32_t maxLevelMesh = 0x6f395b8a;
constexpr uint32_t above20Label = 0x5beff5e0;
constexpr uint32_t maxLabel = 0x35857058;
constexpr uint32_t nextIcon = 0x5e8bc4ea;

// Row meshes.
constexpr uint32_t farFrame = 0x04ecb7c1;
constexpr uint32_t nextFrame = 0x72cda3e4;
constexpr uint32_t reachedFrame = 0x26aeada5;
constexpr uint32_t rewardAmount = 0x75851661;
constexpr uint32_t reachedMark = 0x6e6b41b0;
constexpr uint32_t reachedBefore = 0x4757d80d;
constexpr uint32_t requirement = 0x6ec53a8b;

using krentest::meshShown;
using krentest::meshText;

struct LevelRow {
    int32_t type = 1;
    int32_t param1 = 0;
    int32_t param2 = 0;
    int32_t subParam = 0;
};

class PlayerLevelWindowTest : public ::testing::Test {
protected:
    PlayerLevelWindowTest()
        : s("ui/playerlevel/playerlevel",
            { { 0x66ce52db, "TITLE" }, { 0x7f92f2fa, "plain {1} {2}" }, { 0x430e2c53, "above {1}/{2}" },
                { 0x2f5ba2e9, "max {1}/{2}" }, { 0x1cf2dbfe, "tier2 {1} {2}" },
                { 0x17401c7f, "above20 {1} {2}" }, { 0x5495737a, "ready {1}" }, { 0x771d06c6, "points {1}" },
                { 0x6806c174, "diff {1} {2}" }, { 0x4f494922, "win {1} {2} {3}" },
                { 0x6f9e1d2e, "win {1} {2}" }, { 0x4fa74de9, "lowest" }, { 0x31a9dc0c, "{1}G" },
                { 0x15094bfe, "REWARD" } },
            ownId)
    {
        s.makeWindows();
        window = scene->playerLevelWindow();
    }

    // Levels 1 to top, type 1 with 100 x level points unless given; reward 10 x level.
    void setLevels(int32_t top, const std::map<int32_t, LevelRow>& special = {})
    {
        auto set = std::make_shared<kren::client::PlayerLevelSet>();
        for (int32_t id = 1; id <= top; ++id) {
            LevelRow made { 1, 100 * id, 0, 0 };
            if (const auto found = special.find(id); found != special.end()) {
                made = found->second;
            }
            set->add(std::make_shared<PlayerLevel>(id, "L" + std::to_string(id), "S" + std::to_string(id),
                made.type, made.param1, made.param2, made.subParam, -1, 10 * id));
        }
        levels = std::make_shared<kren::client::PlayerLevelMaster>();
        levels->setLevels(set);
        // As the web client does with a master reply.
        kren::client::setMaxPlayerLevel(levels->getTopLevel());
        context->web->levels = levels;
    }

    void setOwn(int32_t level, int32_t max, int32_t progress, int32_t money = 0)
    {
        auto user = std::make_shared<kren::client::UserInfo>(ownId);
        user->type = "user";
        user->setLevel(level);
        user->setMaxLevel(max);
        user->setLevelProgress(progress);
        user->money = tov::Bignum(money);
        context->realClient->storeUserInfo(user, { 1, 0, 0 });
    }

    std::shared_ptr<zek::cluster::ClusterObject> header()
    {
        return window->findObject(PlayerLevelWindow::headerNode);
    }

    const PlayerLevelWindow::Entry& row(int32_t level)
    {
        for (const auto& entry : window->entries()) {
            if (entry.level->id == level) {
                return entry;
            }
        }
        throw std::runtime_error("no row");
    }

    const int32_t savedMaxLevel = kren::client::getMaxPlayerLevel();
    krentest::WindowScene<> s;
    krentest::UiFixture& ui = s.ui;
    std::shared_ptr<krentest::RealClientUiContext> context = s.context;
    std::shared_ptr<kren::client::PlayerLevelMaster> levels;
    std::shared_ptr<krentest::RecordingSight> scene = s.scene;
    std::shared_ptr<PlayerLevelWindow> window;
};

TEST_F(PlayerLevelWindowTest, RowsTellTheirStateAgainstTheOwnAndTheHighestLevel)
{
    setLevels(12);
    setOwn(5, 8, 20);
    ASSERT_TRUE(window);
    scene->openPlayerLevelWindow(nullptr);
    EXPECT_TRUE(window->isOpenBitSet());
    EXPECT_EQ(window->playerId(), static_cast<int32_t>(ownId));
    ASSERT_TRUE(window->user());
    ASSERT_EQ(window->entries().size(), 12u);
    EXPECT_EQ(window->entries().front().level->id, 12);
    EXPECT_EQ(window->entries().back().level->id, 1);
    for (int32_t level = 1; level <= 12; ++level) {
        const auto& entry = row(level);
        const auto& r = *entry.row;
        EXPECT_EQ(entry.reached, level <= 5) << level;
        EXPECT_EQ(meshShown(r, farFrame), level >= 7) << level;
        EXPECT_EQ(meshShown(r, nextFrame), level == 6) << level;
        EXPECT_EQ(meshShown(r, reachedFrame), level <= 5) << level;
        EXPECT_EQ(meshShown(r, rewardAmount), level > 8) << level;
        EXPECT_EQ(meshShown(r, reachedBefore), level >= 6 && level <= 8) << level;
        EXPECT_EQ(meshShown(r, reachedMark), level <= 5 && level > 1) << level;
        // What the level below requires.
        EXPECT_EQ(
            meshText(r, requirement), level == 1 ? "lowest" : "points " + std::to_string(100 * (level - 1)))
            << level;
    }
    EXPECT_EQ(meshText(*row(9).row, rewardAmount), "90G");
    // The row of level 6 is the seventh from the top, further than this short list scrolls.
    const float lowest = window->scrollList()->getViewSize().y - 12 * 40.0f;
    EXPECT_FLOAT_EQ(window->scrollList()->scrollMin.y, lowest);
    EXPECT_FLOAT_EQ(window->scrollList()->scrollPosition().y, std::max(-40.0f * 6, lowest));
    // Next level 6, below 11: the plain text with the points still needed.
    EXPECT_EQ(meshText(*header(), progressMesh), "plain 480 0");
    EXPECT_FALSE(meshShown(*header(), maxLevelMesh));
    EXPECT_TRUE(meshShown(*header(), nextIcon));

    // Of 30 levels, the row of the next level 16 is the 15th from the top.
    setLevels(30);
    setOwn(15, 15, 0);
    window->open(static_cast<int32_t>(ownId));
    EXPECT_FLOAT_EQ(window->scrollList()->scrollPosition().y, -40.0f * 14);
    EXPECT_TRUE(meshShown(*row(16).row, nextFrame));
}

TEST_F(PlayerLevelWindowTest, TheAmountStillNeededNeverShowsBelowZero)
{
    // Progress past the requirement, and an asset value past the threshold.
    setLevels(30, { { 9, { 1, 900, 0, 50000 } } });
    struct Case {
        int32_t level, progress, money;
        std::string text;
    };
    const Case cases[] = {
        { 5, 620, 0, "plain 0 0" },
        { 5, 500, 0, "plain 0 0" },
        { 9, 1000, 80000, "plain 0 0" },
        { 9, 100, 20000, "plain 800 30000" },
    };
    for (const Case& c : cases) {
        setOwn(c.level, c.level, c.progress, c.money);
        window->open(static_cast<int32_t>(ownId));
        EXPECT_EQ(meshText(*header(), progressMesh), c.text) << c.level << " " << c.progress;
    }
}

TEST_F(PlayerLevelWindowTest, TheHeaderAboveLevel20CountsFromTheLevelBelow)
{
    setLevels(30,
        { { 20, { 100, 500, 0, 0 } }, { 21, { 100, 700, 0, 0 } }, { 24, { 100, 1000, 0, 0 } },
            { 25, { 100, 1500, 0, 0 } } });
    setOwn(25, 25, 1300);
    window->open(static_cast<int32_t>(ownId));
    EXPECT_EQ(meshText(*header(), progressMesh), "above 300/500");
    EXPECT_TRUE(meshShown(*header(), above20Label));
    EXPECT_TRUE(meshShown(*header(), maxLevelMesh));
    // A row whose level below has type 100 shows the difference of the two requirements.
    EXPECT_EQ(meshText(*row(26).row, requirement), "diff 500 S25");

    // Level 21 keeps its whole requirement and hides the label.
    setOwn(21, 21, 300);
    window->open(static_cast<int32_t>(ownId));
    EXPECT_EQ(meshText(*header(), progressMesh), "above 300/700");
    EXPECT_FALSE(meshShown(*header(), above20Label));
    EXPECT_EQ(meshText(*row(22).row, requirement), "diff 700 S21");
}

TEST_F(PlayerLevelWindowTest, AtTheHighestLevelTheHeaderShowsTheMaximumTextAndTheTableItsTop)
{
    setLevels(30);
    // Above 20 the header counts from the level below: 2950 - 2900 of 3000 - 2900.
    setOwn(30, 30, 2950);
    window->open(static_cast<int32_t>(ownId));
    EXPECT_EQ(meshText(*header(), maxLevelMesh), "max 50/100");
    EXPECT_TRUE(meshShown(*header(), maxLevelMesh));
    EXPECT_TRUE(meshShown(*header(), maxLabel));
    EXPECT_FALSE(meshShown(*header(), progressMesh));
    EXPECT_FALSE(meshShown(*header(), nextIcon));
    EXPECT_FLOAT_EQ(window->scrollList()->scrollPosition().y, 0.0f);
}

TEST_F(PlayerLevelWindowTest, AnUnloadedMasterGivesNoRowsAndTheCloseButtonClosesAfterItsDelay)
{
    setOwn(5, 5, 0);
    window->open(static_cast<int32_t>(ownId));
    EXPECT_TRUE(window->entries().empty());
    EXPECT_FLOAT_EQ(window->scrollList()->scrollPosition().y, 0.0f);
    // The own level missing: amount 0, the below-20 text.
    EXPECT_EQ(meshText(*header(), progressMesh), "plain 0 0");

    setLevels(6);
    window->open(static_cast<int32_t>(ownId));
    ASSERT_EQ(window->entries().size(), 6u);
    const auto button = window->findObject(0x7fd7a2d4);
    ASSERT_TRUE(button);
    auto click = std::make_shared<kren::event::Event>(kren::event::Event::click);
    click->node = button;
    window->onEvent(click);
    scene->blockingTimers().tick({ 0.1, 1.0 });
    EXPECT_TRUE(window->isOpenBitSet());
    scene->blockingTimers().tick({ 0.1, 1.0 });
    EXPECT_FALSE(window->isOpenBitSet());
    EXPECT_TRUE(window->entries().empty());
    EXPECT_EQ(window->scrollList()->items().size(), 6u);
    EXPECT_EQ(scene->taken(), std::vector<std::string> { "windowClosed" });
}

} // namespace
