// Users, follows and online state, and the client's side of the web traffic: the user map, the follow
// list and its capacity, the status query and its reply, the markers and the account sign-in page.

#include "../../support/ClientFixture.h"

#include "kren/client/records/ShopItems.h"
#include "kren/client/records/Tournament.h"
#include "kren/client/session/Client.h"
#include "kren/event/Event.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/event/UpdateFollowEvent.h"
#include "kren/event/VoskIdLoginEvent.h"
#include "kren/text/TextMeshObject.h"

#include <gtest/gtest.h>

namespace {

using kren::client::Client;
using kren::client::UserInfo;
using krentest::line;

// Checks how the client keeps users, follows, online state and markers, and which calls it makes
// to the web service. The fixture makes player 10 the own user, and user() stores further records,
// whose returned pointers can be changed afterwards to alter what the client sees. Server lines
// enter through feed(), and events are read from the context's overlay after an update. The fake
// web service records its calls as text. taken() returns and clears them, so many tests call it
// once after setup and compare only what follows.
struct Fixture {
    Fixture()
    {
        harness.enterSight();
        // Must come before the own record is stored, since the player id is what marks record 10
        // as the own user.
        harness.context->web->playerId = 10;
        own = user(10);
        // Five places now, with room to grow to eight. The follow list is filled up to the first
        // number.
        own->followMax = 5;
        own->followLimit = 8;
    }
    std::shared_ptr<UserInfo> user(uint32_t id, bool online = false, const std::string& type = "user")
    {
        auto made = std::make_shared<UserInfo>(id);
        made->type = type;
        made->setStatus(UserInfo::kOnline, online);
        // A known id keeps its first record, so the returned pointer is the client's record only
        // when the id is new.
        harness.client->storeUserInfo(made, { 1, 0, 0 });
        return made;
    }
    void feed(const std::string& text)
    {
        tov::Command command = line(text);
        harness.client->onCommand(command);
        harness.client->update();
    }
    std::vector<std::shared_ptr<kren::event::OnlineUserEvent>> onlineEvents()
    {
        // Posted events reach the overlay only in a frame, so one is run before looking.
        harness.client->update();
        // The overlay is not cleared, so the result holds the online events since the fixture was
        // built and a later call counts the earlier ones again.
        std::vector<std::shared_ptr<kren::event::OnlineUserEvent>> found;
        auto& overlay = harness.context->front();
        std::lock_guard lock(overlay.mutex);
        for (const auto& event : overlay.events) {
            if (auto typed = std::dynamic_pointer_cast<kren::event::OnlineUserEvent>(event)) {
                found.push_back(typed);
            }
        }
        return found;
    }
    krentest::ClientHarness harness;
    std::shared_ptr<UserInfo> own;
};

TEST(ClientUsers, StoringAKnownIdKeepsTheFirstRecord)
{
    Fixture f;
    auto& client = *f.harness.client;
    EXPECT_EQ(client.getOwnUser(), f.own);
    // Storing a record under the web session's player id marks it as the own user.
    EXPECT_TRUE(f.own->hasStatus(UserInfo::kSelf));
    auto first = f.user(42);
    auto second = std::make_shared<UserInfo>(42);
    // The refused record is not merged in: the lookup below still returns the very first object.
    EXPECT_FALSE(client.storeUserInfo(second, { 1, 0, 0 }));
    EXPECT_EQ(client.findUserInfo(42), first);
    EXPECT_FALSE(client.findUserInfo(43));
    // Every store posts a refresh event of kind 3 with the record.
    client.update();
    int refreshes = 0;
    // The lock is held to the end of the test, because the loop walks the overlay's own list.
    std::lock_guard lock(f.harness.context->front().mutex);
    for (const auto& event : f.harness.context->front().events) {
        if (const auto* generic = dynamic_cast<const kren::event::Event*>(event.get());
            generic && generic->kind == kren::event::Event::userRefreshed && generic->user) {
            ++refreshes;
        }
    }
    // The own record, the first 42 and the refused second 42 make three, so a refused store posts
    // its event too.
    EXPECT_EQ(refreshes, 3);
}

TEST(ClientUsers, FollowListSortsOfferedThenOnlineThenFollowedAndFillsTheCapacity)
{
    Fixture f;
    auto& client = *f.harness.client;
    auto followedOffline = f.user(21);
    auto followedOnline = f.user(22, true);
    auto offered = f.user(23);
    client.setFollowList({ 21, 22 });
    // User 23 is listed because of the offer alone and is not in the follow list.
    f.feed("0 _ex_ offer +23 100");
    const auto list = client.buildFollowUserList();
    // followMax is 5, so the three users are followed by two empty entries, which callers must
    // expect when they walk the list.
    ASSERT_EQ(list->size(), 5u);
    EXPECT_EQ((*list)[0], offered);
    EXPECT_EQ((*list)[1], followedOnline);
    EXPECT_EQ((*list)[2], followedOffline);
    EXPECT_FALSE((*list)[3]);
    EXPECT_FALSE((*list)[4]);
    EXPECT_TRUE(followedOffline->hasStatus(UserInfo::kFollowed));
    EXPECT_TRUE(offered->hasStatus(UserInfo::kOffered));

    // An existing list loses entries no longer listed and keeps its order otherwise.
    client.removeFollow(21);
    // Passing the earlier list in keeps its order. Dropping 21 leaves two users and three empty
    // entries, again 5.
    const auto again = client.buildFollowUserList(list);
    ASSERT_EQ(again->size(), 5u);
    EXPECT_EQ((*again)[0], offered);
    EXPECT_EQ((*again)[1], followedOnline);
    EXPECT_FALSE((*again)[2]);
}

TEST(ClientUsers, AppendFollowKeepsToTheCapacityUnlessTheUserIsOffered)
{
    Fixture f;
    auto& client = *f.harness.client;
    // One place only, so the first follow already fills the capacity.
    f.own->followMax = 1;
    f.user(31);
    f.user(32);
    EXPECT_TRUE(client.appendFollow(31));
    EXPECT_FALSE(client.appendFollow(31));
    // User 32 is turned away because the only place is taken. The offer fed next lets the same
    // call succeed.
    EXPECT_FALSE(client.appendFollow(32));
    f.feed("0 _ex_ offer +32 50");
    EXPECT_TRUE(client.appendFollow(32));
    EXPECT_EQ(client.getFollowAndOfferIds(), (std::vector<uint32_t> { 31, 32 }));
    // Refused attempts send nothing: the four calls above lead to one web request per user.
    const auto calls = f.harness.context->web->taken();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "appendFollow 31"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "appendFollow 32"), 1);
    // Two users are listed against a limit of 8, yet 7 remain, so this is not simply the limit
    // less the listed users. Nor does a followMax of 1 make the list count as full here.
    EXPECT_EQ(client.getFollowRemain(), 7);
    EXPECT_FALSE(client.isFollowFull());
}

TEST(ClientUsers, StatusReplyReportsOnlyTheChanges)
{
    Fixture f;
    auto& client = *f.harness.client;
    auto stays = f.user(21, true);
    auto leaves = f.user(22, true);
    client.setFollowList({ 21, 22 });
    // Without the logged-in flag the query would not go out, and the reply would be ignored.
    client.setFlags(Client::kLoggedIn);
    client.requestOnlineStatus();
    EXPECT_TRUE(client.hasPendingStatusQuery());
    // The reply names those who are online. User 22 was asked about and is not named, so that user
    // goes offline.
    f.feed("0 _ex_ userinfo 21");
    const auto events = f.onlineEvents();
    ASSERT_EQ(events.size(), 1u);
    // User 21 was online already, so being named is no change and stays out of the event.
    EXPECT_TRUE(events[0]->online.empty());
    EXPECT_EQ(events[0]->offline, (std::set<uint32_t> { 22 }));
    EXPECT_TRUE(stays->hasStatus(UserInfo::kOnline));
    EXPECT_FALSE(leaves->hasStatus(UserInfo::kOnline));
    EXPECT_FALSE(client.hasPendingStatusQuery());
    // No query pending: a reply changes nothing.
    f.feed("0 _ex_ userinfo 22");
    EXPECT_FALSE(leaves->hasStatus(UserInfo::kOnline));
    // Still the one event from the first reply, since onlineEvents() counts from the start.
    EXPECT_EQ(f.onlineEvents().size(), 1u);
}

TEST(ClientUsers, StatusQueryNeedsTheSessionAndGoesOutOnce)
{
    Fixture f;
    auto& client = *f.harness.client;
    // Before login the request is dropped and not kept for later: nothing is pending until it is
    // made again.
    client.requestOnlineStatus();
    EXPECT_FALSE(client.hasPendingStatusQuery());
    client.setFlags(Client::kLoggedIn);
    client.requestOnlineStatus();
    EXPECT_TRUE(client.hasPendingStatusQuery());
    // Marking everybody offline also discards the pending query, so a late reply cannot bring old
    // states back.
    client.markAllUsersOffline();
    EXPECT_FALSE(client.hasPendingStatusQuery());
}

TEST(ClientUsers, TableStatusAsksForTheOwnPlayerAndTheSeatsThatAreNoMembers)
{
    Fixture f;
    auto& client = *f.harness.client;
    // Sets the own seat before the player lines fill the table.
    f.feed("0 seat A0");
    for (const char* text : { "0 player A0 me userid=10 type=user", "0 player B0 two userid=20 type=member",
             "0 player C0 three userid=30 type=pro" }) {
        f.feed(text);
    }
    // Both records have the fixture's default type "user", so it is the type in the player lines
    // that tells the member from the pro.
    auto member = f.user(20, true);
    auto pro = f.user(30, true);
    client.setFlags(Client::kLoggedIn);
    client.requestTableUserStatus();
    ASSERT_TRUE(client.hasPendingStatusQuery());
    // The reply names nobody: only the queried pro goes offline, the member was not asked about.
    f.feed("0 _ex_ userinfo");
    EXPECT_FALSE(pro->hasStatus(UserInfo::kOnline));
    EXPECT_TRUE(member->hasStatus(UserInfo::kOnline));
}

TEST(ClientUsers, MarkAllOfflineReportsOnlyThoseThatWereOnline)
{
    Fixture f;
    f.user(21, true);
    f.user(22, false);
    f.harness.client->markAllUsersOffline();
    // The second call finds nobody online and posts no event, which is why one event is expected
    // and not two.
    f.harness.client->markAllUsersOffline();
    const auto events = f.onlineEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->offline, (std::set<uint32_t> { 21 }));
}

TEST(ClientUsers, RefreshByIdLooksUpLocallyOrAsksTheWebService)
{
    Fixture f;
    auto& client = *f.harness.client;
    f.user(21);
    // Clears the calls made while the users were stored.
    f.harness.context->web->taken();
    // User 21 is known, so this is answered locally. The same id with the second field set goes to
    // the web service anyway, as does the unknown 99, which makes two calls.
    client.refreshUserById(21, { 1, 0, 0 });
    client.refreshUserById(21, { 1, 1, 0 });
    client.refreshUserById(99, { 1, 0, 0 });
    EXPECT_EQ(
        f.harness.context->web->taken(), (std::vector<std::string> { "getUserInfo 21", "getUserInfo 99" }));
}

TEST(ClientUsers, AccountKindsOfTheOwnUser)
{
    Fixture f;
    auto& client = *f.harness.client;
    const std::tuple<const char*, bool, bool> cases[] = { { "pro", true, false }, { "guest", true, false },
        { "dev", false, true }, { "qa", false, true }, { "user", false, false } };
    for (const auto& [type, guestOrPro, staff] : cases) {
        f.own->type = type;
        EXPECT_EQ(client.isGuestOrPro(), guestOrPro) << type;
        EXPECT_EQ(client.isStaff(), staff) << type;
    }
    // With player id 0 there is no own user, so the answer is false although the record still says
    // "pro".
    f.harness.context->web->playerId = 0;
    f.own->type = "pro";
    EXPECT_FALSE(client.isGuestOrPro());
}

TEST(ClientUsers, MarkersRaiseWhatIsSentAndStored)
{
    Fixture f;
    auto& client = *f.harness.client;
    // Sets the marker to 100 and the last value to 200. Asking for 150 then gives 200, because a
    // marker is not sent below the last value.
    client.setMarkerRecord(kren::client::WebService::note, 100, 200);
    f.harness.context->web->taken();
    client.setNoteMarker(150);
    EXPECT_EQ(client.getMarker(0).marker, 200);
    EXPECT_EQ(client.getMarker(0).last, 200);
    client.setMarkerRecord(kren::client::WebService::achievement, 100, 50);
    // 300 is above the last value of 50, so it is stored and sent as it is, and the last value
    // stays 50.
    client.setAchievementMarker(300);
    EXPECT_EQ(client.getMarker(6).marker, 300);
    EXPECT_EQ(client.getMarker(6).last, 50);
    // A negative marker is raised to 0 before it is sent.
    client.setPriorNoteMarker(-5);
    EXPECT_EQ(f.harness.context->web->taken(),
        (std::vector<std::string> { "marker 0 200", "marker 6 300", "marker 1 0" }));
    // Nothing was recorded under 7, and reading it gives 0.
    EXPECT_EQ(client.getMarker(7).marker, 0);
}

TEST(ClientUsers, AchievementMarksFollowTheStoredMarker)
{
    Fixture f;
    auto& client = *f.harness.client;
    client.unmarkAchievementsAfterMarker(); // without a store: nothing to do
    const auto store = std::make_shared<kren::client::AchievementStore>();
    f.harness.context->web->achievements = store;
    // Only the id, the active date, the achieved state and the mark matter to these tests, so the
    // other fields get fixed values.
    const auto record = [](int32_t id, int64_t activeDate, bool achieved, bool marked) {
        auto made = std::make_shared<kren::client::AchievementRecord>(
            id, activeDate, 1, "", achieved ? 1 : 0, "", 0, 0, "", 0);
        made->setMarked(marked);
        return made;
    };
    store->getRecords()->insert(record(1, 50, true, false));
    store->getRecords()->insert(record(2, 150, true, true));
    store->getRecords()->insert(record(3, 10, false, true));
    store->getRecords()->insert(record(4, 100, true, true));
    // The marker at 100 divides the records: 50 and 10 lie before it, 150 after it, and record 4
    // exactly on it.
    client.setMarkerRecord(kren::client::WebService::achievement, 100, 0);

    const auto marks = [&] {
        std::vector<bool> out;
        for (const auto& [id, held] : store->getRecords()->snapshot())
            out.push_back(held->isMarked());
        return out;
    };
    // Record 2 loses its mark because 150 is past the marker, and record 3 because it is not
    // achieved. Record 4 at exactly 100 keeps its mark.
    client.unmarkAchievementsAfterMarker();
    EXPECT_EQ(marks(), (std::vector<bool> { false, false, false, true }));
    // Record 1 is achieved and dated 50, so it gains a mark. Record 2 is too late and record 3 not
    // achieved, so both stay unmarked.
    client.markAchievementsUpToMarker();
    EXPECT_EQ(marks(), (std::vector<bool> { true, false, false, true }));
}

// Plays the web view's part for the sign-in page: pages load at the given addresses.
struct PageHelper : kren::platform::WebViewHelper {
    explicit PageHelper(std::shared_ptr<kren::platform::WebView> view)
        : view(std::move(view))
    {
    }
    std::shared_ptr<kren::platform::WebView> getWebView() override { return view; }
    bool runScript(const std::string& script) override
    {
        // The script is only noted down. The test plays its result back itself through
        // onScriptResult.
        scripts.push_back(script);
        return true;
    }
    void close() override { ++closes; }
    void enableCloseButton(bool) override { }
    std::shared_ptr<kren::platform::WebView> view;
    std::vector<std::string> scripts;
    int closes = 0;
};

TEST(ClientUsers, SignInPageHandsOverATokenOnlyFromItsOwnHost)
{
    Fixture f;
    auto& client = *f.harness.client;
    // Must be set before the page is opened, as the request takes its address from here.
    client.addresses().accountPage = "https://account.example/login";
    EXPECT_TRUE(client.openAccountLoginPage());
    client.update();
    std::shared_ptr<kren::event::OpenUrlEvent> open;
    {
        auto& overlay = f.harness.context->front();
        std::lock_guard lock(overlay.mutex);
        for (const auto& event : overlay.events) {
            if (auto typed = std::dynamic_pointer_cast<kren::event::OpenUrlEvent>(event)) {
                open = typed;
            }
        }
    }
    ASSERT_TRUE(open);
    EXPECT_EQ(open->request->url, "https://account.example/login");
    EXPECT_TRUE(open->request->options & kren::platform::WebView::kOptionBareView);
    // Both callbacks are called below, so the test stops here if either is empty.
    ASSERT_TRUE(open->onLoaded && open->onScriptResult);

    auto view = std::make_shared<krentest::FakeWebView>(open->request);
    PageHelper helper(view);
    // The sign-in page itself runs no script. Only the page loaded after it on the same host is
    // asked for the token.
    open->onLoaded(helper, "https://account.example/login");
    EXPECT_TRUE(helper.scripts.empty());
    open->onLoaded(helper, "https://account.example/next");
    ASSERT_EQ(helper.scripts.size(), 1u);
    EXPECT_NE(helper.scripts[0].find("token_login"), std::string::npos);

    const auto tokens = [&] { return f.harness.context->front().count<kren::event::VoskIdLoginEvent>(); };
    // The check on a script result goes by the address the view reports, so the tests change that
    // address and not an argument.
    view->setLoadedUrl("https://account.example/next");
    // An empty result means the page has no token yet: no event is sent and the view stays open.
    open->onScriptResult(helper, "");
    EXPECT_EQ(tokens(), 0);
    // The sign-in host's name appears in three of these without being the host: before the @ it is
    // user information, in the longer name only a beginning, and in the file address part of the
    // path.
    for (const char* foreign : { "https://evil.example/next", "https://account.example@evil.example/",
             "http://account.example.evil/x", "file:///account.example" }) {
        view->setLoadedUrl(foreign);
        open->onScriptResult(helper, "T-1");
        EXPECT_EQ(tokens(), 0) << foreign;
    }
    EXPECT_EQ(helper.closes, 0);
    // Host names compare without regard to case, and path and query do not matter, so this token
    // is accepted, sent once, and the view closed.
    view->setLoadedUrl("https://ACCOUNT.example/done?x=1");
    open->onScriptResult(helper, "T-1");
    EXPECT_EQ(tokens(), 1);
    EXPECT_EQ(helper.closes, 1);
}

TEST(ClientUsers, OwnNameReachesTheGreetingOnTheFrameThread)
{
    Fixture f;
    // A record for id 10 is already stored, yet the name of this newer one is what the greeting
    // takes over.
    auto renamed = std::make_shared<UserInfo>(10);
    renamed->name = "Hana";
    // Stored on the worker in the program: the template changes only with the next frame.
    f.harness.client->storeUserInfoEntry(renamed, { 1, 0, 0 });
    EXPECT_EQ(f.harness.client->helloCommand().get("name"), "プレイヤー");
    f.harness.client->update();
    EXPECT_EQ(f.harness.client->helloCommand().get("name"), "Hana");
}

TEST(ClientUsers, AccountCallsReachTheWebService)
{
    Fixture f;
    auto& client = *f.harness.client;
    auto& option = f.harness.context->getOption();
    // The migration code request takes the access id and security code from the stored options,
    // which is why the call below reads "5 S-5".
    option.accessId = 5;
    option.securityCode.set("S-5");
    f.harness.context->web->taken();
    EXPECT_EQ(client.requestMigrationCode(), (std::pair<std::string, int64_t> { "M-1", 99 }));
    EXPECT_TRUE(client.useMigrationCode("M-2"));
    kren::client::LoginParam param;
    param.token = "T";
    param.purchaseUserId = "P";
    client.login(param);
    client.updatePurchaseUserId(param);
    client.requestWebImage("k", "https://x.example/a.png");
    EXPECT_EQ(f.harness.context->web->taken(),
        (std::vector<std::string> { "getMigrationCode 5 S-5", "useMigrationCode M-2", "login T",
            "updatePurchaseUserId P", "webImage k https://x.example/a.png" }));
    // The fixture stored an own user, but after these account calls the client no longer has one.
    EXPECT_FALSE(client.getOwnUser());
}

TEST(ClientUsers, ProfileImageIsTheSessionsOwn)
{
    Fixture f;
    EXPECT_FALSE(f.harness.client->hasProfileImage());
    // The client holds no image of its own: it asks the web session when called and returns the
    // same pointer.
    f.harness.context->web->image = std::make_shared<kren::render::Image>(cv::Mat(2, 2, CV_8UC3));
    EXPECT_TRUE(f.harness.client->hasProfileImage());
    EXPECT_EQ(f.harness.client->getProfileImage(), f.harness.context->web->image);
}

TEST(ClientUsers, IconsAreAskedForOncePerKey)
{
    Fixture f;
    auto a = f.user(21);
    a->icon = "icon-a";
    auto b = f.user(22);
    // Two users share one key and user 23 has none, so a single request goes out.
    b->icon = "icon-a";
    f.user(23);
    f.harness.context->web->taken();
    EXPECT_TRUE(f.harness.client->requestIcons());
    EXPECT_EQ(f.harness.context->web->taken(), (std::vector<std::string> { "getIcon icon-a" }));
    // Asked for once per run: neither a second call nor the arrived icon asks again.
    EXPECT_FALSE(f.harness.client->requestIcons());
    // The icon arrives without data here, and even that does not cause a second request for its
    // key.
    f.harness.client->getIconStore().storeIcon("icon-a", nullptr);
    auto c = f.user(24);
    c->icon = "icon-c";
    // The result tells whether something new was asked for: true for icon-c, while icon-a is not
    // repeated.
    EXPECT_TRUE(f.harness.client->requestIcons());
    EXPECT_EQ(f.harness.context->web->taken(), (std::vector<std::string> { "getIcon icon-c" }));
}

TEST(ClientUsers, WebCallsReachTheWebService)
{
    Fixture f;
    auto& client = *f.harness.client;
    f.harness.context->web->taken();
    const kren::client::ShopItem item(0, 1003, "stones", 0, 100, 0, 0, 0);
    kren::client::LoginParam link;
    link.token = "L";
    link.force = true;
    client.loadUserInfo();
    client.loadUserInfo(1);
    client.loadAchievementMaster();
    client.loadPlayerLevelMasters();
    client.requestAchievements(7);
    // Without an argument the own player's id is used, which gives "getAchievement 10".
    client.requestAchievements();
    client.requestRanking(3, 5);
    client.requestRanking(-1, 0); // no such ranking: nothing goes out
    client.requestFollow();
    client.requestNotes();
    client.requestPriorNotes();
    client.requestAlbum();
    client.requestAlbumImage(7, 2);
    client.requestAlbumThumbnail(7, 3);
    client.requestShopList();
    // Name and comment go through the same web call, with the field that is not being edited left
    // empty.
    client.editUserName("Hana");
    client.editUserComment("hi");
    client.setProfileImage({ 1, 2, 3 });
    client.requestSetProfileImage();
    EXPECT_TRUE(client.orderShopItem(item));
    // The plain and the checked purchase make the same call and differ only in the final 0 or 1.
    EXPECT_TRUE(client.purchaseShopItem(item));
    EXPECT_TRUE(client.purchaseShopItemChecked(item));
    EXPECT_TRUE(client.checkShopOrder("pay"));
    client.linkVoskId(link);
    // One request leads to two calls, for the user's record and for the profile image.
    client.requestUserInfo(9);
    // The whole list is compared, so the order of the calls counts as well, and the ranking
    // request with -1 must leave no trace between its neighbours.
    EXPECT_EQ(f.harness.context->web->taken(),
        (std::vector<std::string> { "loadUserInfo 0", "loadUserInfo 1", "loadAchievement",
            "loadPlayerLevelMasters", "getAchievement 7", "getAchievement 10", "getRanking 3 5", "getFollow",
            "getNote", "getPriorNote", "getAlbum", "albumImage 7 2", "albumImage 7 3 thumb", "getShopList",
            "editUserInfo [Hana] []", "editUserInfo [] [hi]", "setProfileImage 3", "clearProfileImage",
            "orderShopItem 1003", "purchaseShopItem 1003 0", "purchaseShopItem 1003 1", "checkShopOrder pay",
            "linkVoskId L force", "getUserInfo 9", "getProfileImage 9" }));
}

TEST(ClientUsers, RecordsOfTheRepliesLiveInTheClient)
{
    Fixture f;
    auto& client = *f.harness.client;
    // A value above 32 bits checks that markers are held in 64 bits. Unlike the prior note marker,
    // a negative value is stored here unchanged.
    client.setMarkerRecord(1, int64_t { 1 } << 40, -3);
    EXPECT_EQ(client.getMarkerRecord(1), std::make_pair(int64_t { 1 } << 40, int64_t { -3 }));
    EXPECT_EQ(client.getMarkerRecord(9), std::make_pair(int64_t { 0 }, int64_t { 0 }));
    EXPECT_EQ(client.getTournament(), nullptr);
    auto cup = std::make_shared<kren::client::Tournament>(
        kren::client::Tournament::Fields { 1, "Cup", "", "", 5 });
    client.setTournament(cup);
    EXPECT_EQ(client.getTournament(), cup);

    // The ranking store asks the web service for what it does not hold, and its users are watched.
    f.harness.context->web->taken();
    client.getRankingStore().request(2, 0);
    EXPECT_EQ(f.harness.context->web->taken(), (std::vector<std::string> { "getRanking 2 0" }));
    // The places start empty and only the first gets a user, so collecting the watched ids has to
    // cope with empty places.
    kren::client::Ranking::Users users {};
    users[0] = f.user(77);
    client.getRankingStore().store(std::make_shared<kren::client::Ranking>(2, 0, users));
    EXPECT_TRUE(client.hasRanking(2, 0));
    std::set<uint32_t> watched;
    client.collectWatchedUserIds(watched);
    EXPECT_EQ(watched.count(77), 1u);

    // Icons stored by the worker reach the bound objects with the frame's update.
    client.findUserInfo(77)->icon = "i77";
    auto icon = std::make_shared<kren::text::TextMeshObject>(nullptr, nullptr);
    client.getIconStore().bindUser(77, icon);
    EXPECT_EQ(icon->boundIconKey(), "i77");
    // Storing only leaves the data for the next frame: the bound object has none until update()
    // hands it over, which keeps the worker from changing display objects.
    client.getIconStore().storeIcon(
        "i77", std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t> { 1 }));
    EXPECT_FALSE(icon->hasImageData());
    client.update();
    EXPECT_TRUE(icon->hasImageData());
}

} // namespace
