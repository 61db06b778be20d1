// The shop and profile windows on a real scene, drawn on the display's driver from the content pack
// the build compiled, with the game's text tables and font and the real client: each window opened by
// the scene fills its nodes from its objects (the shop's rows with their names and prices, the
// profile's name, comment and records), covers its area with its flat art, and is saved as a PNG in
// the test's output folder.

#include "../sight/SceneFixture.h"
#include "WindowPixelFixture.h"

#include "kren/client/records/ShopItems.h"
#include "kren/client/records/UserInfo.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/ui/Profile.h"
#include "kren/ui/ShopWindow.h"
#include "kren/ui/UiManager.h"

#include <algorithm>
#include <cstdlib>

namespace {

class ProfileShopWindowsGl : public krentest::WindowPixelFixture {
protected:
    void SetUp() override
    {
        WindowPixelFixture::SetUp();
        if (stopped()) {
            return;
        }
        m_context->updateFrame();
        m_client = m_context->realClient;
        m_scene = std::make_shared<krentest::RecordingSight>(m_context);
        m_scene->createUiManager();
        m_scene->createWindows();
        ASSERT_TRUE(settle());
    }
    void TearDown() override
    {
        m_scene.reset();
        if (m_client) {
            m_client->shutdown();
        }
        WindowPixelFixture::TearDown();
    }
    // Every object's opening clip ends, as a second of frames would end it.
    void settleClips()
    {
        settleClipsOf(*m_scene->getUiManager());
        ASSERT_TRUE(settle());
    }
    // Every child of the scene: its UI manager, windows and dialogs.
    Picture draw()
    {
        return drawWith([&](zek::render::Renderer& renderer) {
            for (uint32_t i = 0; i < m_scene->childCount(); ++i) {
                m_scene->getChild(i)->render(renderer, zek::render::RenderParam());
            }
        });
    }
    static std::size_t lit(const Picture& picture)
    {
        return count(whole(), [&](int x, int y) {
            const auto& pixel = at(picture, x, y);
            return pixel[0] > 8 || pixel[1] > 8 || pixel[2] > 8;
        });
    }
    void keep(const Picture& picture, const std::string& name)
    {
        WindowPixelFixture::keep(picture, "FeatureWindows", name);
    }

    std::shared_ptr<kren::client::Client> m_client;
    std::shared_ptr<krentest::RecordingSight> m_scene;
};

} // namespace

TEST_F(ProfileShopWindowsGl, TheShopShowsItsRowsFromTheList)
{
    const auto shop = m_scene->shopWindow();
    ASSERT_TRUE(shop);
    const Picture closed = draw();
    shop->open();
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::shopListLoaded);
    event->shopItems = std::make_shared<kren::client::ShopItemList>();
    event->shopItems->emplace_back(0, 1001, "Stone pack <S>", 0, 480, 0, 0, 0);
    event->shopItems->emplace_back(0, 2001, "Table cloth", 10, 120, 1, 0, 0);
    event->shopItems->emplace_back(0, 2002, "Coins", 40, 5000, 0, 0, 0);
    m_scene->dispatchEvent(event);
    ASSERT_TRUE(settle());
    settleClips();
    const Picture open = draw();
    keep(open, "shop");

    ASSERT_EQ(shop->rows().size(), 3u);
    EXPECT_EQ(textOf(*shop->rows()[0].row, 0x39a29827), "Stone pack &lt;S&gt;");
    EXPECT_EQ(textOf(*shop->rows()[0].row, 0x15eb136c), shop->rows()[0].priceText);
    EXPECT_NE(shop->rows()[0].priceText.find("480"), std::string::npos);
    EXPECT_NE(textOf(*shop->rows()[1].row, 0x0f81933d).find("120"), std::string::npos)
        << "the discounted price";
    EXPECT_NE(textOf(*shop->rows()[2].row, 0x15eb136c).find("5000"), std::string::npos);
    EXPECT_EQ(lit(closed), 0u) << "nothing of the closed window is drawn";
    // The title, header, list and button panels cover about a third of the target.
    EXPECT_GT(lit(open), static_cast<std::size_t>(width) * height / 4) << "the window's panels and its rows";
}

// The rows are drawn inside the list's panel, stacked from its top: a list mesh given the wrong box
// draws them elsewhere on the screen (the panel then shows none of them).
TEST_F(ProfileShopWindowsGl, TheShopDrawsItsRowsInsideTheListArea)
{
    const auto shop = m_scene->shopWindow();
    ASSERT_TRUE(shop);
    shop->open();
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::shopListLoaded);
    event->shopItems = std::make_shared<kren::client::ShopItemList>();
    for (int i = 0; i < 3; ++i) {
        event->shopItems->emplace_back(0, 1001 + i, "Pack " + std::to_string(i), 0, 100 + i, 0, 0, 0);
    }
    m_scene->dispatchEvent(event);
    ASSERT_TRUE(settle());
    settleClips();
    const Picture picture = draw();
    keep(picture, "shop_rows");
    ASSERT_EQ(shop->rows().size(), 3u);
    ASSERT_TRUE(shop->list());
    const glm::vec2 view = shop->list()->getViewSize();

    // Box (x0, y0, x1, y1, bottom-up pixels) of the horizontal runs of a colour at least `run` pixels
    // long, and the lines that hold one: the panel and the rows are flat bands, glyph edges are not.
    const auto near = [](const std::array<std::uint8_t, 4>& pixel, std::array<int, 3> colour) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(pixel[c]) - colour[c]) > 2) {
                return false;
            }
        }
        return true;
    };
    const auto bands = [&](std::array<int, 3> colour, int run, std::vector<int>* lines) {
        std::array<int, 4> found { width, height, -1, -1 };
        for (int y = 0; y < height; ++y) {
            bool any = false;
            for (int x = 0; x < width;) {
                int end = x;
                while (end < width && near(picture[static_cast<size_t>(y) * width + end], colour)) {
                    ++end;
                }
                if (end - x >= run) {
                    found = { std::min(found[0], x), std::min(found[1], y), std::max(found[2], end - 1),
                        std::max(found[3], y) };
                    any = true;
                }
                x = end > x ? end : x + 1;
            }
            if (lines && any) {
                lines->push_back(y);
            }
        }
        return found;
    };
    const std::array<int, 4> panel = bands({ 0x14, 0x1a, 0x28 }, 10, nullptr);
    std::vector<int> rowLines;
    const std::array<int, 4> rows = bands({ 0x30, 0x3a, 0x50 }, 100, &rowLines);
    ASSERT_GE(panel[2], 0) << "the list panel is drawn";
    ASSERT_GE(rows[2], 0) << "the rows are drawn";
    EXPECT_GE(rows[0], panel[0]);
    EXPECT_LE(rows[2], panel[2]);
    EXPECT_GE(rows[1], panel[1]);
    EXPECT_LE(rows[3], panel[3]);
    // Each row spans the list's width; the first stands at the list's top, 20 pixels inside the panel.
    EXPECT_NEAR(rows[2] - rows[0] + 1, view.x, 2.0);
    EXPECT_NEAR(panel[3] - rows[3], 20, 2);
    // Three rows of 60 pixels, 64 apart.
    EXPECT_NEAR(static_cast<double>(rowLines.size()), 3 * 60, 6);
    EXPECT_NEAR(rows[3] - rows[1] + 1, 2 * 64 + 60, 2);

    // Over its band each row draws its icon and its name, in the row's own order.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(textOf(*shop->rows()[static_cast<size_t>(i)].row, 0x39a29827), "Pack " + std::to_string(i));
        const int top = rows[3] - 64 * i;
        std::size_t icon = 0;
        std::size_t glyphs = 0;
        for (int y = top - 59; y <= top; ++y) {
            for (int x = rows[0]; x <= rows[2]; ++x) {
                const auto& pixel = picture[static_cast<size_t>(y) * width + x];
                icon += near(pixel, { 0xd0, 0xa0, 0x30 }) ? 1 : 0;
                glyphs += pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(icon, 1000u) << "row " << i << ": the icon over the row's background";
        EXPECT_GT(glyphs, 40u) << "row " << i << ": the name and the price";
    }
}

TEST_F(ProfileShopWindowsGl, TheProfileShowsTheRecordItWasGiven)
{
    const auto profile = m_scene->profileWindow();
    ASSERT_TRUE(profile);
    m_context->web->playerId = 5;
    auto own = std::make_shared<kren::client::UserInfo>(5);
    own->type = "user";
    own->freeStone = 12;
    m_client->storeUserInfo(own, { 1, 0, 0 });
    auto other = std::make_shared<kren::client::UserInfo>(9);
    other->type = "user";
    other->name = "Rival <9>";
    other->comment = "hello & welcome";
    other->modes[0].battle = 20;
    other->modes[0].results = { 8, 6, 4, 2 };
    other->setStatus(kren::client::UserInfo::kListed, true);

    m_scene->openProfile(9, true);
    auto refresh = std::make_shared<kren::event::Event>(kren::event::Event::userRefreshed);
    refresh->user = other;
    m_scene->dispatchEvent(refresh);
    ASSERT_TRUE(settle());
    settleClips();
    const Picture open = draw();
    keep(open, "profile");

    const auto cell = profile->findObject(0x467c0ec2);
    ASSERT_TRUE(cell);
    EXPECT_EQ(textOf(*cell, 0x789ac33f), "Rival &lt;9&gt;");
    const auto header = profile->findObject(0x2777bda0);
    ASSERT_TRUE(header);
    EXPECT_EQ(textOf(*header, 0x5c185788), "hello &amp; welcome");
    const auto records = profile->findObject(0x4213be50);
    ASSERT_TRUE(records);
    EXPECT_EQ(textOf(*records, 0x27847e59), "20");
    EXPECT_EQ(textOf(*records, 0x75795e36), "40.0<%>");
    EXPECT_EQ(textOf(*records, 0x6e7fcac0), "2.00");
    EXPECT_TRUE(profile->findObject(0x572fa8e4) && (profile->findObject(0x572fa8e4)->flags() & 2u) == 0)
        << "the report button, from the table";
    EXPECT_GT(lit(open), static_cast<std::size_t>(width) * height / 5) << "the panels, tabs and buttons";
}
