// The home screen's status panels on the pack's home level with the real client: the labels of the
// first set-up, the own-user panel's texts and marks from the client's records, the badges by marker,
// the guide line picked with a seeded generator and counted down on the fixed frame time, and the
// tournament banner and page.

#include "HomeFixture.h"

#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/client/records/GuideManager.h"
#include "kren/client/records/Tournament.h"
#include "kren/client/records/UserInfo.h"
#include "kren/framework/Option.h"
#include "kren/home_v2/AreaTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using kren::home_v2::HomeUi;

// storeOwn uses this one id twice, as the web state's player id and as the id of the stored
// record. The two have to agree for getOwnUser to hand that record back.
constexpr uint32_t ownId = 10;
constexpr uint32_t ratingNode = 0x79322fc1;
constexpr uint32_t assetsNode = 0x0d520c48;
constexpr uint32_t guideNode = 0x68e16f96;
constexpr uint32_t guideTextMesh = 0x430a93e9;
// This mesh id occurs under several nodes, among them the rating panel, the start button and the
// tournament button, so it picks out a text only together with its node.
constexpr uint32_t labelMesh = 0x3e104c81;

// Resolves the node first and the mesh inside it second. A failed lookup gives "<missing>" instead
// of a null dereference, so it stays distinct from a text that is really empty and shows up
// readably in a failed comparison.
std::string textOf(krentest::HomeScreen& h, uint32_t node, uint32_t mesh)
{
    const auto object = h.object(node);
    const auto text = object ? object->findTextMeshObject(mesh) : nullptr;
    return text ? text->text() : "<missing>";
}

// Tests the visible bit of one mesh inside the node's object. A node or mesh that is not found
// also counts as not shown, so only a true result proves that the mesh exists.
bool meshShown(krentest::HomeScreen& h, uint32_t node, uint32_t mesh)
{
    const auto object = h.object(node);
    const auto found = object ? object->findMeshObject(mesh, 0) : nullptr;
    return found && (found->flags() & zek::render::Renderable::visibleFlag) != 0;
}

// Reads the hidden bit of the whole object, which is separate from the visible bit that meshShown
// tests. An object can carry both at once, as the tournament banner does further down.
bool suppressed(krentest::HomeScreen& h, uint32_t node)
{
    const auto object = h.object(node);
    return object && (object->flags() & zek::render::Renderable::hiddenFlag) != 0;
}

struct StatusScreen : krentest::HomeScreen {
    // Sets the player id before storing the record, then returns what the client itself holds as
    // the own user. Tests change that returned record afterwards and expect the panels to follow.
    std::shared_ptr<kren::client::UserInfo> storeOwn(const std::string& name, double rating)
    {
        context->web->playerId = ownId;
        auto own = std::make_shared<kren::client::UserInfo>(ownId);
        own->type = "user";
        own->name = name;
        own->total.rating = rating;
        client->storeUserInfo(own, { 1, 0, 0 });
        return client->getOwnUser();
    }
};

TEST(HomeStatusTest, TheFirstSetUpLabelsThePanelsAndHidesTheBadgesAndTheGuide)
{
    StatusScreen h;
    h.load();
    EXPECT_EQ(textOf(h, ratingNode, labelMesh), h.home().getText(0x4b938682));
    // Guards the comparison above: if the text table had no entry, both sides could be empty and
    // still be equal.
    EXPECT_FALSE(h.home().getText(0x4b938682).empty());
    EXPECT_EQ(textOf(h, assetsNode, 0x6ec53a8b), h.home().getText(0x336a9b5b));
    EXPECT_EQ(textOf(h, HomeUi::startButton, labelMesh), h.home().getText(0x5bb83429));
    // The desk price is two stones; locked without the milestone.
    EXPECT_EQ(textOf(h, HomeUi::deskButton, 0x76c4f185), "2<個>");
    EXPECT_TRUE(meshShown(h, HomeUi::deskButton, 0x1d04924a));
    EXPECT_FALSE(meshShown(h, HomeUi::deskButton, 0x763953e8));
    // The area buttons carry their names, the tabs their labels.
    const auto& area2 = kren::home_v2::homeAreaTable[2];
    EXPECT_EQ(textOf(h, area2.button, 0), h.home().getText(area2.labelText));
    // "<missing>" is not empty either, so the equality before this line proves that the mesh
    // exists, and this one rules out two empty texts.
    EXPECT_FALSE(textOf(h, area2.button, 0).empty());
    EXPECT_EQ(textOf(h, kren::home_v2::areaGroupTable[1].tab, 0),
        h.home().getText(kren::home_v2::areaGroupTable[1].tabLabelText));
    // The same five nodes that the marker test drives. No marker is recorded here, so each has to
    // start suppressed.
    for (const uint32_t badge : { 0x4f9544b5u, 0x4ba18ff6u, 0x23a7f54bu, 0x2c42f203u, 0x6fa997d1u }) {
        EXPECT_TRUE(suppressed(h, badge)) << std::hex << badge;
    }
    EXPECT_FALSE(h.object(guideNode)->isVisible());
}

TEST(HomeStatusTest, TheOwnUserPanelShowsTheClientsRecord)
{
    // The rating is shown as a whole number and the change with a sign and two decimals. 1523.5
    // gives "1524", and 1523.5 - 1500 gives "(+23.50)" with the rise mark. 1500.0004 differs by
    // only 0.0004, which rounds to 0.00, so it gets "±" and neither mark although the raw value
    // did go up.
    const struct {
        double before;
        double now;
        const char* rating;
        const char* change;
        bool rise;
        bool fall;
    } cases[] = {
        { 1500.0, 1523.5, "1524", "(+23.50)", true, false },
        { 1500.0, 1500.0004, "1500", "(±0.00)", false, false },
        { 1600.0, 1587.25, "1587", "(-12.75)", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        StatusScreen h;
        auto own = h.storeOwn("<Kai&Ren>", c.before);
        // Has to run between storing the old rating and writing the new one: it keeps c.before as
        // the value that the change is measured from. Called after the next line, it would keep
        // c.now and the change would be zero.
        h.client->storeRatingBeforeGame();
        own->total.rating = c.now;
        own->money = tov::Bignum(5000);
        // Free and paid stones are added, 2 + 1 = 3. The assets text then counts each stone as
        // 10000: 5000 + 3 * 10000 = 35000.
        own->freeStone = 2;
        own->paidStone = 1;
        h.show();
        h.home().updateOwnUser(*own);
        // The name's <, > and & come out as entities, so a player's name cannot be mistaken for
        // tags such as <G> that the other panel texts carry.
        EXPECT_EQ(textOf(h, 0x238c5e6f, 0x789ac33f), "&lt;Kai&amp;Ren&gt;");
        EXPECT_EQ(textOf(h, ratingNode, 0x63dd4210), c.rating);
        EXPECT_EQ(textOf(h, ratingNode, 0x0229ae83), c.change);
        EXPECT_EQ(meshShown(h, ratingNode, 0x484d91c5), c.rise);
        EXPECT_EQ(meshShown(h, ratingNode, 0x45f72db2), c.fall);
        // Money 5000 and 3 stones: assets 35000.
        EXPECT_EQ(textOf(h, assetsNode, 0x5d8c6be9), "35000<G>");
        EXPECT_EQ(textOf(h, assetsNode, 0x68fc2251), "5000<G>");
        EXPECT_EQ(textOf(h, 0x16dd533e, 0x4603349f), "3<個>");
        // No received offers: the node is suppressed with an empty text.
        EXPECT_TRUE(suppressed(h, 0x757f45e9));
    }
}

TEST(HomeStatusTest, ARefreshedOwnUserFillsTheOwnUserPanel)
{
    StatusScreen h;
    // The screen is shown before any own user is stored, so the name and the money can reach the
    // panel only through the event dispatched below.
    h.show();
    auto own = h.storeOwn("Mio", 1500.0);
    own->money = tov::Bignum(700);
    // The client's refresh of the own user, as it reaches the scene.
    auto refreshed = std::make_shared<kren::event::Event>(kren::event::Event::userRefreshed);
    refreshed->user = own;
    refreshed->userAttributes = { 1, 0, 0 };
    h.dispatch(refreshed);
    EXPECT_EQ(textOf(h, 0x238c5e6f, 0x789ac33f), "Mio");
    EXPECT_EQ(textOf(h, assetsNode, 0x68fc2251), "700<G>");
}

TEST(HomeStatusTest, ABadgeShowsWhileItsMarkerIsBelowTheLatestValue)
{
    // A badge shows only when seen is strictly below latest: 9 against 10 shows it, 10 against 10
    // does not. Kind 0 comes twice, so its badge must go from suppressed to shown on the same
    // screen.
    const struct {
        int kind;
        uint32_t badge;
        int64_t seen;
        int64_t latest;
        bool shown;
    } cases[]
        = { { 0, 0x4f9544b5, 10, 10, false }, { 0, 0x4f9544b5, 9, 10, true }, { 2, 0x4ba18ff6, 3, 4, true },
              { 3, 0x23a7f54b, 4, 4, false }, { 4, 0x2c42f203, 0, 1, true }, { 5, 0x6fa997d1, 7, 7, false } };
    StatusScreen h;
    h.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The record goes in before the reply is dispatched, because the badge is worked out from
        // the client's records when that event arrives.
        h.client->setMarkerRecord(c.kind, c.seen, c.latest);
        // The web client's marker reply.
        h.dispatch(std::make_shared<kren::event::Event>(kren::event::Event::markerReply));
        EXPECT_EQ(!suppressed(h, c.badge), c.shown);
    }
}

TEST(HomeStatusTest, TheGuideLineIsDrawnFromTheInjectedGeneratorAndChangesEveryThirtySeconds)
{
    // The same seed gives the same lines; each line shown is one of the guide table's.
    std::vector<int32_t> runs[2];
    // Each run builds its own screen and generator, so nothing carries over from the first to the
    // second except the seed.
    for (auto& shown : runs) {
        StatusScreen h;
        h.client->getGuideManager().loadGuideDatabase();
        // Seeded before show(), since the first line is already drawn by the time show() returns.
        // Seeded later, that line would not depend on this seed and the two runs could differ.
        h.client->getGuideManager().setEngine(std::mt19937(20261228));
        ASSERT_TRUE(h.client->getGuideManager().guides());
        h.show();
        const auto guide = h.object(guideNode);
        ASSERT_TRUE(guide);
        for (int line = 0; line < 4; ++line) {
            const int32_t id = h.home().currentGuideId();
            ASSERT_NE(id, 0);
            shown.push_back(id);
            const auto& set = *h.client->getGuideManager().guides();
            // Stops the test here for an id outside the table; at() below would otherwise throw.
            ASSERT_EQ(set.count(id), 1u);
            const auto& row = *set.at(id);
            EXPECT_TRUE(guide->isVisible());
            EXPECT_EQ(textOf(h, guideNode, guideTextMesh), row.text);
            // Exactly the face of the line's emotion.
            int faces = 0;
            // Adds up the visible faces. A sum of 1 also means that the previous line's face was
            // hidden when the new line came.
            for (const uint32_t face : { 0x6c12965cu, 0x1b15a6cau, 0x021cf770u, 0x751bc7e6u }) {
                faces += meshShown(h, guideNode, face) ? 1 : 0;
            }
            EXPECT_EQ(faces, 1);
            EXPECT_DOUBLE_EQ(h.home().guideDisplayTime().seconds(), 30.0);
            // 30 s of frames at 8 a second: the next line comes on the 240th.
            h.frames(239);
            EXPECT_EQ(h.home().currentGuideId(), id);
            // 30 - 239 * 0.125 = 0.125. An eighth of a second is exact in binary, so 239
            // subtractions leave no rounding error.
            EXPECT_DOUBLE_EQ(h.home().guideDisplayTime().seconds(), 0.125);
            // Uses up the last eighth, which draws the line that the next pass reads. After the
            // fourth pass this draws a fifth line that is not recorded.
            h.frames(1);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    // A line is not shown twice in a row while others are there to pick.
    for (size_t i = 1; i < runs[0].size(); ++i) {
        EXPECT_NE(runs[0][i], runs[0][i - 1]);
    }
}

TEST(HomeStatusTest, FourQuickGuideClicksShowTheSpecialLineFromTheTable)
{
    StatusScreen h;
    h.client->getGuideManager().loadGuideDatabase();
    h.client->getGuideManager().setEngine(std::mt19937(7));
    h.show();
    const auto guide = h.object(guideNode);
    // The 1000 ms gap makes the first click a slow one that starts the count; the three clicks at
    // 100 ms then complete it.
    for (const int64_t gap : { 1000, 100, 100, 100 }) {
        // Milliseconds to nanoseconds: 100 becomes 100,000,000. Only the clock moves and no frame
        // runs, so the full 5 seconds are still left at the end.
        h.ui.clock.advanceNanoseconds(gap * 1'000'000);
        h.click(guide);
    }
    EXPECT_EQ(h.home().currentGuideId(), HomeUi::specialGuideId);
    EXPECT_EQ(textOf(h, guideNode, guideTextMesh), h.client->getGuideManager().guides()->at(10001)->text);
    EXPECT_DOUBLE_EQ(h.home().guideDisplayTime().seconds(), 5.0);
}

TEST(HomeStatusTest, TheBannerShowsOnlyARunningTournamentAndRequestsEachPictureOnce)
{
    StatusScreen h;
    h.show();
    const int64_t now = h.context->nowSeconds();
    // Puts a new tournament into the client and then dispatches a user-information reply, which is
    // what makes the home UI look at it again.
    const auto hold = [&](int32_t status, int64_t limit, const std::string& banner) {
        kren::client::Tournament::Fields fields;
        fields.status = status;
        fields.name = "Winter cup";
        fields.url = "https://cup.example/page";
        fields.banner = banner;
        fields.limit = limit;
        h.client->setTournament(std::make_shared<kren::client::Tournament>(fields));
        h.dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(0));
    };
    const auto banner = h.object(HomeUi::tournamentButton);
    ASSERT_TRUE(banner);
    // The limit is an hour ahead, so status 0 alone must keep the banner away.
    hold(0, now + 3600, "https://cup.example/banner.png");
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(h.home().isTournamentHeld());

    // Throws away the calls recorded so far, so that the count below covers only the two hold
    // calls that follow.
    h.webCalls();
    hold(1, now + 3600, "https://cup.example/banner.png");
    hold(1, now + 3600, "https://cup.example/banner.png");
    const auto calls = h.webCalls();
    EXPECT_EQ(
        std::count(calls.begin(), calls.end(), "webImage tournamentImage https://cup.example/banner.png"), 1);
    // Shown, but held back until its picture arrives.
    EXPECT_NE(banner->flags() & zek::render::Renderable::visibleFlag, 0u);
    EXPECT_TRUE(suppressed(h, HomeUi::tournamentButton));
    EXPECT_EQ(textOf(h, HomeUi::tournamentButton, labelMesh), "Winter cup");
    EXPECT_TRUE(h.home().isTournamentHeld());

    // Opening a tournament whose limit has passed shows the ended dialog that names it.
    const struct {
        int32_t status;
        uint32_t dialog;
    } ended[] = { { 1, 0x0556b944 }, { 100, 0x3a65dd6e } };
    // The limit, one second in the past, makes both tournaments ended; the status only chooses the
    // dialog, 1 the first and 100 the second.
    for (const auto& c : ended) {
        kren::client::Tournament::Fields fields;
        fields.status = c.status;
        fields.name = "Old cup";
        fields.limit = now - 1;
        h.client->setTournament(std::make_shared<kren::client::Tournament>(fields));
        // With a load outstanding the opening would be put off, as in the last part of this test,
        // and no dialog would appear yet.
        h.context->web->userInfoPending = false;
        h.home().openTournamentPage();
        EXPECT_TRUE(h.scene->isDialogOpen(c.dialog)) << c.status;
        EXPECT_FALSE(h.home().openTournament());
        h.scene->closeAllDialogs();
    }
    // While a user-information load is outstanding the opening waits, and the next reply runs it.
    h.context->web->userInfoPending = true;
    h.home().openTournamentPage();
    EXPECT_FALSE(h.home().isIdle());
    // Cleared before the reply goes out, so that the waiting opening no longer finds a load
    // outstanding when the dispatch runs it.
    h.context->web->userInfoPending = false;
    h.dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(0));
    EXPECT_TRUE(h.home().isIdle());
}

} // namespace
