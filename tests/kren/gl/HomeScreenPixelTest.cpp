// The home screen on the display's driver, from the content pack the build compiled, with the game's
// text tables and font and the real client: the home scene as the context makes it shows the own-user
// panel, the guide, the area buttons and the selected area's panel, and draws them where the level
// places them into a 1280 x 720 target, saved as PNGs in the test's output folder
// (QV_TEST_OUTPUT_DIR, else test-output/ in the build folder).

#include "HomeScreenGl.h"

#include "engine/model/MeshObject.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/framework/AreaInfo.h"
#include "kren/home_v2/AreaTable.h"

#include <array>
#include <cstdlib>

namespace {

constexpr uint32_t ownId = 71;
using Area = krentest::WindowPixelFixture::Area;
using Picture = krentest::WindowPixelFixture::Picture;
using kren::home_v2::homeAreaTable;

// A rectangle of the target in pixels from the lower left; the home level's origin is the middle.
Area around(int x, int y, int halfWidth, int halfHeight)
{
    return { 640 + x - halfWidth, 360 + y - halfHeight, 640 + x + halfWidth, 360 + y + halfHeight };
}

class HomeScreenGl : public krentest::HomeSceneFixture {
protected:
    void prepareContext() override
    {
        HomeSceneFixture::prepareContext();
        m_context->web->playerId = ownId;
    }
    // The home scene as the context makes it, shown for an own user of that kind.
    void showHome(const std::string& type)
    {
        auto user = std::make_shared<kren::client::UserInfo>(ownId);
        user->type = type;
        user->name = "Kai";
        user->money = tov::Bignum(12345);
        user->freeStone = 3;
        user->total.rating = 1523.5;
        m_context->realClient->storeUserInfo(user, { 1, 0, 0 });
        makeScene();
        if (HasFatalFailure()) {
            return;
        }
        dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(1));
        scene->enter();
        scene->entered();
        home().updateOwnUser(*m_context->realClient->getOwnUser());
        ASSERT_TRUE(settle());
        settleClips();
    }
    std::shared_ptr<zek::cluster::ClusterObject> object(uint32_t id) { return home().findObject(id); }

    // Pixels of the area within 24 of the colour in each channel.
    static std::size_t near(const Picture& picture, const Area& area, std::array<int, 3> colour)
    {
        return count(area, [&](int x, int y) {
            const auto& p = at(picture, x, y);
            return std::abs(p[0] - colour[0]) < 24 && std::abs(p[1] - colour[1]) < 24
                && std::abs(p[2] - colour[2]) < 24;
        });
    }
};

TEST_F(HomeScreenGl, TheHomeScreenDrawsTheOwnUserPanelAreasAndStartButtonWhereTheLevelPlacesThem)
{
    showHome("user");
    const Picture shown = draw();
    keep(shown, "home");

    const auto profile = object(0x238c5e6f);
    const auto rating = object(0x79322fc1);
    const auto assets = object(0x0d520c48);
    ASSERT_TRUE(profile && rating && assets);
    EXPECT_EQ(textOf(*profile, 0x789ac33f), "Kai");
    EXPECT_EQ(textOf(*rating, 0x63dd4210), "1524");
    EXPECT_EQ(textOf(*assets, 0x5d8c6be9), "42345<G>");
    EXPECT_EQ(textOf(*assets, 0x68fc2251), "12345<G>");
    EXPECT_EQ(home().getSelectedArea(), 0u);

    // The backdrop fills the screen; the own-user panel sits top left with its name in glyphs.
    EXPECT_GT(near(shown, around(0, -340, 600, 10), { 0x18, 0x24, 0x3a }), 5000u) << "backdrop";
    EXPECT_GT(near(shown, around(-480, 290, 130, 45), { 0x2c, 0x4a, 0x78 }), 10000u) << "own-user panel";
    EXPECT_GT(bright(shown, around(-450, 290, 90, 14)), 20u) << "own name";
    // The start button bottom right, the first area button where area 0 sits, the area panel right.
    EXPECT_GT(near(shown, around(480, -240, 120, 40), { 0xd0, 0x4a, 0x3a }), 10000u) << "start button";
    EXPECT_GT(near(shown, around(-540, 10, 60, 22), { 0x32, 0x50, 0x7a }), 2000u) << "area 0 button";
    EXPECT_GT(near(shown, around(480, 40, 140, 60), { 0x1e, 0x30, 0x50 }), 5000u) << "area panel";
    EXPECT_GT(bright(shown, around(480, 92, 140, 13)), 20u) << "the area's name";
    // Areas of other groups are not drawn: area 7's place holds no button colour.
    EXPECT_EQ(near(shown, around(-390, -60, 60, 22), { 0x32, 0x50, 0x7a }), 0u) << "area 7 hidden";
}

TEST_F(HomeScreenGl, TheAreaPanelDrawsTheSelectedAreasFeeAndItsStoneIcon)
{
    m_context->web->achieved.insert(kren::home_v2::kMilestoneAchievement);
    showHome("user");
    ASSERT_TRUE(home().selectArea(object(homeAreaTable[3].button)));
    settleClips();
    const Picture money = draw();
    keep(money, "area_panel");
    const auto panel = object(0x2d08ecaf);
    ASSERT_TRUE(panel);
    EXPECT_EQ(textOf(*panel, 0x561e5b12), m_context->getText(kren::framework::getAreaInfo(3).nameTextId));
    EXPECT_EQ(textOf(*panel, 0x79558200), "10000<G>");
    EXPECT_EQ(textOf(*panel, 0x76c4f185), "20000<G>");
    EXPECT_EQ(textOf(*panel, 0x5d8c6be9), "20<万><G>");
    // The stone icon (drawn at (506..520, 18..32) of the panel) is off for a money fee.
    const Area icon = around(480 + 33, 40 - 15, 6, 6);
    EXPECT_EQ(near(money, icon, { 0x40, 0xc0, 0xf0 }), 0u);
    EXPECT_GT(bright(money, around(480, 92, 140, 13)), 20u) << "the area's name";
    EXPECT_GT(bright(money, around(540, 40, 60, 10)), 10u) << "the fee";

    // Area 6 takes its fee in stones: the icon is drawn.
    ASSERT_TRUE(home().selectArea(object(homeAreaTable[6].button)));
    settleClips();
    const Picture stones = draw();
    keep(stones, "area_panel_stones");
    EXPECT_EQ(textOf(*panel, 0x76c4f185), "1<個>");
    EXPECT_GT(near(stones, icon, { 0x40, 0xc0, 0xf0 }), 50u);
}

} // namespace
