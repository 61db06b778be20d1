// The web-service client without a server: the session key, the two request envelopes, the reply
// table, the settings it reads, and the session queries.

#include "FakeRixOwner.h"

#include "kren/client/web/RixMethods.h"
#include "kren/client/web/RixSettings.h"
#include "kren/framework/MemoryOption.h"
#include "kren/server/Curl.h"

#include <gtest/gtest.h>

#include <set>

using kren::client::RixClient;
using kren::client::RixSettings;
using nlohmann::json;

namespace {

// The owner is declared first because the client is constructed with it, and so it also outlives
// the client. `owner.client` stays null here: a connection close would only be counted, and no
// stored record would be marked as the own player.
struct Client {
    explicit Client(RixSettings settings = RixSettings::defaults())
        : client(owner, std::move(settings))
    {
    }
    krentest::FakeRixOwner owner;
    RixClient client;
};

// Changes only the two values that shape the session key, on a copy of the defaults.
RixSettings withKeyConstants(uint32_t divisor, uint32_t mask)
{
    RixSettings settings = RixSettings::defaults();
    settings.sessionDivisor = divisor;
    settings.sessionMask = mask;
    return settings;
}

// The expected keys fit a player id split by the divisor, with the quotient and the remainder each
// XORed with the mask and written in decimal without padding or separators. For 1234567 and 1000
// that is "1234" and "567", then the token and the sequence.
TEST(RixClient, SessionKeyIsQuotientRemainderTokenAndSignedSequence)
{
    struct Case {
        uint32_t divisor, mask, playerId;
        std::string token;
        int32_t sequence;
        std::string key;
    };
    // With divisor 10 and a full mask, player 5 splits into 0 and 5, which become 4294967295 and
    // 4294967290. In the last case 42949672 and 95 become 42949671 and 80. That case also takes
    // the largest player id and the smallest sequence, written as a subtraction because 2147483648
    // does not fit an int32_t.
    const std::vector<Case> cases = {
        { 1000, 0, 1234567, "tok", 7, "1234567tok7" },
        { 1000, 0, 1234567, "tok", -5, "1234567tok-5" },
        { 1000, 0, 0, "", 0, "000" },
        { 10, 0xFFFFFFFFu, 5, "t", 1, "42949672954294967290t1" },
        { 100, 0x0Fu, 4294967295u, "", -2147483647 - 1, "4294967180-2147483648" },
    };
    for (const Case& c : cases) {
        Client made(withKeyConstants(c.divisor, c.mask));
        EXPECT_EQ(made.client.sessionKey(c.playerId, c.token, c.sequence), c.key) << c.playerId;
    }
}

// The whole JSON value is compared, so an extra, missing or differently typed member fails. Before
// any session the account header carries the number 0 for "no", while the application header
// carries the player id as the string "0" and an empty token.
TEST(RixClient, RequestEnvelopes)
{
    Client made;
    const auto account = made.client.makeRequest("https://example.invalid/main/newgame");
    EXPECT_EQ(account->request(),
        json({ { "body", json::object() }, { "header", { { "no", 0 }, { "platform", "pc" } } } }));

    const auto api = made.client.buildRequest("https://example.invalid/main/app", "getNote");
    EXPECT_EQ(api->request(),
        json({ { "body", json::object() },
            { "header", { { "method", "getNote" }, { "playerid", "0" }, { "token", "" } } } }));
}

TEST(RixClient, ReplyTableNamesAHandlerForEachHandledMethod)
{
    for (const char* method : { "updatePurchaseUserId", "linkVoskid", "checkShopOrder", "setNoteMarker",
             "setPriorNoteMarker", "setInfoMarker", "setAlbumMarker", "setShopMarker", "setAchievementMarker",
             "logout", "getAlbum", "getAlbumImage", "getProfileImage", "setProfileImage" })
        EXPECT_NE(RixClient::findReplyHandler(method), nullptr) << method;
    // The last three entries pin exact matching: an empty name, another letter case and a trailing
    // space must all miss.
    for (const char* method :
        { "appendFollow", "removeFollow", "editUserInfo", "loadUserInfo", "", "Logout", "logout " })
        EXPECT_EQ(RixClient::findReplyHandler(method), nullptr) << method;
}

TEST(RixClient, EveryKnownMethodButTheSilentOnesHasAReplyHandler)
{
    // Nothing to read in their replies; the user information job reads its own.
    const std::set<std::string_view> silent { "appendFollow", "removeFollow", "editUserInfo", "loadUserInfo",
        "modifyParam" };
    // Pins the size of the method list, so adding or removing a method fails here until the count,
    // and if need be `silent`, is updated.
    EXPECT_EQ(std::size(kren::client::method::all), 31u);
    // Checks both directions at once: a listed method without a handler must be in `silent`, and
    // one with a handler must not be.
    for (const std::string_view method : kren::client::method::all)
        EXPECT_EQ(RixClient::findReplyHandler(method) == nullptr, silent.count(method) != 0) << method;
}

TEST(RixClient, SettingsReadTheirKeysAndKeepDefaultsForBadValues)
{
    // The mask and the seed use 4294967295, the largest 32-bit value, to show that the upper bound
    // itself is accepted.
    kren::framework::MemoryOption good({ { "WEB_APP_KEY", "k" }, { "WEB_SESSION_DIVISOR", "97" },
        { "WEB_SESSION_MASK", "4294967295" }, { "WEB_PLATFORM", "linux" }, { "WEB_CA_FILE", "/tmp/ca.pem" },
        { "WEB_RETRY_MS", "1500" }, { "ALBUM_KEY_SEED", "4294967295" }, { "ALBUM_KEY_LENGTH", "65536" } });
    const RixSettings read = kren::client::readRixSettings(good);
    EXPECT_EQ(read.applicationKey, "k");
    EXPECT_EQ(read.sessionDivisor, 97u);
    EXPECT_EQ(read.sessionMask, 4294967295u);
    EXPECT_EQ(read.platform, "linux");
    EXPECT_EQ(read.curl.caFile, "/tmp/ca.pem");
    EXPECT_EQ(read.curl.retryWindow, std::chrono::milliseconds(1500));
    EXPECT_EQ(read.albumKeySeed, 4294967295u);
    EXPECT_EQ(read.albumKeyLength, 65536u);

    // Each value lies just outside its range: 4294967296 would wrap to 0 in 32 bits, and a zero
    // divisor could not divide a player id. The application key and the platform are absent, so
    // their checks below cover a missing key rather than a bad one.
    kren::framework::MemoryOption bad({ { "WEB_SESSION_DIVISOR", "0" }, { "WEB_SESSION_MASK", "4294967296" },
        { "WEB_RETRY_MS", "-1" }, { "ALBUM_KEY_SEED", "4294967296" }, { "ALBUM_KEY_LENGTH", "0" } });
    const RixSettings kept = kren::client::readRixSettings(bad);
    const RixSettings& defaults = RixSettings::defaults();
    EXPECT_EQ(kept.applicationKey, defaults.applicationKey);
    EXPECT_EQ(kept.sessionDivisor, defaults.sessionDivisor);
    EXPECT_EQ(kept.sessionMask, defaults.sessionMask);
    EXPECT_EQ(kept.platform, "pc");
    EXPECT_EQ(kept.curl.retryWindow, defaults.curl.retryWindow);
    EXPECT_EQ(kept.albumKeySeed, defaults.albumKeySeed);
    EXPECT_EQ(kept.albumKeyLength, defaults.albumKeyLength);
    // The defaults are checked on their own too, since comparing against them would pass even if
    // they were unusable.
    EXPECT_NE(defaults.albumKeyLength, 0u);
    EXPECT_EQ(defaults.applicationKey.size(), 32u);
    EXPECT_NE(defaults.sessionDivisor, 0u);
}

TEST(RixClient, UserRecordsComeFromTheGameClientOrAreMadeLoose)
{
    Client made;
    auto known = std::make_shared<kren::client::UserInfo>(5);
    made.owner.users[5] = known;
    EXPECT_EQ(made.client.findOrMakeUserInfo(5), known);
    const auto loose = made.client.findOrMakeUserInfo(6);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->pid, 6u);
    EXPECT_EQ(made.owner.users.count(6), 0u);
    // A loose record is not remembered, so asking again makes another. `loose` is still held here,
    // so the new record cannot reuse its address and the pointers must differ.
    EXPECT_NE(made.client.findOrMakeUserInfo(6), loose);
}

TEST(RixClient, SessionQueriesBeforeAnySessionAndAfterAReset)
{
    Client made;
    EXPECT_FALSE(made.client.isLoggedIn());
    EXPECT_FALSE(made.client.isLoadingUserInfo());
    EXPECT_EQ(made.client.getSequenceNumber(), 0);
    // Run on a client that never had a session, so the queue must stay empty and the user
    // information time must still read as 0.
    made.client.reset(false);
    EXPECT_FALSE(made.client.isLoadingUserInfo());
    EXPECT_EQ(made.client.secondsSinceUserInfo(), 0);
    // No session: the reset queues no logout.
    EXPECT_EQ(made.client.queuedJobCount(), 0u);
}

} // namespace
