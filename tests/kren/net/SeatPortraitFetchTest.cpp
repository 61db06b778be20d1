// A remote seat's picture fetched from the scripted binary-cache peer through the binary server:
// a stored record reaches the seat's view and is fetched again 2 s (plus the request's time) later;
// a picture that is not there yet is asked for again after growing delays.

#include "../battle/BattleFixture.h"
#include "../battle/PortraitViews.h"

#include "kren/server/BinaryServer.h"

#include "CachePeer.h"
#include "WaitFor.h"

#include "engine/render/Bitmap.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

using kren::battle::Player;
using nlohmann::json;

// Fetches a seat's picture from a scripted cache peer through a real binary server and follows it
// to the player and the portrait view. The fixture puts a player that hands out the test's server
// into seat 1 of a battle table. A test sets the picture key, then advances the player's timer by
// hand, so no real delay passes between fetches; only the peer's answer is waited for.
class StorePlayer : public Player {
public:
    using Player::Player;
    std::shared_ptr<kren::server::BinaryServer> binaryServer() const override { return server; }
    std::shared_ptr<kren::server::BinaryServer> server;
};

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    for (const std::uint8_t byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        out += pair;
    }
    return out;
}

bincache::Key pictureKey(std::uint32_t n)
{
    bincache::Key key;
    key.assign({ 'P', 'I', 'C', 'T' }, n, 0, 9);
    return key;
}

struct Fetch {
    explicit Fetch(const json& behaviour)
        : peer(behaviour)
    {
        server = std::make_shared<kren::server::BinaryServer>("127.0.0.1", peer.port());
        server->begin();
        player = std::make_shared<StorePlayer>(table.sight, 1);
        player->server = server;
        table.sight->players[1] = player;
    }
    // Runs before the members are destroyed, so the server stops while the peer, table and player
    // still exist. One test stops the server itself first, so a second stop has to be harmless.
    ~Fetch() { server->stop(); }

    bool pending() const { return (player->playerFlags() & Player::pictureFetchPending) != 0; }
    // Runs the frame that makes the timer due, then waits for the answer.
    bool fetchOnce()
    {
        // Advances by exactly the time left; a timer already below zero counts as due now.
        player->update(std::max(0.0, player->fetchTimer().seconds));
        if (!pending()) {
            ADD_FAILURE() << "no request went out";
            return false;
        }
        return qvtest::waitFor([&] { return !pending(); }, std::chrono::seconds(20));
    }

    qvtest::CachePeer peer;
    krentest::BattleTable table;
    std::shared_ptr<kren::server::BinaryServer> server;
    std::shared_ptr<StorePlayer> player;
};

TEST(SeatPortraitFetch, AStoredPictureReachesTheViewAndIsFetchedAgain)
{
    // The head pair is the focus point, x 30 and y 12, big-endian, followed by a zero tag; the
    // JPEG starts at byte 12.
    std::vector<std::uint8_t> record { 0, 0, 0, 30, 0, 0, 0, 12, 0, 0, 0, 0 };
    std::vector<std::uint8_t> jpeg;
    cv::imencode(".jpg", cv::Mat(24, 40, CV_8UC3, cv::Scalar(0, 200, 0)), jpeg);
    record.insert(record.end(), jpeg.begin(), jpeg.end());
    json behaviour;
    const bincache::Key key = pictureKey(7);
    behaviour["blobs"][hex(std::vector<std::uint8_t>(key.bytes.begin(), key.bytes.end()))] = hex(record);
    Fetch fetch(behaviour);
    ASSERT_NE(fetch.peer.port(), 0);
    ASSERT_TRUE(fetch.server->waitStarted());

    krentest::PortraitViews views;
    const auto view = views.make();
    fetch.player->attachPortrait(view);
    fetch.player->setMediaKeys(pictureKey(7), bincache::Key(), bincache::Key());

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(fetch.fetchOnce());
    // Measured around the whole fetch, so it is an upper bound for the request time that is added
    // to the 2 s.
    const std::chrono::duration<double> bound = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(fetch.player->latestBitmap());
    EXPECT_EQ(fetch.player->latestBitmap()->width(), 40);
    EXPECT_EQ(fetch.player->latestBitmap()->height(), 24);
    EXPECT_EQ(fetch.player->latestFocus(), glm::ivec2(30, 12));
    const auto mesh = krentest::PortraitViews::mesh(*view);
    ASSERT_TRUE(views.takeFrame(*mesh));
    // The view's focus is a fraction of the picture's size: 30 / 40 = 0.75 and 12 / 24 = 0.5.
    EXPECT_EQ(mesh->focus(), glm::vec2(0.75f, 0.5f));
    const double next = fetch.player->fetchTimer().seconds;
    EXPECT_GT(next, 2.0);
    EXPECT_LE(next, 2.0 + bound.count());
    EXPECT_EQ(fetch.player->retryCount(), 0);

    // Not yet due: no request; due: the same record again.
    fetch.player->update(next / 2.0);
    EXPECT_FALSE(fetch.pending());
    ASSERT_TRUE(fetch.fetchOnce());
    EXPECT_TRUE(views.takeFrame(*mesh));
}

TEST(SeatPortraitFetch, APictureNotReadyIsAskedForAfterGrowingDelays)
{
    Fetch fetch(json { { "missing_status", -1012 } });
    ASSERT_NE(fetch.peer.port(), 0);
    ASSERT_TRUE(fetch.server->waitStarted());
    fetch.player->setMediaKeys(pictureKey(8), bincache::Key(), bincache::Key());
    // Each miss adds 0.2 s to the delay, from 0.4 after the first to 1.2 after the fifth.
    for (const double delay : { 0.4, 0.6, 0.8, 1.0, 1.2 }) {
        ASSERT_TRUE(fetch.fetchOnce());
        EXPECT_NEAR(fetch.player->fetchTimer().seconds, delay, 1e-9);
    }
    EXPECT_EQ(fetch.player->retryCount(), 5);
    EXPECT_FALSE(fetch.player->latestBitmap());
}

TEST(SeatPortraitFetch, TheCompletionOfAGonePlayerDoesNothing)
{
    Fetch fetch(json { { "missing_status", -1012 } });
    ASSERT_NE(fetch.peer.port(), 0);
    ASSERT_TRUE(fetch.server->waitStarted());
    fetch.player->setMediaKeys(pictureKey(9), bincache::Key(), bincache::Key());
    // The timer is due at once after the keys are set, so a step of 0 sends the request.
    fetch.player->update(0.0);
    ASSERT_TRUE(fetch.pending());
    std::weak_ptr<Player> gone = fetch.player;
    // The table and the fixture each hold the player. Once both let go it must be gone, which
    // shows that the request under way does not keep it alive.
    fetch.table.sight->players.erase(1);
    fetch.player.reset();
    EXPECT_TRUE(gone.expired());
    // The answer still arrives and is dropped; stopping delivers whatever is left.
    fetch.server->stop();
    EXPECT_TRUE(gone.expired());
}

} // namespace
