// The API methods and the user, follow, ranking, icon and note replies against the scripted HTTPS peer:
// the request each operation sends, and the replies read into the records and events of the web-service
// client's owner, with the malformed replies that must change nothing and post one error.

#include "WebClientFixture.h"

#include "kren/client/records/IconStore.h"
#include "kren/client/records/Note.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/RankingStore.h"
#include "kren/client/records/Tournament.h"
#include "kren/event/EndRixJobEvent.h"
#include "kren/event/Event.h"
#include "kren/event/LoadAchievementMasterEvent.h"
#include "kren/event/LoadPlayerLevelMasterEvent.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/NewUserEvent.h"
#include "kren/event/ProfileImageEvent.h"
#include "kren/event/RankingEvent.h"
#include "kren/server/Curl.h"

#include <gtest/gtest.h>

#include <functional>

using kren::client::LoginParam;
using kren::client::Ranking;
using kren::client::RixClient;
using kren::client::RixJob;
using kren::client::UserInfo;
using kren::event::EndRixJobEvent;
using kren::event::ErrorEvent;
using nlohmann::json;
using qvtest::WebPeer;

namespace {

// Fixture for tests that drive the real client against the scripted peer. Replies are used up in
// order, so a test lists them in the order its requests go out. Work is done on the client's
// worker thread, and a test may look at the records or events only once runJobs has seen the job
// end.
class UserReplies : public krentest::WebClientTest {
protected:
    // The login reply comes first; `replies` answer the requests after it, numbered on from 8.
    void start(const std::vector<json>& replies)
    {
        // The sign-in runs through the same client and owner, so its events are dropped here.
        // Tests compare absolute event counts, such as zero ErrorEvents or exactly one
        // LoadUserInfoEvent, and these would be off if events of the login stayed in the list.
        startSignedInWithBodies(replies);
        owner.clearEvents();
    }

    // Runs `queue` (which queues jobs) and waits until the worker has ended `jobs` more of them.
    bool runJobs(const std::function<void()>& queue, size_t jobs = 1)
    {
        // The count is taken before anything is queued. The worker can end a job before `queue`
        // even returns, and a count taken afterwards would include that job and make the wait
        // expect one more than will come.
        const size_t ended = owner.count<EndRixJobEvent>();
        queue();
        return owner.waitForCount<EndRixJobEvent>(ended + jobs);
    }
    // Queues a bare request by method name, without the client operation and its side effects such
    // as the pending mark of getUserInfo. The body can stay empty because the peer answers from
    // its script: getRanking sent without an area still gets the scripted area 2.
    bool callApi(const std::string& method, json body = json::object())
    {
        // The lambda captures by reference and moves `body` out, so it may run only once and must
        // run before callApi returns. runJobs does both: it calls it once, directly, before
        // waiting.
        return runJobs([&] {
            auto request = client->buildRequest(client->getBaseAddress() + "/main/app", method);
            request->request()["body"] = std::move(body);
            client->queueCurlJob(request);
        });
    }
    // Method and body of request `index` (0 is the login).
    std::pair<std::string, json> sent(size_t index) const
    {
        // A request that was never sent gives a null envelope. It is turned into an empty method
        // and a null body, so the comparison in the test fails with a readable difference instead
        // of indexing into null.
        const json whole = sentEnvelope(index);
        if (whole.is_null())
            return { "", nullptr };
        return { whole["header"].value("method", ""), whole["body"] };
    }
    // Puts a record straight into the owner's map, replacing one with the same id. This bypasses
    // the owner's storing, so `owner.stored` stays empty and later entries there come from the
    // client alone. The lock is needed because the worker thread uses the same map.
    std::shared_ptr<UserInfo> known(uint32_t id, std::string name = {})
    {
        auto user = std::make_shared<UserInfo>(id);
        user->name = std::move(name);
        std::lock_guard lock(owner.mutex);
        owner.users[id] = user;
        return user;
    }
};

} // namespace

// Runs the operations one after another and compares what the peer received with the table. The
// order of the table is free, but an operation that sends more or less than one request would
// shift the index of those after it.
TEST_F(UserReplies, EachOperationSendsItsMethodAndBody)
{
    struct Case {
        std::function<void(RixClient&)> operation;
        const char* method;
        json body;
    };
    // Player ids travel as decimal text, and getUserInfo and getProfileImage wrap theirs in an
    // array. The id 4294967295 shows that the full unsigned 32-bit range is written without
    // turning negative. Optional parts are left out instead of sent empty: editUserInfo("", "hi")
    // has no name key.
    const Case cases[] = {
        { [](RixClient& c) { c.appendFollow(5); }, "appendFollow", { { "pid", "5" } } },
        { [](RixClient& c) { c.removeFollow(4294967295u); }, "removeFollow", { { "pid", "4294967295" } } },
        { [](RixClient& c) { c.getAchievement(5); }, "getAchievement", { { "pid", "5" } } },
        { [](RixClient& c) { c.getUserInfo(5); }, "getUserInfo", { { "pid", json::array({ "5" }) } } },
        { [](RixClient& c) { c.requestProfileImage(5); }, "getProfileImage",
            { { "pid", json::array({ "5" }) } } },
        { [](RixClient& c) { c.checkShopOrder("pay-1"); }, "checkShopOrder", { { "payment_id", "pay-1" } } },
        { [](RixClient& c) { c.editUserInfo("", "hi"); }, "editUserInfo", { { "comment", "hi" } } },
        { [](RixClient& c) { c.editUserInfo("Hana", ""); }, "editUserInfo", { { "name", "Hana" } } },
        { [](RixClient& c) { c.editUserInfo("", ""); }, "editUserInfo", json::object() },
        { [](RixClient& c) { c.getRanking(3, 5); }, "getRanking", { { "area", 3 }, { "type", 5 } } },
        { [](RixClient& c) {
             // The names are given out of alphabetical order to show that the array keeps the
             // caller's order.
             c.getIcon({ "b", "a" });
         },
            "getIcon", { { "name", json::array({ "b", "a" }) } } },
        { [](RixClient& c) {
             LoginParam param;
             param.token = "t";
             param.force = true;
             c.linkVoskid(param);
         },
            "linkVoskid", { { "force", 1 }, { "token", "t" } } },
        { [](RixClient& c) {
             // `force` is not set here, and the key is then missing from the body; it is not sent
             // as 0. The case above shows that true is sent as the number 1.
             LoginParam param;
             param.token = "t";
             c.linkVoskid(param);
         },
            "linkVoskid", { { "token", "t" } } },
        { [](RixClient& c) { c.orderShopItem(1001); }, "orderShopItem", { { "sku_id", 1001 } } },
        { [](RixClient& c) { c.purchaseHCShop(2001, 0); }, "purchaseHCShop",
            { { "check", 0 }, { "sku_id", 2001 } } },
        { [](RixClient& c) { c.purchaseHCShop(2001, 1); }, "purchaseHCShop",
            { { "check", 1 }, { "sku_id", 2001 } } },
        { [](RixClient& c) { c.setShopMarker(int64_t { 1 } << 40); }, "setShopMarker",
            { { "marker", int64_t { 1099511627776 } } } },
        { [](RixClient& c) { c.setNoteMarker(-5); }, "setNoteMarker", { { "marker", -5 } } },
        { [](RixClient& c) { c.setPriorNoteMarker(1); }, "setPriorNoteMarker", { { "marker", 1 } } },
        { [](RixClient& c) { c.setInfoMarker(2); }, "setInfoMarker", { { "marker", 2 } } },
        { [](RixClient& c) { c.setAlbumMarker(3); }, "setAlbumMarker", { { "marker", 3 } } },
        { [](RixClient& c) { c.setAchievementMarker(6); }, "setAchievementMarker", { { "marker", 6 } } },
        { [](RixClient& c) {
             // The picture travels as base64: the bytes 1, 2, 3 are the bits 000000 010000 001000
             // 000011, which are the letters A, Q, I, D. clearProfileImage uses the same method,
             // and the missing image key is what marks the reset.
             c.setProfileImage({ 1, 2, 3 });
         },
            "setProfileImage", { { "image", "AQID" } } },
        { [](RixClient& c) { c.clearProfileImage(); }, "setProfileImage", json::object() },
        { [](RixClient& c) { c.getAlbum(); }, "getAlbum", json::object() },
        { [](RixClient& c) { c.getFollow(); }, "getFollow", json::object() },
        { [](RixClient& c) { c.getNote(); }, "getNote", json::object() },
        { [](RixClient& c) { c.getPriorNote(); }, "getPriorNote", json::object() },
        { [](RixClient& c) { c.getShopList(); }, "getShopList", json::object() },
        { [](RixClient& c) { c.loadAchievement(); }, "loadAchievement", json::object() },
        { [](RixClient& c) { c.loadPlayerLevelMasters(); }, "loadPlayerLevelMasters", json::object() },
    };
    // Every reply is an empty accepted one: the requests are what this test reads.
    start(std::vector<json>(std::size(cases), json::object()));
    // One job at a time, so that case i is request i + 1, after the login. An empty body is a
    // malformed reply for some of these methods, getUserInfo for one, but the job still ends, and
    // that is what runJobs waits for.
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(runJobs([&] { cases[i].operation(*client); })) << i;
        const auto [method, body] = sent(i + 1);
        EXPECT_EQ(method, cases[i].method) << i;
        EXPECT_EQ(body, cases[i].body) << i;
    }
    // The exact total shows that no operation sent a second request that the indexed checks would
    // have missed.
    EXPECT_EQ(peer->requests().size(), std::size(cases) + 1);
}

// The client remembers which ids it has asked for and drops repeated calls. Two things end the
// wait for an id, and both are tried: a reply that lists the id, and clearSession. A reply that
// merely arrives is not enough.
TEST_F(UserReplies, GetUserInfoGoesOutOncePerIdUntilItsReplyOrTheSessionClearing)
{
    const json listed = { { "list", json::array({ { { "pid", "5" }, { "name", "five" } } }) } };
    start({ json::object(), listed, json::object() });
    // The first reply lists nobody: 5 stays pending.
    ASSERT_TRUE(runJobs([&] {
        client->getUserInfo(5);
        client->getUserInfo(5);
    }));
    // Two calls were made but only one request followed the login. Waiting for a single job is
    // therefore right; a wait for two would never be satisfied.
    EXPECT_EQ(peer->requests().size(), 2u);
    EXPECT_TRUE(client->isUserInfoPending(5));
    // Still pending, so this call must return without queuing. The total of three requests further
    // down confirms it: login, the first request and the one after the clearing.
    client->getUserInfo(5);
    EXPECT_EQ(client->queuedJobCount(), 0u);

    client->clearSession();
    EXPECT_FALSE(client->isUserInfoPending(5));
    ASSERT_TRUE(runJobs([&] { client->getUserInfo(5); }));
    EXPECT_EQ(peer->requests().size(), 3u);
    // The reply that lists the id ends its wait.
    EXPECT_FALSE(client->isUserInfoPending(5));
    ASSERT_TRUE(runJobs([&] { client->getUserInfo(5); }));
    EXPECT_EQ(peer->requests().size(), 4u);
}

// The scripted reply is empty, so the new comment can only come from the arguments of the call. An
// empty argument means that the field is left alone: the name stays "old" while the comment
// changes from "was" to "hi".
TEST_F(UserReplies, EditUserInfoWritesTheOwnRecordAtOnce)
{
    start({ json::object() });
    auto own = known(kOwnId, "old");
    own->comment = "was";
    owner.own = own;
    ASSERT_TRUE(runJobs([&] { client->editUserInfo("", "hi"); }));
    EXPECT_EQ(own->getName(), "old");
    EXPECT_EQ(own->getComment(), "hi");
    // Must stop the test here when nothing was stored, as back() on an empty container is
    // undefined.
    ASSERT_FALSE(owner.stored.empty());
    EXPECT_EQ(owner.stored.back(), std::make_pair(kOwnId, kren::client::UserInfoAttr { 1, 0, 0 }));
}

// Covers the user object from nearly empty to full in one reply. Its four entries are a lone pid,
// an entry without a pid, a complete record and one with only a rating. None of them may count as
// an error, so this test also marks how lenient the reader has to stay.
TEST_F(UserReplies, GetUserInfoFillsTheRecordsFromTheirUserObjects)
{
    // Numbers are accepted in more than one form here: pid as text or number, level as "12" and
    // max_level as 20. The money has thirty digits, more than a 64-bit integer can hold. The area
    // 30 entry lacks the usual fields and must be skipped without an error.
    const json list = json::array({
        { { "pid", "5" } },
        { { "name", "nobody" } },
        { { "pid", 6 }, { "type", "pro" }, { "name", "六" }, { "comment", "c" }, { "icon", "i6" },
            { "level", "12" }, { "max_level", 20 }, { "lv_progress", 7 },
            { "money", "123456789012345678901234567890" }, { "free_stone", 3 }, { "paid_stone", 4 },
            { "follow_max", uint64_t { 4294967297 } }, { "follow_limit", "30" }, { "offer_stone", 2 },
            { "rating", 1523.5 },
            { "record",
                { { "count",
                      json::array(
                          { { { "count", 4 }, { "battle", 10 }, { "income", "100" }, { "point", "-5" },
                                { "result_1", 1 }, { "result_2", 2.9 }, { "result_4", 4 } },
                              { { "count", 3 }, { "battle", 5 }, { "income", "50" }, { "point", "7" },
                                  { "result_1", 5 } } }) },
                    { "area",
                        json::array({ { { "area", 2 }, { "rating", 1600 }, { "battle", 3 }, { "income", "9" },
                                          { "point", "8" }, { "result_3", 3 } },
                            { { "area", 30 }, { "broken", true } } }) } } },
            { "ranking", json::array({ { { "area", 2 }, { "balance", "777" }, { "hiscore", "88" } } }) } },
        { { "pid", "7" }, { "rating", 1523.49 } },
    });
    start({ { { "list", list } } });
    // Gives the level progress a value beforehand, so that a missing lv_progress can be told apart
    // from one read as 0. The name and level, in contrast, fall back to empty and 0 when missing.
    known(5)->setLevelProgress(9);
    ASSERT_TRUE(callApi("getUserInfo"));
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);

    const auto five = owner.user(5);
    EXPECT_EQ(five->getName(), "");
    EXPECT_EQ(five->getLevel(), 0);
    EXPECT_EQ(five->getMaxLevel(), 0);
    EXPECT_EQ(five->getLevelProgress(), 9); // no lv_progress: unchanged
    EXPECT_EQ(five->getMoney(), tov::Bignum());
    EXPECT_TRUE(five->hasStatus(UserInfo::kListed));
    // An entry without a pid is not refused; it is filed under id 0.
    EXPECT_EQ(owner.user(0)->getName(), "nobody");

    const auto six = owner.user(6);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->getType(), "pro");
    EXPECT_EQ(six->getName(), "六");
    EXPECT_EQ(six->getIcon(), "i6");
    EXPECT_EQ(six->getLevel(), 12);
    EXPECT_EQ(six->getMaxLevel(), 20);
    EXPECT_EQ(six->getLevelProgress(), 7);
    EXPECT_EQ(six->getMoney(), tov::Bignum("123456789012345678901234567890"));
    // The free and paid stones are added: 3 + 4 = 7.
    EXPECT_EQ(six->getStones(), 7);
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits leaves 1.
    EXPECT_EQ(six->followMax.load(), 1); // the low 32 bits
    EXPECT_EQ(six->followLimit.load(), 30);
    EXPECT_EQ(six->offerStone.load(), 2);
    {
        // The fields below are read directly and not through getters, so the test has to hold the
        // record's own lock while it reads them.
        std::lock_guard lock(*six);
        EXPECT_EQ(six->modes[0].battle, 10);
        // The entry with count 4 goes to modes[0] and the one with count 3 to modes[1]. Results
        // come from result_1 to result_4: 2.9 is cut to 2, and the missing result_3 counts as 0.
        EXPECT_EQ(six->modes[0].results, (std::array<int32_t, 4> { 1, 2, 0, 4 }));
        EXPECT_EQ(six->modes[1].battle, 5);
        // The reply carries no totals; they are the sums over the two modes: battles 10 + 5 = 15,
        // income 100 + 50 = 150, points -5 + 7 = 2, first results 1 + 5 = 6. Only the rating is
        // taken from the user object itself.
        EXPECT_EQ(six->total.battle, 15);
        EXPECT_EQ(six->total.income, tov::Bignum(150));
        EXPECT_EQ(six->total.point, tov::Bignum(2));
        EXPECT_EQ(six->total.results, (std::array<int32_t, 4> { 6, 2, 0, 4 }));
        EXPECT_DOUBLE_EQ(six->total.rating, 1523.5);
        EXPECT_DOUBLE_EQ(six->areas[2].rating, 1600.0);
        EXPECT_EQ(six->areas[2].results, (std::array<int32_t, 4> { 0, 0, 3, 0 }));
    }
    // Values 0 and 1 of an area are the balance and hiscore of the ranking entry. Value 5 is the
    // user's overall rating rounded to a whole number, 1523.5 to 1524, and not the area's own
    // rating of 1600. The rating proper keeps its fraction, as user 7 shows with 1523.49.
    EXPECT_EQ(six->getAreaValue(2, 0), tov::Bignum(777));
    EXPECT_EQ(six->getAreaValue(2, 1), tov::Bignum(88));
    EXPECT_EQ(six->getAreaValue(2, 5), tov::Bignum(1524));
    EXPECT_DOUBLE_EQ(owner.user(7)->getRating(), 1523.49);

    // Each record is stored with the list's attribute and its icon key goes to the icon store.
    ASSERT_EQ(owner.stored.size(), 4u);
    // Records are stored in the order of the list, so index 2 is user 6. That entry is also the
    // only one with an icon, hence the single icon request.
    EXPECT_EQ(owner.stored[2], std::make_pair(6u, kren::client::UserInfoAttr { 1, 0, 1 }));
    EXPECT_EQ(owner.iconRequests.load(), 1);
}

// A stored ranking is only good while the values of its players still fall in order. Player 8
// holds first place with 100 and player 9 comes second with 0. At 50 the order holds; at 500
// player 9 would have to be first, so the ranking is dropped while the new value is kept.
TEST_F(UserReplies, ARankingValueThatChangesDropsARankingNoLongerInOrder)
{
    const auto listed = [](const char* balance) {
        return json { { "list",
            json::array({ { { "pid", "9" },
                { "ranking",
                    json::array({ { { "area", 1 }, { "balance", balance }, { "hiscore", "0" } } }) } } }) } };
    };
    start({ listed("50"), listed("50"), listed("500") });
    auto top = known(8);
    top->setAreaValue(1, 0, tov::Bignum(100));
    auto nine = known(9);
    Ranking::Users users {};
    users[0] = top;
    users[1] = nine;
    owner.rankings.store(std::make_shared<Ranking>(1, 0, users));
    ASSERT_TRUE(callApi("getUserInfo")); // 0 -> 50: still in order
    EXPECT_TRUE(owner.rankings.has(1, 0));
    ASSERT_TRUE(callApi("getUserInfo")); // the same value: nothing to check
    EXPECT_TRUE(owner.rankings.has(1, 0));
    ASSERT_TRUE(callApi("getUserInfo")); // 500 beats the first place
    EXPECT_FALSE(owner.rankings.has(1, 0));
    EXPECT_EQ(nine->getAreaValue(1, 0), tov::Bignum(500));
}

// The first load sends two requests within a single job: loadUserInfo, then the picture request
// for the pid it returned. The load's reply is read only after the picture succeeds, so a failure
// there leaves no own user and no event. That is why one ended job goes with three requests, login
// included.
TEST_F(UserReplies, AFirstLoadWhosePictureRequestFailsLeavesItsReplyUnread)
{
    start({ { { "pid", "123" }, { "name", "me" } }, json::object() });
    ASSERT_TRUE(runJobs([&] { client->loadUserInfo(0); }));
    ASSERT_EQ(peer->requests().size(), 3u);
    EXPECT_EQ(sent(1).first, "loadUserInfo");
    EXPECT_EQ(
        sent(2), std::make_pair(std::string("getProfileImage"), json { { "pid", json::array({ "123" }) } }));
    // The picture reply holds no list: one error, and the loadUserInfo reply is not handled.
    EXPECT_EQ(owner.count<ErrorEvent>(), 1u);
    EXPECT_TRUE(owner.all<kren::event::LoadUserInfoEvent>().empty());
    EXPECT_EQ(owner.getOwnUser(), nullptr);
}

// The load must be marked as over on the failure path too, or isLoadingUserInfo would stay true
// with nothing left to end it. The seconds since the last load read 0 after this failure.
TEST_F(UserReplies, AFailedLoadIsNoLongerOutstanding)
{
    // The picture request of the first load fails, so the load's reply is never read.
    start({ { { "pid", "123" }, { "name", "me" } }, json::object() });
    ASSERT_TRUE(runJobs([&] { client->loadUserInfo(0); }));
    ASSERT_EQ(owner.count<ErrorEvent>(), 1u);
    EXPECT_FALSE(client->isLoadingUserInfo());
    EXPECT_EQ(client->secondsSinceUserInfo(), 0);
}

// Four loads on one session, each reply differing from the previous one in a few fields. The
// replies follow this order: first load, its picture request, achievements, second load, third
// load, fourth load, achievements. An additional request anywhere would hand the later loads the
// wrong reply.
TEST_F(UserReplies, LoadUserInfoAppliesMarkersTournamentAndRankingKey)
{
    const json body = {
        { "pid", "123" },
        { "name", "me" },
        { "icon", "mine" },
        { "area", { { "area", 4 }, { "status", 1 }, { "comment", "open" } } },
        { "ranking_key", "K1" },
        { "login_bonus", 0 },
        { "notebook", { { "marker", int64_t { 5000000000 } }, { "last", -2 } } },
        { "priornote", { { "marker", 10 }, { "last", 11 } } },
        { "achievement", { { "marker", 1.9 }, { "last", true } } },
        { "tournament",
            { { "status", 2 }, { "name", "Cup" }, { "url", "https://t" }, { "banner", "b" },
                { "limit", 99 } } },
    };
    // In the first body the prior note's last (11) is past its marker (10), which makes it new.
    // Here both are 11, so nothing is new and no achievements may be requested.
    json second = body;
    second["tournament"]["status"] = 3;
    second["priornote"] = { { "marker", 11 }, { "last", 11 } };
    // Leaves out the tournament, which must clear the held one, and turns the login bonus on,
    // which asks for achievements only when the load is made with caller 0.
    json third = second;
    third.erase("tournament");
    third["login_bonus"] = 1;
    const json achievements = { { "pid", "123" }, { "achievements", json::array() } };
    // The first load's picture request gets a list without pictures.
    start({ body, { { "list", json::array() } }, achievements, second, third, third, achievements });
    // Stored under no ranking key, so the arrival of "K1" has something to clear.
    owner.rankings.store(std::make_shared<Ranking>(0, 0));

    // First load: a new ranking key clears the store; the new prior note asks for achievements.
    ASSERT_TRUE(runJobs([&] { client->loadUserInfo(0); }, 2));
    // Two jobs were waited for above: the load itself and the getAchievement it queued. The
    // picture request is part of the load's job and does not count as one.
    auto loads = owner.all<kren::event::LoadUserInfoEvent>();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]->flags, 3);
    EXPECT_FALSE(owner.rankings.has(0, 0));
    EXPECT_EQ(sent(3), std::make_pair(std::string("getAchievement"), json { { "pid", "123" } }));
    // The notebook marker is larger than 32 bits and its last is negative, and both must survive.
    // In record 6, the achievement, 1.9 is cut to 1 and true is read as 1. Record 4 has no entry
    // in the body and stays at zero.
    EXPECT_EQ(owner.getMarkerRecord(0), std::make_pair(int64_t { 5000000000 }, int64_t { -2 }));
    EXPECT_EQ(owner.getMarkerRecord(6), std::make_pair(int64_t { 1 }, int64_t { 1 }));
    EXPECT_EQ(owner.getMarkerRecord(4), std::make_pair(int64_t { 0 }, int64_t { 0 }));
    const auto notice = client->getAreaNotice();
    EXPECT_EQ(std::make_tuple(notice.area, notice.open, notice.comment),
        std::make_tuple(4, true, std::string("open")));
    const auto cup = owner.getTournament();
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(cup->get().limit, 99);
    const auto own = owner.getOwnUser();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getName(), "me");
    EXPECT_EQ(owner.stored.back(), std::make_pair(kOwnId, kren::client::UserInfoAttr { 1, 0, 0 }));

    // Second load: the key equals the store's (a ranking reply set it); the held tournament is updated in
    // place; no prior note is new and there is no bonus.
    owner.rankings.setRankingKey(0, "K1");
    ASSERT_TRUE(runJobs([&] { client->loadUserInfo(0); }));
    loads = owner.all<kren::event::LoadUserInfoEvent>();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1]->flags, 0);
    // The same object must still be held, so that whoever kept a pointer from the first load sees
    // the new status. `cup` is such a pointer, and the count of tournaments set stays at 1.
    EXPECT_EQ(owner.getTournament(), cup);
    EXPECT_EQ(cup->get().status, 3);
    EXPECT_EQ(owner.tournamentsSet, 1);
    // Login, three requests for the first load and one for this load. The picture is not requested
    // again after a load has succeeded.
    EXPECT_EQ(peer->requests().size(), 5u);

    // Third load from the login chain: no achievements asked for despite the bonus; no tournament.
    ASSERT_TRUE(runJobs([&] { client->loadUserInfo(1); }));
    EXPECT_EQ(peer->requests().size(), 6u);
    EXPECT_EQ(owner.getTournament(), nullptr);
    // With the bonus and caller 0 it is asked for.
    ASSERT_TRUE(runJobs([&] { client->loadUserInfo(0); }, 2));
    EXPECT_EQ(sent(7).first, "getAchievement");
    EXPECT_EQ(peer->requests().size(), 8u);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

// Each reply replaces the whole follow list, and NewUserEvent names only ids the owner had no
// record of. Player 9 is known beforehand, so the first reply announces 7 alone, though the record
// of 9 is still updated from "old nine" to "nine".
TEST_F(UserReplies, FollowRepliesReplaceTheFollowListAndAnnounceNewPlayers)
{
    const json follow = { { "follow",
        json::array({ { { "pid", "7" }, { "name", "seven" }, { "icon", "i7" }, { "level", 3 } },
            { { "pid", "9" }, { "name", "nine" } } }) } };
    start({ follow, follow, { { "follow", json::array() } } });
    known(9, "old nine");
    ASSERT_TRUE(callApi("getFollow"));
    EXPECT_EQ(owner.follows, (std::vector<uint32_t> { 7, 9 }));
    auto fresh = owner.all<kren::event::NewUserEvent>();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0]->ids, (std::set<uint32_t> { 7 }));
    EXPECT_EQ(owner.user(9)->getName(), "nine");
    EXPECT_EQ(owner.user(7)->getLevel(), 3);
    EXPECT_EQ(owner.iconRequests.load(), 1);

    ASSERT_TRUE(callApi("getFollow")); // everyone known now
    EXPECT_EQ(owner.count<kren::event::NewUserEvent>(), 1u);
    ASSERT_TRUE(callApi("getFollow"));
    EXPECT_TRUE(owner.follows.empty());
    // The empty reply counts as well: it sets an empty list and is not ignored.
    EXPECT_EQ(owner.followLists, 3);
    EXPECT_EQ(owner.count<kren::event::NewUserEvent>(), 1u);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

// Five replies, read in turn, cover rounding, the ranking key, an area out of range, more entries
// than places and an unknown type. None of them may post an error; what does not fit is left out.
TEST_F(UserReplies, RankingRepliesFillTheRankingAndTheAreaValues)
{
    // Ids 100 to 111 with points 1000 down to 989, two entries more than a ranking has places.
    json longList = json::array();
    for (int i = 0; i < 12; ++i)
        longList.push_back({ { "pid", std::to_string(100 + i) }, { "point", 1000 - i } });
    start({
        { { "area", 2 }, { "type", 5 }, { "ranking_key", "R" },
            { "list",
                json::array(
                    { { { "pid", "7" }, { "point", "1523.5" } }, { { "pid", "8" }, { "point", "x" } } }) } },
        { { "area", 2 }, { "type", 0 }, { "ranking_key", "R0" },
            { "list",
                json::array({ { { "pid", "7" }, { "point", "120000" } }, { { "pid", "8" } },
                    { { "pid", "9" } } }) } },
        { { "area", 30 }, { "type", 1 }, { "list", json::array({ { { "pid", "7" }, { "point", 5 } } }) } },
        { { "area", 1 }, { "type", 1 }, { "list", longList } },
        { { "area", 1 }, { "type", 6 }, { "list", json::array({ { { "pid", "7" }, { "point", 5 } } }) } },
    });
    ASSERT_TRUE(callApi("getRanking"));
    const auto seven = owner.user(7);
    ASSERT_NE(seven, nullptr);
    // Points may come as text with a fraction: "1523.5" is rounded to 1524. Text that is no
    // number, the "x" of player 8, is read as zero and does not spoil the reply.
    EXPECT_EQ(seven->getAreaValue(2, 5), tov::Bignum(1524));
    EXPECT_EQ(owner.user(8)->getAreaValue(2, 5), tov::Bignum());
    EXPECT_EQ(owner.rankings.getRankingKey(), ""); // type 5 keeps no key
    ASSERT_TRUE(owner.rankings.has(2, 5));

    ASSERT_TRUE(callApi("getRanking"));
    EXPECT_EQ(seven->getAreaValue(2, 0), tov::Bignum(120000));
    EXPECT_EQ(owner.rankings.getRankingKey(), "R0");
    const auto three = owner.rankings.find(2, 0);
    ASSERT_NE(three, nullptr);
    // Entries take their places in list order, also those without points. Places past the end of
    // the list stay null, so code that walks a ranking has to expect empty places.
    EXPECT_EQ(three->users[0], seven);
    EXPECT_NE(three->users[2], nullptr);
    for (size_t i = 3; i < Ranking::kPlaces; ++i)
        EXPECT_EQ(three->users[i], nullptr) << i;
    auto fresh = owner.all<kren::event::NewUserEvent>();
    // The event of each reply holds only the players first seen in it: 7 and 8 in the first, and
    // then 9 alone, as the other two were known by that time.
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0]->ids, (std::set<uint32_t> { 7, 8 }));
    EXPECT_EQ(fresh[1]->ids, (std::set<uint32_t> { 9 }));

    ASSERT_TRUE(callApi("getRanking")); // area 30: the players are kept, no area value is written
    EXPECT_EQ(seven->getAreaValue(30, 1), tov::Bignum());
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);

    ASSERT_TRUE(callApi("getRanking")); // twelve entries: ten places, all twelve players kept
    const auto ten = owner.rankings.find(1, 1);
    ASSERT_NE(ten, nullptr);
    // The last place, index 9, belongs to id 100 + 9 = 109. Id 111 has no place, but its record
    // and its value 1000 - 11 = 989 are written all the same.
    EXPECT_EQ(ten->users[9], owner.user(109));
    ASSERT_NE(owner.user(111), nullptr);
    EXPECT_EQ(owner.user(111)->getAreaValue(1, 1), tov::Bignum(989));

    // Counted before the call because the earlier replies have posted ranking events of their own.
    // Type 6 must add none and store nothing, yet it is not an error either.
    const size_t rankingEvents = owner.count<kren::event::RankingEvent>();
    ASSERT_TRUE(callApi("getRanking")); // type 6 names no ranking
    EXPECT_FALSE(owner.rankings.has(1, 6));
    EXPECT_EQ(owner.count<kren::event::RankingEvent>(), rankingEvents);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

// Three outcomes must stay distinct: bytes, a key known to have no picture (null), and an empty
// picture. Knowing that a key has none is a result too, since hasIcon is then true.
TEST_F(UserReplies, IconRepliesStoreTheBytesOrNone)
{
    start({ { { "icon",
        json::array({ { { "name", "a" }, { "image", "AQID" } }, { { "name", "b" } },
            { { "name", "c" }, { "image", 5 } }, { { "name", "d" }, { "image", "" } } }) } } });
    // Marks the key as asked for, so that the check below can show the reply taking the mark away
    // again.
    ASSERT_TRUE(owner.icons.markRequested("a"));
    ASSERT_TRUE(callApi("getIcon"));
    const auto a = owner.icons.findIcon("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, (std::vector<uint8_t> { 1, 2, 3 }));
    EXPECT_FALSE(owner.icons.isRequested("a"));
    // "b" has no image and "c" has a number in its place. Both are recorded as having no picture,
    // without an error.
    for (const char* key : { "b", "c" }) {
        EXPECT_TRUE(owner.icons.hasIcon(key)) << key;
        EXPECT_EQ(owner.icons.findIcon(key), nullptr) << key;
    }
    // An empty text decodes to zero bytes: the pointer is set and the vector is empty, unlike the
    // null of "b" and "c".
    ASSERT_NE(owner.icons.findIcon("d"), nullptr);
    EXPECT_TRUE(owner.icons.findIcon("d")->empty());
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

// The reply lists the dates 999, 1000 and 1001, and the notebook must hold them the other way
// round. Whether a note is unread is decided against the marker: 1001 is past 1000 and unread,
// while a date equal to the marker counts as read.
TEST_F(UserReplies, NoteRepliesMakeANotebookNewestEntryFirst)
{
    const auto note = [](const char* brief, int64_t date) {
        return json { { "date", date }, { "priority", 300 }, { "brief", brief }, { "detail", "" },
            { "content", "c" }, { "gameid", "g" } };
    };
    start({ { { "notes", json::array({ note("A", 999), note("B", 1000), note("C", 1001) }) } },
        { { "notes", json::array() } }, { { "notes", json::array({ note("P", 11) }) } } });
    // The markers must be in place before the replies are read. Record 0 belongs to the notes and
    // record 1 to the prior notes.
    owner.setMarkerRecord(0, 1000, 0);
    owner.setMarkerRecord(1, 10, 0);
    ASSERT_TRUE(callApi("getNote"));
    auto notes = generic(kren::event::Event::notesLoaded);
    ASSERT_EQ(notes.size(), 1u);
    ASSERT_NE(notes[0]->notebook, nullptr);
    const auto& book = *notes[0]->notebook;
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book[0]->brief, "C");
    EXPECT_EQ(book[2]->brief, "A");
    EXPECT_TRUE(book[0]->isUnread());
    EXPECT_FALSE(book[1]->isUnread()); // dated at the marker
    // The note has content but an empty detail. Its reply has no param key at all, which reads as
    // an empty text and not as an error.
    EXPECT_TRUE(book[0]->hasActionWithoutDetail());
    EXPECT_EQ(book[0]->param, "");
    EXPECT_EQ(book.getLatestDate(), 1001);

    ASSERT_TRUE(callApi("getNote"));
    notes = generic(kren::event::Event::notesLoaded);
    ASSERT_EQ(notes.size(), 2u);
    // A reply without notes still posts a notebook, an empty one, so a receiver need not treat it
    // as a missing one.
    ASSERT_NE(notes[1]->notebook, nullptr);
    EXPECT_TRUE(notes[1]->notebook->empty());

    // The prior notes are measured against their own marker and posted as their own kind.
    ASSERT_TRUE(callApi("getPriorNote"));
    const auto prior = generic(kren::event::Event::priorNotesLoaded);
    ASSERT_EQ(prior.size(), 1u);
    // The note is dated 11: past the prior marker of 10, but far below the notes' marker of 1000.
    // It would come out as read if the wrong marker were used.
    ASSERT_EQ(prior[0]->notebook->size(), 1u);
    EXPECT_TRUE((*prior[0]->notebook)[0]->isUnread());
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

// Each malformed reply posts exactly one error and changes no record, list, store or marker.
TEST_F(UserReplies, AMalformedReplyPostsOneErrorAndChangesNothing)
{
    // Put first in several lists, ahead of the broken entry. If a reply were applied while it is
    // still being read, player 5 would already be renamed from "kept" when the error is found.
    const json goodUser = { { "pid", "5" }, { "name", "changed" } };
    // The smallest load body the cases build on. withLoad replaces or adds one key, so each
    // resulting body is wrong in one place only.
    const json loadBody = { { "pid", "123" },
        { "area", { { "area", 1 }, { "status", 0 }, { "comment", "" } } }, { "login_bonus", 0 } };
    const auto withLoad = [&](const char* key, json value) {
        json body = loadBody;
        body[key] = std::move(value);
        return body;
    };
    struct Case {
        const char* method;
        json body;
    };
    // The broken spot is often a type or a range. getFollow refuses the number 9 as a pid, though
    // getUserInfo takes numbers, and "4294967296" is one more than 32 bits can hold. Income must
    // be text and a user's rating a number. An icon without a name is an error, whereas one
    // without an image is not.
    const Case cases[] = {
        { "getUserInfo", json::object() },
        { "getUserInfo", { { "list", { { "pid", "5" } } } } },
        { "getUserInfo", { { "list", json::array({ goodUser, 5 }) } } },
        { "getUserInfo",
            { { "list",
                json::array({ goodUser,
                    { { "pid", "6" },
                        { "record",
                            { { "count",
                                json::array({ { { "count", 4 }, { "battle", 1 } } }) } } } } }) } } },
        { "getUserInfo",
            { { "list",
                json::array({ goodUser,
                    { { "pid", "6" },
                        { "record",
                            { { "count",
                                json::array({ { { "count", 4 }, { "battle", 1 }, { "income", 5 },
                                    { "point", "1" } } }) } } } } }) } } },
        { "getUserInfo",
            { { "list", json::array({ goodUser, { { "pid", "6" }, { "rating", "1500" } } }) } } },
        { "getUserInfo",
            { { "list",
                json::array({ goodUser,
                    { { "pid", "6" },
                        { "ranking", json::array({ { { "area", 1 }, { "balance", "1" } } }) } } }) } } },
        { "getFollow", { { "follow", json::array({ { { "pid", "7" } }, { { "pid", 9 } } }) } } },
        { "getFollow", { { "follow", json::array({ { { "pid", "7" } }, { { "pid", "x9" } } }) } } },
        { "getFollow", { { "follow", json::array({ { { "pid", "7" } }, { { "pid", "4294967296" } } }) } } },
        { "getRanking", { { "area", 1 }, { "list", json::array() } } },
        { "getRanking", { { "area", "1" }, { "type", 0 }, { "list", json::array() } } },
        { "getRanking",
            { { "area", 1 }, { "type", 0 }, { "list", json::array({ { { "pid", "5" } }, "x" }) } } },
        { "getIcon",
            { { "icon",
                json::array({ { { "name", "a" }, { "image", "AQID" } }, { { "image", "AQID" } } }) } } },
        { "getIcon",
            { { "icon", json::array({ { { "name", "a" }, { "image", "AQID" } }, { { "name", 3 } } }) } } },
        { "getNote",
            { { "notes",
                json::array({ { { "date", 1 }, { "priority", 1 }, { "brief", "" }, { "detail", "" },
                    { "content", "" }, { "gameid", 5 } } }) } } },
        { "getNote",
            { { "notes",
                json::array({ { { "date", "1" }, { "priority", 1 }, { "brief", "" }, { "detail", "" },
                    { "content", "" } } }) } } },
        { "getPriorNote",
            { { "notes",
                json::array(
                    { { { "date", 1 }, { "priority", 1 }, { "brief", "" }, { "detail", "" } } }) } } },
    };
    std::vector<json> replies;
    for (const Case& c : cases)
        replies.push_back(c.body);
    // In order: an empty body, an area without its comment, a bonus given as text, a notebook
    // without its last, a tournament without its limit, and a record whose area entry lacks most
    // fields.
    const json loads[] = {
        json::object(),
        withLoad("area", { { "area", 1 }, { "status", 0 } }),
        withLoad("login_bonus", "1"),
        withLoad("notebook", { { "marker", 1 } }),
        withLoad("tournament", { { "status", 1 }, { "name", "n" }, { "url", "u" }, { "banner", "b" } }),
        withLoad("record", { { "area", json::array({ { { "area", 3 }, { "battle", 1 } } }) } }),
    };
    for (const json& body : loads) {
        replies.push_back(body);
        replies.push_back({ { "list", json::array() } }); // the first load's picture request
    }
    start(replies);
    // Gives the owner one known item of each kind, so that a wrong write shows up as a change and
    // not only as something added.
    known(5, "kept");
    owner.setMarkerRecord(0, 42, 43);
    owner.rankings.store(std::make_shared<Ranking>(0, 0));
    owner.icons.markRequested("a");
    size_t errors = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(callApi(cases[i].method)) << i;
        // The running total must match after each case, which pins every reply to exactly one
        // error. A sum checked at the end could hide a case with two errors behind a case with
        // none.
        EXPECT_EQ(owner.count<ErrorEvent>(), ++errors) << i;
    }
    for (size_t i = 0; i < std::size(loads); ++i) {
        // Makes the next load a first load again, so that it sends its picture request. Two
        // replies are scripted per load, and without the clearing they would fall out of step.
        client->clearSession();
        ASSERT_TRUE(runJobs([&] { client->loadUserInfo(1); })) << i;
        EXPECT_EQ(owner.count<ErrorEvent>(), ++errors) << i;
        EXPECT_FALSE(client->isLoadingUserInfo()) << i;
    }
    EXPECT_EQ(owner.user(5)->getName(), "kept");
    // Still only player 5: no record was made for 6, 7, 9 or the own id 123, although some replies
    // held a valid entry for them before the broken one.
    EXPECT_EQ(owner.users.size(), 1u);
    EXPECT_TRUE(owner.stored.empty());
    EXPECT_EQ(owner.followLists, 0);
    EXPECT_TRUE(owner.rankings.has(0, 0));
    // The reply's entry for "a" was valid, but a later entry in the same reply was not, so its
    // bytes must not have been stored.
    EXPECT_FALSE(owner.icons.hasIcon("a"));
    EXPECT_EQ(owner.getMarkerRecord(0), std::make_pair(int64_t { 42 }, int64_t { 43 }));
    EXPECT_EQ(owner.tournamentsSet, 0);
    EXPECT_TRUE(generic(kren::event::Event::notesLoaded).empty());
    EXPECT_TRUE(generic(kren::event::Event::priorNotesLoaded).empty());
    EXPECT_TRUE(owner.all<kren::event::LoadUserInfoEvent>().empty());
    EXPECT_TRUE(owner.all<kren::event::NewUserEvent>().empty());
    EXPECT_EQ(peer->requests().size(), replies.size() + 1);
}

// The reset and the upload differ in timing: the reset drops the held picture during the call,
// while an upload leaves it in place until the reply brings the new one. The three replies answer
// the download, the upload and the reset.
TEST_F(UserReplies, TheProfilePictureResetDropsTheHeldPictureAtOnce)
{
    const json own = { { "pid", "123" }, { "image", "AQID" } };
    start({ { { "list", json::array({ own }) } }, { { "image", "AQID" } }, json::object() });
    ASSERT_TRUE(runJobs([&] { client->requestProfileImage(kOwnId); }));
    const auto held = client->getProfileImage();
    ASSERT_NE(held, nullptr);
    // An upload replaces the held picture only with its reply.
    ASSERT_TRUE(runJobs([&] { client->setProfileImage({ 1, 2, 3 }); }));
    ASSERT_NE(client->getProfileImage(), nullptr);
    // The bytes are the same in both replies, so only a different pointer can show that the
    // picture was replaced.
    EXPECT_NE(client->getProfileImage(), held);

    ASSERT_TRUE(runJobs([&] {
        // The check on the next line belongs inside the lambda: it runs right after the call and
        // before runJobs waits for the job, which is the moment the test is about.
        client->clearProfileImage();
        EXPECT_EQ(client->getProfileImage(), nullptr);
    }));
    EXPECT_EQ(client->getProfileImage(), nullptr);
    EXPECT_EQ(sent(3), std::make_pair(std::string("setProfileImage"), json::object()));
    const auto posted = owner.all<kren::event::ProfileImageEvent>();
    // One event each for the download, the upload and the reset. The last carries a null image,
    // which tells receivers that the picture is gone.
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2]->playerId, kOwnId);
    EXPECT_EQ(posted[2]->image, nullptr);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

// Once a master is loaded, asking for it again posts the event from the calling thread and sends
// nothing. Code that waits for EndRixJobEvent after such a call would wait in vain, which is why
// the repeated calls here are not wrapped in runJobs.
TEST_F(UserReplies, LoadedMastersAreAnsweredFromMemory)
{
    // Replies for the first two loads only. The loadAchievement after the session clearing has
    // none scripted; its job still ends, and the test reads no more than that the request went
    // out.
    start({ { { "achievements", json::array() } }, { { "level", json::array() } } });
    ASSERT_TRUE(runJobs([&] { client->loadAchievement(); }));
    ASSERT_TRUE(runJobs([&] { client->loadPlayerLevelMasters(); }));
    EXPECT_EQ(peer->requests().size(), 3u);
    EXPECT_EQ(owner.count<kren::event::LoadAchievementMasterEvent>(), 1u);
    EXPECT_EQ(owner.count<kren::event::LoadPlayerLevelMasterEvent>(), 1u);
    const size_t ended = owner.count<EndRixJobEvent>();
    client->loadAchievement();
    client->loadPlayerLevelMasters();
    // Posted at once, on the calling thread, with nothing queued or sent.
    EXPECT_EQ(owner.count<kren::event::LoadAchievementMasterEvent>(), 2u);
    EXPECT_EQ(owner.count<kren::event::LoadPlayerLevelMasterEvent>(), 2u);
    EXPECT_EQ(client->queuedJobCount(), 0u);
    EXPECT_EQ(owner.count<EndRixJobEvent>(), ended);
    // The session clearing forgets the achievement master only.
    client->clearSession();
    ASSERT_TRUE(runJobs([&] { client->loadAchievement(); }));
    // Must be answered from memory even after clearSession, so the total stays at four: login, the
    // two first loads and the repeated loadAchievement.
    client->loadPlayerLevelMasters();
    EXPECT_EQ(peer->requests().size(), 4u);
    EXPECT_EQ(sent(3).first, "loadAchievement");
    // The maximum level is set through a free function and belongs neither to this fixture's
    // client nor to its owner, so it is put to 0 by hand for the tests that follow in the same
    // process.
    kren::client::setMaxPlayerLevel(0);
}
