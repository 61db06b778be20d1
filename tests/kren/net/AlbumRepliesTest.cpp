// The album and profile-picture replies against the scripted HTTPS peer: the
// album list with its new marks and the cache invalidations it causes, the
// album image job with its cache, and the profile pictures held and posted.

#include "WebClientFixture.h"

#include "kren/client/records/AlbumCache.h"
#include "kren/client/records/AlbumImage.h"
#include "kren/client/records/AlbumList.h"
#include "kren/event/EndRixJobEvent.h"
#include "kren/event/Event.h"
#include "kren/event/ProfileImageEvent.h"
#include "kren/render/Image.h"
#include "kren/server/Base64.h"
#include "kren/server/Curl.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

using kren::client::AlbumImage;
using kren::client::RixClient;
using kren::client::RixJob;
using kren::event::EndRixJobEvent;
using kren::event::ErrorEvent;
using kren::event::ProfileImageEvent;
using nlohmann::json;
using qvtest::WebPeer;

namespace {

// Encodes a picture of one colour as PNG. cv::Mat takes its rows first, so the height comes before
// the width, the reverse of this function's own parameters.
std::vector<uint8_t> picture(int width, int height)
{
    cv::Mat mat(height, width, CV_8UC3, cv::Scalar(10, 200, 30));
    std::vector<uint8_t> bytes;
    cv::imencode(".png", mat, bytes);
    return bytes;
}

std::string base64Picture(int width, int height)
{
    const std::vector<uint8_t> bytes = picture(width, height);
    return kren::server::base64Encode(bytes.data(), bytes.size());
}

// Null gives -1 by -1, which no real picture has, so a missing image is told apart from an image
// whose picture is empty.
cv::Size sizeOf(const std::shared_ptr<kren::render::Image>& image)
{
    return image == nullptr ? cv::Size(-1, -1) : image->picture().size();
}

// Drives the album and profile calls over the scripted peer, and gives direct access to the
// client's picture cache so that a test can fill it beforehand and look into it afterwards.
class AlbumReplies : public krentest::WebClientTest {
protected:
    void start(json script) { startSignedIn(std::move(script)); }

    bool run(const RixClient::Request& request) { return waitEnded(client->queueCurlJob(request)); }
    // The end events are counted before the job is queued. Counted afterwards, a job that had
    // already ended would be included and the wait would be for one that never comes.
    bool runAlbumJob(const std::shared_ptr<AlbumImage>& image)
    {
        const size_t ended = owner.count<EndRixJobEvent>();
        client->queueAlbumImageJob(image);
        return owner.waitForCount<EndRixJobEvent>(ended + 1);
    }
    // Index 0 is the sign-in request, so a test's first own request is at 1.
    json sentBody(size_t index) { return sentEnvelope(index)["body"]; }
    // A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test
    // runs on.
    void cache(uint32_t player, int32_t rarity, const std::string& hash)
    {
        AlbumImage request(player, rarity, 0);
        request.hash = hash;
        ASSERT_TRUE(client->getAlbumCache().storeImage(request, picture(20, 10)));
    }
    bool cached(uint32_t player, int32_t rarity)
    {
        AlbumImage request(player, rarity, 0);
        return client->getAlbumCache().loadImage(request);
    }
};

} // namespace

TEST_F(AlbumReplies, TheAlbumListMarksNewSlotsDropsEmptyEntriesAndInvalidatesTheCache)
{
    // The place in "rarities" decides the slot, so the empty object at the front leaves slot 0
    // blank and moves nothing up. The piece 2.9 is cut to 2, and the last entry has a piece but no
    // hash.
    const json list = json::array({
        { { "pid", "5" }, { "name", "五" },
            { "rarities",
                json::array({ json::object(), { { "piece", 3 }, { "hash", "h2" }, { "date", 501 } },
                    { { "piece", 2.9 }, { "hash", "h3" }, { "date", 500 } },
                    { { "piece", 1 }, { "hash", "h4" } }, { { "piece", 4 } } }) } },
        { { "pid", "6" }, { "name", "six" },
            { "rarities",
                json::array(
                    { { { "piece", 0 }, { "hash", "keep" } }, { { "piece", 0 }, { "hash", "new" } } }) } },
        { { "pid", "7" }, { "rarities", json::array({ { { "piece", 1 }, { "hash", "x" } } }) } },
    });
    start(json::array({ krentest::acceptedReply({ { "list", list } }, 8) }));
    owner.markers[3] = 500;
    // Rarities count from 1, slots from 0: rarity 2 of player 5 is slot 1, whose hash in the reply
    // is "h2". Two of the four pictures get a hash that differs from their listed one, one
    // matches, and the last belongs to the entry without a name.
    cache(5, 2, "old");
    cache(6, 1, "keep");
    cache(6, 2, "stale");
    cache(7, 1, "other");

    ASSERT_TRUE(callApi("getAlbum"));
    const auto loaded = generic(kren::event::Event::albumListLoaded);
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_NE(loaded[0]->albumList, nullptr);
    const auto& album = *loaded[0]->albumList;
    ASSERT_EQ(album.size(), 1u); // "6" has no piece, "7" no name
    EXPECT_EQ(album[0].playerId, 5u);
    EXPECT_EQ(album[0].name, "五");
    const auto& slots = album[0].slots;
    EXPECT_EQ(slots[0].piece, 0);
    EXPECT_TRUE(slots[0].hash.empty());
    EXPECT_EQ(std::make_tuple(slots[1].piece, slots[1].hash, slots[1].date, slots[1].isNew()),
        std::make_tuple(3, std::string("h2"), int64_t { 501 }, true));
    EXPECT_EQ(std::make_tuple(slots[2].piece, slots[2].date, slots[2].isNew()),
        std::make_tuple(2, int64_t { 500 }, false));
    EXPECT_EQ(std::make_tuple(slots[3].piece, slots[3].date, slots[3].isNew()),
        std::make_tuple(1, int64_t { 0 }, false));
    EXPECT_EQ(slots[4].piece, 0); // no hash: stays empty
    EXPECT_EQ(album.latestDate(), 501);

    // A cached picture is dropped when the list names another hash for it: "old" against "h2" and
    // "stale" against "new". "keep" matches and stays. Player 7's picture stays although its hash
    // differs, because that entry is skipped as a whole.
    EXPECT_FALSE(cached(5, 2));
    EXPECT_TRUE(cached(6, 1));
    EXPECT_FALSE(cached(6, 2));
    EXPECT_TRUE(cached(7, 1));
    // Player 6 counts as an album user although the entry is dropped from the list for having no
    // piece. Clearing the session empties the set.
    EXPECT_EQ(client->getAlbumUsers(), (std::set<uint32_t> { 5, 6 }));
    client->clearSession();
    EXPECT_TRUE(client->getAlbumUsers().empty());
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(AlbumReplies, AMalformedAlbumReplyPostsOneErrorAndNoAlbum)
{
    // A player id that is no number, missing rarities, a player id not sent as text, a piece sent
    // as text, and no list. Missing rarities are an error, whereas a missing name only skips the
    // entry.
    const json replies[] = {
        { { "list", json::array({ { { "pid", "x5" }, { "name", "a" }, { "rarities", json::array() } } }) } },
        { { "list", json::array({ { { "pid", "5" }, { "name", "a" } } }) } },
        { { "list", json::array({ { { "pid", 5 }, { "name", "a" }, { "rarities", json::array() } } }) } },
        { { "list",
            json::array({ { { "pid", "5" }, { "name", "a" },
                { "rarities", json::array({ { { "piece", "3" }, { "hash", "h" } } }) } } }) } },
        json::object(),
    };
    json script = json::array();
    // The replies are numbered on from 8, one for each call, in the order in which the loop below
    // asks for them.
    for (int i = 0; i < 5; ++i)
        script.push_back(krentest::acceptedReply(replies[i], 8 + i));
    start(script);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(callApi("getAlbum"));
        EXPECT_EQ(owner.count<ErrorEvent>(), static_cast<size_t>(i + 1)) << i;
    }
    EXPECT_TRUE(generic(kren::event::Event::albumListLoaded).empty());
}

TEST_F(AlbumReplies, AnAlbumPictureIsFetchedOnceThenServedFromTheCache)
{
    start(json::array(
        { krentest::acceptedReply({ { "hash", "hh" }, { "image", base64Picture(320, 240) } }, 8) }));
    auto full = std::make_shared<AlbumImage>(5, 2, 0);
    ASSERT_TRUE(runAlbumJob(full));
    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 2u);
    // The player id goes out as text, the rarity as a number.
    EXPECT_EQ(sentBody(1), json({ { "pid", "5" }, { "rarity", 2 } }));
    EXPECT_EQ(requests[1]["signature"], "ok");
    const auto loaded = generic(kren::event::Event::albumImageLoaded);
    ASSERT_EQ(loaded.size(), 1u);
    // The very object that was queued is filled in and posted, so whoever queued it can read the
    // result from its own pointer.
    EXPECT_EQ(loaded[0]->albumImage, full);
    EXPECT_EQ(full->hash, "hh");
    EXPECT_EQ(sizeOf(full->image), cv::Size(320, 240));

    // The same player and rarity with a last argument of 1 is answered from the picture just
    // stored. It comes out at half the width and height, 160 by 120 from 320 by 240, and under a
    // different event type.
    auto thumb = std::make_shared<AlbumImage>(5, 2, 1);
    ASSERT_TRUE(runAlbumJob(thumb));
    EXPECT_EQ(peer->requests().size(), 2u); // no request
    const auto thumbs = generic(9);
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_EQ(thumbs[0]->albumImage, thumb);
    EXPECT_EQ(sizeOf(thumb->image), cv::Size(160, 120));
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(AlbumReplies, AnAlbumPictureReplyWithoutImageGivesNothing)
{
    // The first reply has a hash but no picture, the second a picture but no hash. Either gap
    // leaves the object untouched, the cache empty and no event but the end of the job.
    start(json::array({ krentest::acceptedReply({ { "hash", "hh" } }, 8),
        krentest::acceptedReply({ { "image", base64Picture(4, 4) } }, 9) }));
    for (int i = 0; i < 2; ++i) {
        auto image = std::make_shared<AlbumImage>(5, 2, 0);
        ASSERT_TRUE(runAlbumJob(image));
        EXPECT_TRUE(image->hash.empty());
        EXPECT_EQ(image->image, nullptr);
    }
    EXPECT_TRUE(generic(kren::event::Event::albumImageLoaded).empty());
    EXPECT_FALSE(cached(5, 2));
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}

TEST_F(AlbumReplies, AnAlbumPictureReplyThroughTheDispatchPostsNothing)
{
    start(
        json::array({ krentest::acceptedReply({ { "hash", "hh" }, { "image", base64Picture(8, 8) } }, 8) }));
    // Sent as a plain call, not as an album image job, the same kind of reply has no image object
    // to fill. Its good picture is neither posted nor cached.
    const size_t before = owner.eventCount();
    ASSERT_TRUE(callApi("getAlbumImage", { { "pid", "5" }, { "rarity", 1 } }));
    EXPECT_EQ(owner.eventCount(), before + 1); // its end event only
    EXPECT_FALSE(cached(5, 1));
}

TEST_F(AlbumReplies, ProfilePicturesArePostedAndTheOwnOneIsHeld)
{
    start(json::array({
        krentest::acceptedReply(
            { { "list",
                json::array({ { { "pid", "123" }, { "image", base64Picture(64, 48) } },
                    { { "pid", "9" }, { "image", base64Picture(32, 24) } }, { { "pid", "10" } } }) } },
            8),
        krentest::acceptedReply(json::object(), 9),
        krentest::acceptedReply(
            { { "image", kren::server::base64Encode(reinterpret_cast<const uint8_t*>("junk"), 4) } }, 10),
    }));
    // Only player 9 is asked for, but the events follow the reply: 123 and 9 are posted in the
    // order listed, and 10, which has no image, gets no event.
    ASSERT_TRUE(run(client->getProfileImageRequest(9)));
    EXPECT_EQ(sentBody(1), json({ { "pid", json::array({ "9" }) } }));
    auto events = owner.all<ProfileImageEvent>();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->playerId, 123u);
    EXPECT_EQ(sizeOf(events[0]->image), cv::Size(64, 48));
    EXPECT_EQ(events[1]->playerId, 9u);
    EXPECT_EQ(sizeOf(events[1]->image), cv::Size(32, 24));
    // The held picture is the same object as the one in the own player's event, not a second
    // decoding of it.
    EXPECT_EQ(client->getProfileImage(), events[0]->image);

    // The reset's reply without a picture: an empty one for the own player;
    // the held one stays.
    ASSERT_TRUE(callApi("setProfileImage"));
    events = owner.all<ProfileImageEvent>();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2]->playerId, 123u);
    EXPECT_EQ(events[2]->image, nullptr);
    EXPECT_EQ(sizeOf(client->getProfileImage()), cv::Size(64, 48));

    // Bytes that are no picture: an empty picture, held.
    ASSERT_TRUE(callApi("setProfileImage", { { "image", "AAAA" } }));
    events = owner.all<ProfileImageEvent>();
    ASSERT_EQ(events.size(), 4u);
    // Bytes that do not decode give an image object with an empty picture, whereas a reply without
    // any image gives null. The difference matters: null leaves the held 64 by 48 picture alone,
    // while the empty one replaces it.
    ASSERT_NE(events[3]->image, nullptr);
    EXPECT_TRUE(events[3]->image->picture().empty());
    EXPECT_EQ(client->getProfileImage(), events[3]->image);
    EXPECT_EQ(owner.count<ErrorEvent>(), 0u);
}
