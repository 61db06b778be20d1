// The achievement, player-level, shop and payment replies against the scripted HTTPS peer: what reaches
// the achievement store, the level master and the events, and that a malformed reply posts one error
// event and changes nothing.

#include "WebClientFixture.h"

#include "kren/client/records/AchievementModel.h"
#include "kren/client/records/AlbumList.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/ShopItems.h"
#include "kren/event/EndRixJobEvent.h"
#include "kren/event/Event.h"
#include "kren/event/GetAchievementRecordEvent.h"
#include "kren/event/LoadAchievementMasterEvent.h"
#include "kren/event/LoadPlayerLevelMasterEvent.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/event/PaymentEvent.h"
#include "kren/event/PaymentOrderEvent.h"
#include "kren/event/PurchaseEvent.h"
#include "kren/server/Curl.h"

#include <gtest/gtest.h>

#include <limits>

using kren::client::RixClient;
using kren::client::RixJob;
using kren::event::EndRixJobEvent;
using kren::event::ErrorEvent;
using nlohmann::json;
using qvtest::WebPeer;

namespace {

// The name is derived from the id, so id 5 gives "a5"; a test can tell by the name which of two
// entries with the same id was kept.
json masterEntry(int id, int order, int type = 100)
{
    return { { "id", id }, { "name", "a" + std::to_string(id) }, { "order", order }, { "type", type } };
}

// The date is a json value rather than a number so that a test can pass null. The three dates, the
// two game ids and the two serials all differ, so fields read into each other's place are noticed.
json recordEntry(int id, json date = 1700000000)
{
    return { { "id", id }, { "serial", 2 }, { "initSerial", 1 }, { "count", 3 }, { "date", date },
        { "initDate", 1600000000 }, { "activeDate", 1650000000 }, { "gameid", "g2" }, { "initGameId", "g1" },
        { "progress", "7" } };
}

// Values follow from the id: level 2 is named "L2" and has a param1 of 20.
json levelEntry(int id)
{
    return { { "id", id }, { "name", "L" + std::to_string(id) }, { "short_name", "l" }, { "type", 1 },
        { "param1", 10 * id }, { "param2", 0 }, { "subParam", 0 }, { "notice", 5 }, { "reward", 0 } };
}

// Signs a client in and scripts the replies its calls will get, in order. A test therefore lists
// one body for each call it makes.
class AchievementShopReplies : public krentest::WebClientTest {
protected:
    // `bodies`: the replies after the login, numbered from 8 on.
    void start(const std::vector<json>& bodies) { startSignedInWithBodies(bodies); }

    // The highest player level is kept outside the client, behind a free function, so it would
    // outlive this test's client. It goes back to 0 here to keep the level tests from affecting
    // whatever runs next.
    void TearDown() override
    {
        WebClientTest::TearDown();
        kren::client::setMaxPlayerLevel(0);
    }
};

} // namespace

TEST_F(AchievementShopReplies, MastersReachTheStoreFirstEntryOfAnIdKept)
{
    // Same id as the entry before it, with another name and a lower order. If this one won, id 5
    // would be called "second" and would sort ahead of id 9.
    json dup = masterEntry(5, 1);
    dup["name"] = "second";
    // Masters are read leniently: the text "9" becomes id 9, the order 2.7 is cut to 2, a secret
    // of 2 counts as true and the number 44 becomes the text "44". Members left out take their
    // defaults.
    json odd = { { "id", "9" }, { "order", 2.7 }, { "secret", 2 }, { "repeatable", 0 }, { "param1", 44 } };
    // Members of another type read as the reader's default.
    json wrong = { { "id", 11 }, { "name", json::array({ 1 }) }, { "grade", { { "x", 1 } } },
        { "order", "late" }, { "type", true }, { "reward", nullptr }, { "param2", json::object() } };
    // Five entries make four masters: the duplicate is dropped, while the text entry and the one
    // with wrong types both stay.
    start({ { { "achievements", json::array({ masterEntry(5, 3), dup, odd, "not an object", wrong }) } } });
    ASSERT_TRUE(callApi("loadAchievement"));

    EXPECT_EQ(owner.count<kren::event::LoadAchievementMasterEvent>(), 1u);
    auto& store = client->getAchievementStore();
    EXPECT_TRUE(store.isLoaded());
    ASSERT_EQ(store.getMasters()->size(), 4u);
    const auto eleven = store.findMaster(11);
    ASSERT_NE(eleven, nullptr);
    EXPECT_EQ(std::make_tuple(eleven->name, eleven->grade, eleven->order, eleven->reward, eleven->param2),
        std::make_tuple(std::string(), 0, 0, 0, std::string()));
    EXPECT_EQ(store.findMaster(5)->name, "a5");
    const auto nine = store.findMaster(9);
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->isSecret());
    EXPECT_FALSE(nine->isRepeatable());
    EXPECT_EQ(nine->order, 2);
    EXPECT_EQ(nine->param1, "44");
    const auto blank = store.findMaster(0); // the entry that is no object: every field at its default
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->name, "");
    std::vector<int32_t> order;
    for (const auto& a : *store.getSortedMasters())
        order.push_back(a->id);
    // Sorted by order: ids 0 and 11 share order 0, id 9 has 2 and id 5 has 3. The tie comes out as
    // 0 before 11, which is both their order in the reply and their order by id.
    EXPECT_EQ(order, (std::vector<int32_t> { 0, 11, 9, 5 }));
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(AchievementShopReplies, OwnRecordsAreLinkedAndMergedOthersOnlyPosted)
{
    // A null date is accepted and read as 0, and a numeric progress is turned into text, here
    // "12".
    json nullDate = recordEntry(2, nullptr);
    nullDate["progress"] = 12;
    // A date left out altogether gives 0 just as null does. A null progress gives an empty text.
    json noDate = recordEntry(3);
    noDate.erase("date");
    noDate["progress"] = nullptr;
    // The active date is one more than the marker set below, the smallest step that puts a record
    // past it.
    auto laterEntry = [](int id) {
        json entry = recordEntry(id);
        entry["activeDate"] = 1650000001;
        return entry;
    };
    // A negative date is kept as it is, not clamped to 0. A progress of true is neither text nor
    // number and gives an empty text, not "true".
    json negative = recordEntry(4, -5);
    negative["progress"] = true;
    // Four replies for four calls: the masters, another player's records, the own records, then
    // the own records again with id 2 changed. Id 99 has no master in the list.
    start(
        { { { "achievements",
              json::array({ masterEntry(1, 0), masterEntry(2, 0), masterEntry(3, 0), masterEntry(4, 0) }) } },
            { { "pid", "55" }, { "achievements", json::array({ recordEntry(1), recordEntry(99) }) } },
            { { "pid", std::to_string(kOwnId) },
                { "achievements",
                    json::array({ recordEntry(1), nullDate, noDate, negative, recordEntry(99) }) } },
            { { "pid", std::to_string(kOwnId) },
                { "achievements", json::array({ recordEntry(1), laterEntry(2) }) } } });
    // Equal to the active date that recordEntry() gives, so unchanged records sit exactly on the
    // boundary of the marker.
    owner.markers[6] = 1650000000;
    ASSERT_TRUE(callApi("loadAchievement"));

    ASSERT_TRUE(callApi("getAchievement", { { "pid", "55" } }));
    auto posted = owner.all<kren::event::GetAchievementRecordEvent>();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->playerId, 55u);
    ASSERT_EQ(posted[0]->records->size(), 1u); // 99 has no master
    // The pointers are compared, not the contents: a record must share the store's own master
    // object.
    EXPECT_EQ(posted[0]->records->find(1)->master, client->getAchievementStore().findMaster(1));
    EXPECT_EQ(client->getAchievementStore().getRecords()->size(), 0u); // another player's

    ASSERT_TRUE(callApi("getAchievement"));
    posted = owner.all<kren::event::GetAchievementRecordEvent>();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1]->playerId, kOwnId);
    // This reference is used to the end of the test. The later merge and the session clearing must
    // change this same collection in place; were it swapped for a new one, the checks below would
    // look at the wrong object.
    auto& own = *client->getAchievementStore().getRecords();
    // Five records were sent and 99 is dropped for want of a master, which leaves four both in the
    // store and in the event.
    ASSERT_EQ(own.size(), 4u);
    ASSERT_EQ(posted[1]->records->size(), 4u);
    const auto first = own.find(1);
    EXPECT_EQ(std::make_tuple(first->id, first->serial, first->initSerial, first->count, first->date,
                  first->initDate, first->activeDate, first->gameid, first->initGameId, first->progress),
        std::make_tuple(1, 2, 1, 3, int64_t { 1700000000 }, int64_t { 1600000000 }, int64_t { 1650000000 },
            std::string("g2"), std::string("g1"), std::string("7")));
    EXPECT_EQ(own.find(2)->date, 0);
    EXPECT_EQ(own.find(2)->progress, "12");
    EXPECT_EQ(own.find(3)->date, 0);
    EXPECT_EQ(own.find(3)->progress, "");
    EXPECT_EQ(own.find(4)->date, -5);
    EXPECT_EQ(own.find(4)->progress, "");
    EXPECT_TRUE(client->getAchievementStore().isAchieved(1));

    // The achievement marker is applied again after the merge: a record active after it loses its mark.
    own.markUpTo(std::numeric_limits<int64_t>::max());
    // With the highest possible marker both records are marked first. The mark that record 2 lacks
    // further down must therefore have been taken away by the merge.
    ASSERT_TRUE(own.find(1)->isMarked());
    ASSERT_TRUE(own.find(2)->isMarked());
    ASSERT_TRUE(callApi("getAchievement"));
    // Record 1 is active at 1650000000, equal to the marker, and keeps its mark. Record 2 is now
    // at 1650000001 and loses it.
    EXPECT_TRUE(own.find(1)->isMarked());
    EXPECT_FALSE(own.find(2)->isMarked());
    EXPECT_EQ(own.find(2)->activeDate, 1650000001);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);

    // Session clearing forgets the records and the loaded flag, not the masters.
    client->clearSession();
    // The masters can still be looked up although the store reports itself as not loaded, so the
    // flag must not be read as meaning that the store is empty.
    EXPECT_FALSE(client->getAchievementStore().isLoaded());
    EXPECT_EQ(own.size(), 0u);
    EXPECT_NE(client->getAchievementStore().findMaster(1), nullptr);
}

TEST_F(AchievementShopReplies, RecordsBeforeTheMastersAreDropped)
{
    // No master list is loaded first. The reply itself is well formed, so its event is still
    // posted, but with no records in it, since a record is kept only if its master is known.
    start({ { { "pid", std::to_string(kOwnId) }, { "achievements", json::array({ recordEntry(1) }) } } });
    ASSERT_TRUE(callApi("getAchievement"));
    const auto posted = owner.all<kren::event::GetAchievementRecordEvent>();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->records->size(), 0u);
    EXPECT_EQ(client->getAchievementStore().getRecords()->size(), 0u);
}

TEST_F(AchievementShopReplies, MalformedAchievementRepliesPostOneErrorAndChangeNothing)
{
    // Builds a record that lacks exactly one member, so that a refusal can be traced to that
    // member.
    auto without = [](const char* key) {
        json entry = recordEntry(1);
        entry.erase(key);
        return entry;
    };
    // Records are read more strictly than masters: a count sent as text is refused here, while a
    // master's id sent as text is converted.
    json textCount = recordEntry(1);
    textCount["count"] = "3";
    json numberGame = recordEntry(1);
    numberGame["gameid"] = 5;
    // Each reply breaks one thing: a player id with trailing letters, a player id that is a
    // number, no list, a missing serial, a missing progress, a count as text, a game id as a
    // number and an entry that is no object. In the fourth, a good record comes before the broken
    // one and must not be kept. Progress may be null but may not be left out.
    const std::vector<json> bad = {
        { { "pid", "12x" }, { "achievements", json::array({ recordEntry(1) }) } },
        { { "pid", 123 }, { "achievements", json::array({ recordEntry(1) }) } },
        { { "pid", "123" } },
        { { "pid", "123" }, { "achievements", json::array({ recordEntry(1), without("serial") }) } },
        { { "pid", "123" }, { "achievements", json::array({ without("progress") }) } },
        { { "pid", "123" }, { "achievements", json::array({ textCount }) } },
        { { "pid", "123" }, { "achievements", json::array({ numberGame }) } },
        { { "pid", "123" }, { "achievements", json::array({ 5 }) } },
    };
    // The script starts with a good master list. Without it the records would be dropped for lack
    // of a master, and the empty store at the end would prove nothing.
    std::vector<json> script = { { { "achievements", json::array({ masterEntry(1, 0) }) } } };
    script.insert(script.end(), bad.begin(), bad.end());
    script.push_back({ { "achievements", "none" } });
    start(script);
    ASSERT_TRUE(callApi("loadAchievement"));
    // The error count must grow by exactly one with each call, so neither a silent refusal nor a
    // reply reported twice gets through.
    for (size_t i = 0; i < bad.size(); ++i) {
        ASSERT_TRUE(callApi("getAchievement"));
        EXPECT_EQ(owner.count<ErrorEvent>(), i + 1) << bad[i].dump();
    }
    EXPECT_EQ(owner.count<kren::event::GetAchievementRecordEvent>(), 0u);
    EXPECT_EQ(client->getAchievementStore().getRecords()->size(), 0u);

    // Takes the last scripted reply, whose list is a text. The load event count stays at 1 and the
    // master from the first load is still found.
    ASSERT_TRUE(callApi("loadAchievement")); // a master list that is no list
    EXPECT_EQ(owner.count<ErrorEvent>(), bad.size() + 1);
    EXPECT_EQ(owner.count<kren::event::LoadAchievementMasterEvent>(), 1u);
    EXPECT_NE(client->getAchievementStore().findMaster(1), nullptr);
}

TEST_F(AchievementShopReplies, PlayerLevelsSetTheMasterAndTheHighestLevel)
{
    // The levels come unsorted with 2 last, so a top level of 3 cannot simply be the last entry
    // read. The second reply is an empty list.
    start({ { { "level", json::array({ levelEntry(3), levelEntry(1), levelEntry(2) }) } },
        { { "level", json::array() } } });
    ASSERT_TRUE(callApi("loadPlayerLevelMasters"));
    EXPECT_EQ(owner.count<kren::event::LoadPlayerLevelMasterEvent>(), 1u);
    auto& master = client->getPlayerLevelMaster();
    EXPECT_TRUE(master.isLoaded());
    EXPECT_EQ(master.getTopLevel(), 3);
    EXPECT_EQ(kren::client::getMaxPlayerLevel(), 3);
    const auto two = master.find(2);
    ASSERT_NE(two, nullptr);
    // Two members change their name on the way in: "short_name" is read into shortName and "type"
    // into rewardType. The param1 of 20 is 10 times the level.
    EXPECT_EQ(std::make_tuple(two->name, two->shortName, two->rewardType, two->param1, two->notice),
        std::make_tuple(std::string("L2"), std::string("l"), 1, 20, 5));
    EXPECT_EQ(kren::client::findLevelIdByName("L3"), 3);

    // An empty list is a valid reply, not an error: it replaces the earlier levels, posts its
    // event and leaves the master loaded. The top level and the highest player level both fall
    // from 3 to 0.
    ASSERT_TRUE(callApi("loadPlayerLevelMasters"));
    EXPECT_EQ(owner.count<kren::event::LoadPlayerLevelMasterEvent>(), 2u);
    EXPECT_TRUE(master.isLoaded());
    EXPECT_EQ(master.getTopLevel(), 0);
    EXPECT_EQ(kren::client::getMaxPlayerLevel(), 0);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(AchievementShopReplies, MalformedPlayerLevelsKeepTheMaster)
{
    // Placed behind the valid level 8 in the first bad reply, to show that levels read before the
    // fault are not kept either.
    json numberName = levelEntry(9);
    numberName["name"] = 9;
    json noReward = levelEntry(9);
    noReward.erase("reward");
    // A name that is a number, a missing reward, an entry that is a text, an object in place of
    // the list, and no list at all. Unlike the empty list, each of these must leave the loaded
    // levels alone.
    const std::vector<json> bad = {
        { { "level", json::array({ levelEntry(8), numberName }) } },
        { { "level", json::array({ noReward }) } },
        { { "level", json::array({ "L9" }) } },
        { { "level", json::object() } },
        json::object(),
    };
    std::vector<json> script = { { { "level", json::array({ levelEntry(4) }) } } };
    script.insert(script.end(), bad.begin(), bad.end());
    start(script);
    ASSERT_TRUE(callApi("loadPlayerLevelMasters"));
    for (size_t i = 0; i < bad.size(); ++i) {
        ASSERT_TRUE(callApi("loadPlayerLevelMasters"));
        EXPECT_EQ(owner.count<ErrorEvent>(), i + 1) << bad[i].dump();
    }
    EXPECT_EQ(owner.count<kren::event::LoadPlayerLevelMasterEvent>(), 1u);
    // Level 4 from the first reply is still the top. Had level 8 been taken over before its
    // neighbour failed, the top, the lookup and the highest player level would all give it away.
    EXPECT_EQ(client->getPlayerLevelMaster().getTopLevel(), 4);
    EXPECT_EQ(client->getPlayerLevelMaster().find(8), nullptr);
    EXPECT_EQ(kren::client::getMaxPlayerLevel(), 4);
}

TEST_F(AchievementShopReplies, ShopListSkipsIncompleteItemsAndMarksNewOnes)
{
    // Lacks only the discount. That is enough for the item to be left out, without an error and
    // without harm to the items around it.
    json noDiscount = { { "sku_id", 1002 }, { "name", "b" }, { "type", 0 }, { "price", 1 } };
    // Of the six entries, the one without a discount and the text are skipped, which leaves four.
    // The others lack an end, and the last lacks a start as well; both are optional and read as 0.
    const json items = json::array({
        { { "sku_id", 1001 }, { "name", "a" }, { "type", 10 }, { "price", 120 }, { "discount", 5 },
            { "start", 501 }, { "end", 900 } },
        noDiscount,
        { { "sku_id", 2001 }, { "name", "c" }, { "type", 40 }, { "price", 3.5 }, { "discount", 0 },
            { "start", 500 } },
        { { "sku_id", 7 }, { "name", "d" }, { "type", 99 }, { "price", 0 }, { "discount", 0 },
            { "start", -1 } },
        { { "sku_id", 8 }, { "name", "e" }, { "type", 0 }, { "price", 0 }, { "discount", 0 } },
        "junk",
    });
    start({ { { "items", items } } });
    // The marker that decides which items are new: a start of 501 lies after it, while a start of
    // 500 is equal to it and does not count as new.
    owner.markers[4] = 500;
    ASSERT_TRUE(callApi("getShopList"));
    const auto loaded = generic(kren::event::Event::shopListLoaded);
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_NE(loaded[0]->shopItems, nullptr);
    const auto& list = *loaded[0]->shopItems;
    ASSERT_EQ(list.size(), 4u);
    struct Expected {
        int32_t sku;
        uint8_t kind;
        int32_t price;
        int64_t start;
        int64_t end;
        bool isNew;
    };
    // The kind is derived from the type: 10 gives 2, 40 gives 4, 0 gives 1 and 99 gives 0. The
    // price 3.5 is cut to 3, and a negative start is kept as sent.
    const Expected expected[] = {
        { 1001, 2, 120, 501, 900, true },
        { 2001, 4, 3, 500, 0, false },
        { 7, 0, 0, -1, 0, false },
        { 8, 1, 0, 0, 0, false },
    };
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(std::make_tuple(
                      list[i].skuId, list[i].kind, list[i].price, list[i].start, list[i].end, list[i].isNew),
            std::make_tuple(expected[i].sku, expected[i].kind, expected[i].price, expected[i].start,
                expected[i].end, expected[i].isNew))
            << i;
    }
    // The largest start among 501, 500, -1 and 0.
    EXPECT_EQ(list.getLatestStart(), 501);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(AchievementShopReplies, MalformedShopListsPostNoList)
{
    // A member of the wrong type is treated differently from a missing one: a missing discount
    // skips its item, but a sku_id or a start sent as text refuses the whole list. So do an object
    // in place of the list and a reply with no list.
    const std::vector<json> bad = {
        { { "items",
            json::array({ { { "sku_id", "1" }, { "name", "a" }, { "type", 0 }, { "price", 1 },
                { "discount", 0 } } }) } },
        { { "items",
            json::array({ { { "sku_id", 1 }, { "name", "a" }, { "type", 0 }, { "price", 1 },
                { "discount", 0 }, { "start", "5" } } }) } },
        { { "items", json::object() } },
        json::object(),
    };
    start(bad);
    for (size_t i = 0; i < bad.size(); ++i) {
        ASSERT_TRUE(callApi("getShopList"));
        EXPECT_EQ(owner.count<ErrorEvent>(), i + 1) << bad[i].dump();
    }
    EXPECT_TRUE(generic(kren::event::Event::shopListLoaded).empty());
}

namespace {

// Notes each call in order, so that the answers can be compared by position with the addresses
// that were visited.
class HelperProbe : public krentest::FakeHelper {
public:
    void enableCloseButton(bool enable) override { states.push_back(enable); }
    std::vector<bool> states;
};

} // namespace

TEST_F(AchievementShopReplies, AnOrderPostsItsEventThenOpensThePaymentPage)
{
    const json order = { { "payment_id", "P1" }, { "payment_start", "https://pay.example.test/start?x=1" },
        { "payment_success", "https://pay.example.test/ok" },
        { "payment_failure", "https://pay.example.test/ng" } };
    start({ order });
    ASSERT_TRUE(callApi("orderShopItem", { { "sku_id", 1001 } }));

    // The events are copied while the owner's lock is held, so the search below can run without it
    // even if another thread posts in the meantime.
    std::vector<std::shared_ptr<zek::event::Event>> events;
    {
        std::lock_guard lock(owner.mutex);
        events = owner.events;
    }
    // Gathers the positions of the two event kinds that matter here. Others, such as the end of
    // the job, may lie between them without upsetting the check.
    std::vector<size_t> at;
    for (size_t i = 0; i < events.size(); ++i) {
        if (std::dynamic_pointer_cast<kren::event::PaymentOrderEvent>(events[i])
            || std::dynamic_pointer_cast<kren::event::OpenUrlEvent>(events[i]))
            at.push_back(i);
    }
    ASSERT_EQ(at.size(), 2u);
    // The casts carry the check on the order: if the page were opened before the order was
    // announced, both would give null.
    const auto placed = std::dynamic_pointer_cast<kren::event::PaymentOrderEvent>(events[at[0]]);
    const auto open = std::dynamic_pointer_cast<kren::event::OpenUrlEvent>(events[at[1]]);
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(std::make_tuple(
                  placed->paymentId, placed->startAddress, placed->successAddress, placed->failureAddress),
        std::make_tuple(std::string("P1"), std::string("https://pay.example.test/start?x=1"),
            std::string("https://pay.example.test/ok"), std::string("https://pay.example.test/ng")));

    const auto& param = *open->request;
    EXPECT_EQ(param.url, "https://pay.example.test/start?x=1");
    EXPECT_EQ(std::make_tuple(param.width, param.height), std::make_tuple(640, 640));
    // Compared for equality, so an additional option would fail as well as a missing one.
    EXPECT_EQ(
        param.options, kren::platform::WebView::kOptionCloseBox | kren::platform::WebView::kOptionBareView);
    // The request ties addresses to events: the success address gives a PaymentEvent, the failure
    // address some other kind of event, and an address that is neither gives null.
    EXPECT_NE(
        std::dynamic_pointer_cast<kren::event::PaymentEvent>(param.getValue("https://pay.example.test/ok")),
        nullptr);
    const auto failure = param.getValue("https://pay.example.test/ng");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<kren::event::PaymentEvent>(failure), nullptr);
    EXPECT_EQ(param.getValue("https://pay.example.test/other"), nullptr);

    // Asserted before the loop because the handler is called there.
    ASSERT_TRUE(open->onNavigated);
    HelperProbe helper;
    // The close button follows the host of the page. It is enabled on the host of the start
    // address, over http as well as https and also when the address has no scheme, and disabled
    // elsewhere. Hosts are compared whole, so a longer name that merely begins with the payment
    // host counts as another one.
    for (const char* address :
        { "https://pay.example.test/step2", "https://other.example.test/", "http://pay.example.test/a",
            "https://pay.example.test.evil/", "pay.example.test/x", "pay.example.test" })
        open->onNavigated(helper, address);
    EXPECT_EQ(helper.states, (std::vector<bool> { true, false, true, false, true, true }));
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(AchievementShopReplies, AnOrderWithoutASecurePageOrATextOpensNothing)
{
    const json base = { { "payment_id", "P1" }, { "payment_start", "https://pay.example.test/start" },
        { "payment_success", "https://pay.example.test/ok" },
        { "payment_failure", "https://pay.example.test/ng" } };
    std::vector<json> bad;
    for (const char* start : { "http://pay.example.test/start", "javascript:alert(1)", "file:///etc/passwd",
             "https://", "pay.example.test/start" }) {
        json order = base;
        order["payment_start"] = start;
        bad.push_back(order);
    }
    // Each of the four texts is tried once left out and once as a number. Together with the five
    // start addresses that makes 13 replies, each of which must cost exactly one error.
    for (const char* key : { "payment_id", "payment_start", "payment_success", "payment_failure" }) {
        json missing = base;
        missing.erase(key);
        bad.push_back(missing);
        json number = base;
        number[key] = 1;
        bad.push_back(number);
    }
    start(bad);
    for (size_t i = 0; i < bad.size(); ++i) {
        ASSERT_TRUE(callApi("orderShopItem", { { "sku_id", 1 } }));
        EXPECT_EQ(owner.count<ErrorEvent>(), i + 1) << bad[i].dump();
    }
    // The order event is withheld too, although some of these replies differ from a good one only
    // in the start address: the reply is checked before anything is posted.
    EXPECT_EQ(owner.count<kren::event::PaymentOrderEvent>(), 0u);
    EXPECT_EQ(owner.count<kren::event::OpenUrlEvent>(), 0u);
}

TEST_F(AchievementShopReplies, PurchaseRepliesCarryTheRequestsCheck)
{
    // The check is what the request sends; the code, confirm and result are what the event must
    // then hold.
    struct Case {
        json reply;
        int check;
        int32_t code;
        const char* confirm;
        const char* result;
    };
    // A code of 0.0 passes as 0. A confirm that is a number, a result that is null and members
    // left out all give empty texts. The third reply carries a check of 0 while its request sent
    // 1, and the event must show the request's value.
    const std::vector<Case> cases = {
        // The envelope turns a non-zero body code into an error before any handler reads it.
        { { { "code", 0 }, { "confirm", "sure?" }, { "result", "done" } }, 0, 0, "sure?", "done" },
        { { { "code", 0.0 }, { "confirm", 12 } }, 1, 0, "", "" },
        { { { "code", 0 }, { "result", nullptr }, { "check", 0 } }, 1, 0, "", "" },
    };
    std::vector<json> script;
    for (const Case& c : cases)
        script.push_back(c.reply);
    start(script);
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(callApi("purchaseHCShop", { { "sku_id", 1001 }, { "check", cases[i].check } }));
        const auto posted = owner.all<kren::event::PurchaseEvent>();
        // One more event for each call, so the last one in the list belongs to the current case.
        ASSERT_EQ(posted.size(), i + 1);
        const auto& event = *posted.back();
        EXPECT_EQ(std::make_tuple(event.code, event.confirm, event.result, event.check),
            std::make_tuple(cases[i].code, std::string(cases[i].confirm), std::string(cases[i].result),
                cases[i].check != 0))
            << i;
    }
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(AchievementShopReplies, APurchaseReplyWithoutACodeIsMalformed)
{
    // A code of another type is refused by the envelope or by the handler; either way one error.
    start({ { { "code", "3" } }, { { "code", nullptr } } });
    ASSERT_TRUE(callApi("purchaseHCShop", { { "sku_id", 1 }, { "check", 0 } }));
    ASSERT_TRUE(callApi("purchaseHCShop", { { "sku_id", 1 }, { "check", 0 } }));
    // One error for the code sent as text and one for the null code: even a lone null is not taken
    // as 0, unlike a missing confirm or result.
    EXPECT_EQ(owner.count<ErrorEvent>(), 2u);
    EXPECT_EQ(owner.count<kren::event::PurchaseEvent>(), 0u);
}

TEST_F(AchievementShopReplies, AnAlbumEntryWithMoreThanFiveRaritiesFillsFiveSlots)
{
    // Eight entries for five slots. Each has its own piece and hash, so the slots show which
    // entries were taken.
    json rarities = json::array();
    for (int i = 1; i <= 8; ++i)
        rarities.push_back({ { "piece", i }, { "hash", "h" + std::to_string(i) } });
    start({ { { "list", json::array({ { { "pid", "5" }, { "name", "a" }, { "rarities", rarities } } }) } } });
    ASSERT_TRUE(callApi("getAlbum"));
    const auto loaded = generic(kren::event::Event::albumListLoaded);
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_EQ(loaded[0]->albumList->size(), 1u);
    const auto& slots = (*loaded[0]->albumList)[0].slots;
    ASSERT_EQ(slots.size(), 5u);
    // The fifth slot holds the fifth entry, so the surplus ones, 6 to 8, are dropped and do not
    // overwrite earlier slots. The reply still counts as well formed.
    EXPECT_EQ(slots[4].piece, 5);
    EXPECT_EQ(slots[4].hash, "h5");
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}
