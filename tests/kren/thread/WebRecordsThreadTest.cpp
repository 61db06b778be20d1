// The records the web worker fills while the frame thread reads them: the achievement store (masters
// replaced, records merged, marks set and cleared on the other side), the player-level master and the
// ranking store. The worker side is the real worker reading replies from the loopback peer where a reply
// exists, and a second thread otherwise; the reading side checks what it sees is whole.

#include "../client/web/FakeRixOwner.h"
#include "../net/WebPeer.h"

#include "kren/client/records/AchievementModel.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/RankingStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/EndRixJobEvent.h"
#include "kren/event/GetAchievementRecordEvent.h"
#include "kren/server/Curl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kren::client::RixClient;
using nlohmann::json;

namespace {

// Takes the body by value, so the code 0 is added to a copy and the caller's json stays as it was.
// The number given as `no` goes into the reply's header.
json accepted(json body, int no)
{
    body["code"] = 0;
    return { { "json", { { "header", { { "status", 0 }, { "no", no } } }, { "body", body } } } };
}

// The serial runs through the whole entry, so values mixed from two replies can be told apart:
// serial 9 must come with count 9 and progress "9". A serial divisible by 3 gets an initDate of 0,
// the others 10.
json recordEntry(int id, int serial)
{
    return { { "id", id }, { "serial", serial }, { "initSerial", serial }, { "count", serial },
        { "date", 100 + serial }, { "initDate", serial % 3 == 0 ? 0 : 10 }, { "activeDate", 100 + serial },
        { "gameid", "g" + std::to_string(serial) }, { "initGameId", "i" },
        { "progress", std::to_string(serial) } };
}

} // namespace

TEST(WebRecordsThread, WorkerMergesAchievementsWhileTheFrameThreadReadsAndMarks)
{
    constexpr int kReplies = 30;
    json masters = json::array();
    // The order runs against the id: id 8 gets order 0 and id 1 order 7, so a list sorted by order
    // starts with id 8.
    for (int id = 1; id <= 8; ++id)
        masters.push_back({ { "id", id }, { "order", 8 - id }, { "type", 100 } });
    json script = json::array({ accepted({ { "pid", "123" }, { "transaction_id", "tok" } }, 7) });
    int no = 8;
    // Of the 30 replies, those at 0, 5, 10, 15, 20 and 25 carry masters and the other 24 carry
    // records. Masters come first, so the records that follow have something to refer to.
    for (int i = 0; i < kReplies; ++i) {
        if (i % 5 == 0) {
            script.push_back(accepted({ { "achievements", masters } }, no++));
            continue;
        }
        json records = json::array();
        for (int id = 1; id <= 8; ++id)
            records.push_back(recordEntry(id, i + id));
        script.push_back(accepted({ { "pid", "123" }, { "achievements", records } }, no++));
    }
    qvtest::WebPeer peer(script, kren::client::RixSettings::defaults().applicationKey,
        qvtest::WebPeer::Trust::Trusted, krentest::sessionArgument());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    qvtest::TempDir dir;
    krentest::FakeRixOwner owner;
    auto settings = krentest::testSettings(peer.caFile(), std::chrono::milliseconds(2000));
    settings.albumFolder = dir.str();
    auto client = std::make_unique<RixClient>(owner, settings);
    owner.client = client.get();
    client->setBaseAddress(peer.url("/game/quorvane"));
    owner.context->getOption().accessId = 77;
    owner.context->getOption().securityCode = "sc";
    owner.markers[6] = 115;
    client->queueLoginJob({});
    ASSERT_TRUE(owner.waitForCount<kren::event::EndRixJobEvent>(1));

    // The requests repeat the i % 5 choice of the script above; the two loops must stay in step,
    // or a job would be answered with the other kind of reply.
    for (int i = 0; i < kReplies; ++i) {
        auto request = client->buildRequest(
            client->getBaseAddress() + "/main/app", i % 5 == 0 ? "loadAchievement" : "getAchievement");
        request->request()["body"] = json::object();
        client->queueCurlJob(request);
    }

    // The frame thread's side, until the last job ended.
    auto& store = client->getAchievementStore();
    bool whole = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // One end event for the login and one for each of the 30 queued jobs, 31 in all.
    while (owner.count<kren::event::EndRixJobEvent>() < static_cast<size_t>(kReplies + 1)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the worker did not finish its jobs";
        // Null until the first masters have been applied, which is no failure.
        const auto sorted = store.getSortedMasters();
        if (sorted) {
            whole = whole && sorted->size() == 8u && sorted->front()->id == 8;
        }
        const auto records = store.getRecords();
        for (const auto& [id, record] : records->snapshot()) {
            // A record's values belong to one reply: serial, count and progress agree.
            whole = whole && record->count == record->serial
                && record->progress == std::to_string(record->serial) && record->master != nullptr
                && record->master->id == id;
        }
        if (const auto next = records->nextUnmarked()) {
            whole = whole && next->isAchieved() && !next->isMarked();
        }
        // The replies date their records from 102 (reply 1, id 1) to 137 (reply 29, id 8), so both
        // limits fall inside that span while the worker is still merging.
        records->markUpTo(120);
        records->unmarkAfter(110);
        // No master has id 99. The answer for id 3 depends on how far the worker has come, so that
        // call is made only for its concurrent read.
        whole = whole && !store.isAchieved(99);
        store.isAchieved(3);
    }
    EXPECT_TRUE(whole);
    EXPECT_EQ(
        owner.count<kren::event::GetAchievementRecordEvent>(), static_cast<size_t>(kReplies - kReplies / 5));
    EXPECT_EQ(owner.count<kren::event::ErrorEvent>(), 0u);
    // The 24 record replies name the same eight ids, so merging must leave 8 records, not 192.
    EXPECT_EQ(store.getRecords()->size(), 8u);
    // The worker is stopped before the client it runs on is destroyed.
    static_cast<tov::thread::Thread&>(*client).stop();
    client.reset();
}

TEST(WebRecordsThread, LevelsAndRankingsAreReplacedWhileTheFrameThreadReads)
{
    // Counts the store's calls in atomics, as the store is used from both threads.
    class Owner : public kren::client::RankingStore::Owner {
    public:
        void requestRanking(int32_t, int32_t) override { ++requests; }
        void postEvent(std::shared_ptr<zek::event::Event>) override { ++events; }
        std::atomic<int> requests { 0 };
        std::atomic<int> events { 0 };
    } owner;
    kren::client::RankingStore rankings(owner);
    kren::client::PlayerLevelMaster levels;
    constexpr int kRounds = 400;
    std::atomic<bool> done { false };

    std::thread worker([&] {
        for (int round = 0; round < kRounds; ++round) {
            auto set = std::make_shared<kren::client::PlayerLevelSet>();
            // One to seven levels, growing with the round and then starting over: round 6 gives
            // ids 1 to 7, round 7 only id 1.
            for (int id = 1; id <= 1 + round % 7; ++id)
                set->add(std::make_shared<kren::client::PlayerLevel>(
                    id, "L" + std::to_string(id), "s", 1, id, 0, 0, id, 0));
            levels.setLevels(set);
            kren::client::setMaxPlayerLevel(levels.getTopLevel());

            // The area and type follow from the same round, and 6 divides 30, so type 4 is stored
            // only under areas 4, 10, 16, 22 and 28.
            auto ranking = std::make_shared<kren::client::Ranking>(round % 30, round % 6);
            // All places are filled before the ranking is stored, so the reader may expect a user
            // in any ranking it finds.
            for (size_t place = 0; place < kren::client::Ranking::kPlaces; ++place)
                ranking->users[place]
                    = std::make_shared<kren::client::UserInfo>(static_cast<uint32_t>(place + 1));
            rankings.store(ranking);
            rankings.setRankingKey(round % 6, "k" + std::to_string(round));
            // Multiples of 9 leave 0 or 3 modulo 6, so this never removes the type 4 rankings
            // looked up below.
            if (round % 9 == 0)
                rankings.remove(round % 30, round % 6);
        }
        done = true;
    });

    bool whole = true;
    int reads = 0;
    // Reads at least once, even when the worker is done before the loop begins.
    while (!done || reads == 0) {
        ++reads;
        const auto sorted = levels.getSortedLevels();
        if (sorted) {
            // The list is the one of a single reply: ids 1 to n without gaps.
            for (size_t i = 0; i < sorted->size(); ++i)
                whole = whole && (*sorted)[i]->id == static_cast<int32_t>(i + 1);
            // May already come from a later set than the sorted list, so only a bound that holds
            // for each set is checked.
            whole = whole && levels.getTopLevel() >= 1;
        }
        levels.isLevelReached(2, 3);
        kren::client::isMaxPlayerLevel(3);
        kren::client::findLevelIdByName("L2");
        rankings.request(reads % 30, 2);
        rankings.has(1, 3);
        if (const auto held = rankings.find(reads % 30, 4))
            whole = whole && held->type == 4 && held->users[9] != nullptr;
        std::set<uint32_t> ids;
        rankings.collectUserIds(ids);
        // The empty case comes first because rbegin of an empty set must not be dereferenced.
        whole = whole && (ids.empty() || *ids.rbegin() <= 10u);
        rankings.removeType(0);
        rankings.getRankingKey();
    }
    worker.join();
    EXPECT_TRUE(whole);
    // At least one event for each of the 400 rounds.
    EXPECT_GT(owner.events.load(), kRounds - 1);
    // The maximum is set through a free function and outlives the local master, so it is put back
    // to 0 for the tests that follow.
    kren::client::setMaxPlayerLevel(0);
}
