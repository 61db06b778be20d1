// The player's picture upload through the binary server, against the
// scripted binary-cache peer: the blob stored under the own image key is the
// head pair and the tag, big-endian, followed by the picture bytes.

#include "kren/server/BinaryServer.h"
#include "kren/server/Client.h"
#include "kren/server/socket/SecureSocket.h"

#include "CachePeer.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Sends a picture out through a client and reads the stored blob back through the same binary
// server, comparing it byte by byte. The client subclass only hands out the server the test has
// started. The server must be running before the upload, and the upload must have ended before the
// read, or the read could miss the blob. The read's callback and the test body share their results
// under one mutex.
class UploadClient : public kren::server::Client {
public:
    using Client::Client;
    std::shared_ptr<kren::server::BinaryServer> getBinaryServer() override { return server; }
    std::shared_ptr<kren::server::BinaryServer> server;
};

TEST(PictureUpload, BlobUnderTheOwnImageKey)
{
    qvtest::CachePeer peer;
    ASSERT_NE(peer.port(), 0);
    auto server = std::make_shared<kren::server::BinaryServer>("127.0.0.1", peer.port());
    server->begin();
    ASSERT_TRUE(server->waitStarted());

    auto client = std::make_shared<UploadClient>(std::make_shared<kren::server::socket::SecureSocket>());
    client->server = server;
    tov::Command seat;
    seat.parse("0 seat A0");
    client->onCommand(seat);
    tov::Command player;
    player.parse("0 player A0 me imagekey=PICT________314_________15_______9265");
    client->onCommand(player);
    // The upload's key comes from the player message, so both commands must be handled first; 314
    // is the first number in its imagekey text.
    const bincache::Key key = client->imageKey();
    ASSERT_EQ(key.value(0), 314u);

    std::vector<std::uint8_t> picture(100);
    // The step 7 is odd, so the 100 bytes all differ modulo 256 and a shifted or repeated piece
    // would show.
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_TRUE(client->storeBinary(
        std::make_shared<std::vector<std::uint8_t>>(picture), { 0x01020304, 0x05060708 }, 0xA1B2C3D4));
    ASSERT_TRUE(qvtest::waitFor([&] { return !client->isUploadInFlight(); }, std::chrono::seconds(20)));

    std::mutex mutex;
    std::vector<std::uint8_t> fetched;
    bool done = false;
    std::int32_t result = 1;
    ASSERT_TRUE(server->getData(
        key, [&](std::int32_t r, const bincache::Key&, std::shared_ptr<bincache::Binary> blob) {
            std::lock_guard lock(mutex);
            result = r;
            if (blob)
                fetched = blob->data;
            done = true;
        }));
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            std::lock_guard lock(mutex);
            return done;
        },
        std::chrono::seconds(20)));
    std::lock_guard lock(mutex);
    EXPECT_EQ(result, 0);
    // Two head words and the tag take 3 * 4 = 12 bytes, and 12 + 100 picture bytes make 112.
    ASSERT_EQ(fetched.size(), 112u);
    EXPECT_EQ(std::vector<std::uint8_t>(fetched.begin(), fetched.begin() + 12),
        (std::vector<std::uint8_t> { 1, 2, 3, 4, 5, 6, 7, 8, 0xA1, 0xB2, 0xC3, 0xD4 }));
    EXPECT_EQ(std::vector<std::uint8_t>(fetched.begin() + 12, fetched.end()), picture);
    server->stop();
}

} // namespace
