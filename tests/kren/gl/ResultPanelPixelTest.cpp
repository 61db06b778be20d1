// The result panels of the battle UI on the display's driver, from the content pack the build
// compiled, with the game's text tables and font and the real client: a won hand with its yaku and
// point rows, and the final standings with their buttons and the level panel, each drawn into a
// 1280 x 720 target. Each panel covers its own area with its flat art and its texts, the two frames
// differ, and what a removed panel showed is gone from the table.

#include "../battle/BattleUiFixture.h"
#include "WaitFor.h"
#include "WindowPixelFixture.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/Event.h"
#include "kren/event/FinishGameEvent.h"
#include "kren/resource/ResourcePaths.h"
#include "tov/Command.h"
#include "tov/mj/Tile.h"

#include <set>

namespace {

using Area = krentest::WindowPixelFixture::Area;

class ResultPanelsGl : public krentest::WindowPixelFixture {
protected:
    void SetUp() override
    {
        WindowPixelFixture::SetUp();
        if (stopped()) {
            return;
        }
        m_host = std::make_shared<krentest::FakeBattleHost>(m_context);
        const char* winds[] = { "1z", "2z", "3z", "4z" };
        for (int seat = 0; seat < 4; ++seat) {
            auto player = std::make_shared<kren::battle::Player>(m_host, seat);
            player->setName("player " + std::to_string(seat + 1));
            player->setSeatWind(tov::mj::parseTile(winds[seat]));
            player->setFinalRank(seat + 1);
            player->setPoints(tov::Bignum(40000 - 10000 * seat));
            player->extraPoints(1) = tov::Bignum(30000 - 20000 * seat);
            player->setUserId(static_cast<std::uint32_t>(10 + seat));
            player->setAccountKind("user");
            player->setLevel(25);
            static_cast<krentest::FakeBattleSight&>(*m_host).players[seat] = player;
        }
        m_manager = std::make_shared<kren::ui::UiManager>(m_context);
        m_level = std::make_shared<kren::battle::BattleUi>(m_manager, m_host);
        m_host->ui = m_level;
        m_level->load(std::string(kren::resource::ui::battle2dLevel));
        ASSERT_TRUE(settle());
        m_level->setup();
    }
    void TearDown() override
    {
        if (m_level) {
            m_level->closeLevel();
        }
        m_level.reset();
        m_manager.reset();
        m_host.reset();
        WindowPixelFixture::TearDown();
    }

    // Every object's entry ends, as a second of frames would end it.
    void settleClips() { settleClipsOf(*m_manager); }
    Picture draw()
    {
        return drawWith([&](zek::render::Renderer& renderer) {
            m_manager->render(renderer, zek::render::RenderParam());
        });
    }
    static std::size_t colours(const Picture& picture, const Area& area)
    {
        std::set<std::uint32_t> seen;
        for (int y = area.y0; y < area.y1; ++y) {
            for (int x = area.x0; x < area.x1; ++x) {
                const auto& p = at(picture, x, y);
                seen.insert(static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16);
            }
        }
        return seen.size();
    }
    std::shared_ptr<kren::battle::Player> player(int seat)
    {
        return static_cast<krentest::FakeBattleSight&>(*m_host).players.at(seat);
    }

    std::shared_ptr<krentest::FakeBattleHost> m_host;
    std::shared_ptr<kren::ui::UiManager> m_manager;
    std::shared_ptr<kren::battle::BattleUi> m_level;
};

// The panels' places in the target (the level's middle at 640, 360): the win panel's header line,
// its yaku list, its rows; the standings' rows and the area around the rows.
constexpr Area winHeader { 310, 586, 970, 630 };
constexpr Area yakuList { 170, 240, 570, 540 };
constexpr Area winRows { 610, 285, 1090, 548 };
constexpr Area standingsRows { 320, 348, 800, 608 };
constexpr Area wholePanel { 140, 230, 1140, 700 };
constexpr Area buttonRow { 180, 246, 1000, 294 };
constexpr Area levelPanel { 220, 80, 1060, 180 };

TEST_F(ResultPanelsGl, AHandResultAndTheStandingsDrawTheirPanelsAndTexts)
{
    settleClips();
    const Picture table = draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    tov::Command win;
    for (const char* arg : { "A0", "8000", "40", "riichi", "1", "tsumo", "1", "pinfu", "1", "dora", "2" }) {
        win.addArg(arg);
    }
    m_level->showWinResult(win);
    for (int seat = 0; seat < 4; ++seat) {
        player(seat)->addPoints(tov::Bignum(seat == 0 ? 8000 : -2000));
    }
    ASSERT_TRUE(m_level->result());
    ASSERT_EQ(m_level->result()->rows().size(), 4u);
    settleClips();
    const Picture hand = draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(changed(hand, table, wholePanel), 300000u) << "the panel covers its area";
    EXPECT_GT(bright(hand, winHeader), 150u) << "the header line is written";
    EXPECT_GT(bright(hand, yakuList), 150u) << "the yaku rows are written in their list";
    EXPECT_GT(bright(hand, winRows), 400u) << "the point rows are written";
    EXPECT_GT(colours(hand, winHeader), 20u) << "glyph edges, not flat boxes";
    // The hand ends: nothing of the panel stays on the table, its yaku rows neither.
    m_level->removeResult();
    settleClips();
    EXPECT_LT(changed(draw(), table, wholePanel), 2000u) << "the table after the hand shows none of it";

    // The own user of a private game in an area that shows level progress: the standings offer the
    // shop, the game record, the next game and follows, and count the own level points.
    const auto client = m_context->realClient;
    ASSERT_TRUE(client);
    m_context->web->playerId = 10;
    for (int seat = 0; seat < 4; ++seat) {
        auto user = std::make_shared<kren::client::UserInfo>(static_cast<std::uint32_t>(10 + seat));
        user->type = "user";
        user->setLevel(25);
        user->followMax = 10;
        user->freeStone = 12;
        client->storeUserInfo(user, { 1, 0, 0 });
    }
    client->requestSetGame(1, "S-1", 11);
    m_level->showFinalResult({ player(0), player(1), player(2), player(3) });
    ASSERT_EQ(m_level->result()->rows().size(), 4u);
    auto refreshed = std::make_shared<kren::event::Event>(kren::event::Event::userRefreshed);
    refreshed->user = client->getOwnUser();
    m_level->result()->onEvent(refreshed);
    kren::event::FinishGameEvent::Results results;
    results[10] = { 10, { 25, 25, 100, 103 } };
    m_level->dispatchEvent(std::make_shared<kren::event::FinishGameEvent>(results));
    settleClips();
    const Picture standings = draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(changed(standings, table, wholePanel), 300000u);
    EXPECT_GT(bright(standings, standingsRows), 400u) << "ranks, names and points are written";
    EXPECT_GT(changed(standings, hand, wholePanel), 20000u) << "the standings are not the hand result";
    EXPECT_LT(bright(standings, yakuList), bright(hand, yakuList)) << "no yaku list on the standings";
    EXPECT_GT(changed(standings, hand, buttonRow), 20000u) << "the shop, record and next-game buttons";
    EXPECT_GT(bright(standings, buttonRow), 300u);
    EXPECT_GT(changed(standings, table, levelPanel), 20000u) << "the level panel";
    EXPECT_GT(bright(standings, levelPanel), 150u);

    // Gone before its count ends, the standings take the level panel and its skip area along (the
    // next-game button stays for the next battle of the set to take).
    m_level->removeResult();
    settleClips();
    EXPECT_LT(changed(draw(), table, levelPanel), 2000u);
}

// The confirmation of the game's end opens over the standings once everyone is ready: its panel and
// its text lie over the rows it overlaps, as over a hand result, and its text keeps the height of
// its style rather than the panel's.
TEST_F(ResultPanelsGl, TheFinalConfirmationIsDrawnOverTheStandings)
{
    m_level->showFinalResult({ player(0), player(1), player(2), player(3) });
    ASSERT_TRUE(m_level->result());
    ASSERT_EQ(m_level->result()->rows().size(), 4u);
    for (const std::uint32_t bit : { 1u, 2u, 4u, 8u }) {
        m_level->markReady(bit);
    }
    settleClips();
    const auto panelNode = m_level->findLevelCluster(982434829);
    ASSERT_TRUE(panelNode && panelNode->object());
    const auto panel = panelNode->object();
    EXPECT_EQ(textOf(*panel, 0), m_level->getText(766556460)) << "the game's end is asked";

    // Objects are drawn in the manager's order: the panel comes after every row.
    const auto manager = m_level->getClusterManager();
    ASSERT_TRUE(manager);
    auto indexOf = [&](const zek::cluster::ClusterObject* object) {
        for (std::uint32_t i = 0; i < manager->childCount(); ++i) {
            if (manager->getChild(i).get() == object) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const int panelIndex = indexOf(panel.get());
    ASSERT_GE(panelIndex, 0);
    for (const auto& row : m_level->result()->rows()) {
        EXPECT_LT(indexOf(row->row.get()), panelIndex) << "a row drawn over the panel";
    }

    const Picture picture = draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    keep(picture, "result-panels", "final-confirmation");
    // The panel (480 x 160 about the middle) over the last row (y 348 to 404 from x 360 to 840):
    // the panel's blue, not the row's violet, and none of the row's white texts.
    const Area underLastRow { 402, 350, 838, 402 };
    auto panelBlue = [&](int x, int y) {
        const auto& p = at(picture, x, y);
        return p[2] > p[0] + 30 && p[2] < 140;
    };
    const std::size_t blue = count(underLastRow, [&](int x, int y) {
        // The panel's own text runs through its middle.
        return (y < 344 || y > 376) && panelBlue(x, y);
    });
    const std::size_t band = static_cast<std::size_t>((838 - 402) * (402 - 350 - 33));
    EXPECT_GT(blue, band * 9 / 10) << "the panel covers the row: " << blue << " of " << band;
    EXPECT_EQ(bright(picture, { 402, 377, 838, 402 }), 0u)
        << "nothing white beside the panel's line: the row's texts are covered";

    // The panel's text is written, within the height of its style (30), centred on the panel.
    const Area panelArea { 402, 282, 878, 438 };
    int top = -1;
    int bottom = height;
    std::size_t glyphs = 0;
    count(panelArea, [&](int x, int y) {
        const auto& p = at(picture, x, y);
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
            top = std::max(top, y);
            bottom = std::min(bottom, y);
            ++glyphs;
        }
        return false;
    });
    EXPECT_GT(glyphs, 150u) << "the confirmation's text is written";
    EXPECT_LE(top - bottom, 34) << "glyphs from " << bottom << " to " << top;
    EXPECT_GE(bottom, 340);
    EXPECT_LE(top, 380);
}

} // namespace
