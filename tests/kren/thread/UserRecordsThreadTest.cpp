// The user records, the ranking store and the icon store read and bound on the test thread (as the frame
// thread does) while the web worker applies a run of user, ranking and icon replies to the same records.
// Each reply writes a player's name and icon key together, so a reader must never see them from two
// different replies; ThreadSanitizer checks the rest.

#include "../client/web/FakeRixOwner.h"
#include "../net/WebPeer.h"

#include "kren/client/records/IconStore.h"
#include "kren/client/records/RankingStore.h"
#include "kren/event/EndRixJobEvent.h"
#include "kren/server/Curl.h"
#include "kren/text/TextMeshObject.h"

#include <gtest/gtest.h>

using kren::client::RixClient;
using kren::client::UserInfo;
using kren::event::EndRixJobEvent;
using nlohmann::json;
using qvtest::WebPeer;

namespace {

json accepted(json body, int no)
{
    body["code"] = 0;
    return { { "json",
        { { "header", { { "status", 0 }, { "no", no }, { "time", 1000 } } }, { "body", body } } } };
}

// The index a name or icon key was written with ("n12", "i12").
std::string suffix(const std::string& text)
{
    return text.empty() ? text : text.substr(1);
}

} // namespace

TEST(UserRecordsThread, RecordsReadOnTheFrameThreadStayWholeWhileTheWorkerWritesThem)
{
    constexpr int kRounds = 25;
    const char* const methods[] = { "getUserInfo", "getRanking", "getIcon" };
    json script = json::array({ accepted({ { "pid", "5" }, { "transaction_id", "tok" } }, 7) });
    int no = 8;
    for (int i = 1; i <= kRounds; ++i) {
        const std::string n = std::to_string(i);
        const json user = { { "pid", "5" }, { "name", "n" + n }, { "icon", "i" + n }, { "money", n },
            { "type", i % 2 == 0 ? "member" : "user" },
            { "record",
                { { "count",
                    json::array(
                        { { { "count", 4 }, { "battle", i }, { "income", n }, { "point", n } } }) } } },
            { "ranking", json::array({ { { "area", 1 }, { "balance", n }, { "hiscore", n } } }) } };
        script.push_back(accepted({ { "list", json::array({ user }) } }, no++));
        script.push_back(accepted(
            { { "area", 1 }, { "type", 0 }, { "ranking_key", "k" + n },
                { "list",
                    json::array(
                        { { { "pid", "5" }, { "name", "n" + n }, { "icon", "i" + n }, { "point", 1000 - i } },
                            { { "pid", "6" }, { "name", "n" + n }, { "icon", "i" + n } } }) } },
            no++));
        script.push_back(
            accepted({ { "icon", json::array({ { { "name", "i" + n }, { "image", "AQID" } } }) } }, no++));
    }
    WebPeer peer(script, kren::client::RixSettings::defaults().applicationKey, WebPeer::Trust::Trusted,
        krentest::sessionArgument());
    ASSERT_NE(peer.port(), 0) << peer.errors();
    krentest::FakeRixOwner owner;
    auto own = std::make_shared<UserInfo>(5);
    own->name = "n0";
    own->icon = "i0";
    owner.users[5] = own;
    RixClient client(owner, krentest::testSettings(peer.caFile(), std::chrono::milliseconds(2000)));
    owner.client = &client;
    client.setBaseAddress(peer.url("/game/quorvane"));
    owner.context->getOption().accessId = 77;
    owner.context->getOption().securityCode = "sc";
    client.queueLoginJob({});
    ASSERT_TRUE(owner.waitForCount<EndRixJobEvent>(1));

    const size_t jobs = static_cast<size_t>(kRounds) * std::size(methods) + 1;
    for (int i = 0; i < kRounds; ++i) {
        for (const char* method : methods)
            client.queueCurlJob(client.buildRequest(client.getBaseAddress() + "/main/app", method));
    }

    auto slot = std::make_shared<kren::text::TextMeshObject>(nullptr, nullptr);
    size_t reads = 0;
    size_t torn = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (owner.count<EndRixJobEvent>() < jobs && std::chrono::steady_clock::now() < deadline) {
        const auto user = owner.user(5);
        ASSERT_EQ(user, own); // the record the map held stays the one that is changed
        {
            std::lock_guard lock(*user);
            if (suffix(user->name) != suffix(user->icon))
                ++torn;
            (void)user->total.battle;
        }
        (void)user->getAssetValue();
        (void)user->getAreaValue(1, 0);
        (void)user->isMember();
        (void)user->getTotalRecord();
        if (const auto ranking = owner.rankings.find(1, 0)) {
            for (const auto& placed : ranking->users) {
                if (placed)
                    (void)placed->getName();
            }
        }
        owner.icons.bindUser(5, slot);
        owner.icons.pruneListeners();
        (void)slot->hasImageData();
        ++reads;
    }
    ASSERT_EQ(owner.count<EndRixJobEvent>(), jobs);
    EXPECT_EQ(torn, 0u);
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(owner.count<kren::event::ErrorEvent>(), 0u);
    // The last replies won.
    EXPECT_EQ(own->getName(), "n" + std::to_string(kRounds));
    EXPECT_EQ(own->getAreaValue(1, 0), tov::Bignum(1000 - kRounds));
    owner.icons.pruneListeners();
    owner.icons.bindUser(5, slot);
    EXPECT_TRUE(slot->hasImageData());
    static_cast<tov::thread::Thread&>(client).stop();
}
