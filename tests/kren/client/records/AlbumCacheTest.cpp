// The album image cache over a real scrambled SQLite file in a temporary
// data folder, with pictures made here: first and second runs, a file of
// another scrambling replaced, thumbnails, rows found, kept and dropped by
// hash, bytes that are no picture, and a folder that cannot hold the file.
// Also the album list's records.

#include "kren/client/records/AlbumCache.h"
#include "kren/client/records/AlbumImage.h"
#include "kren/client/records/AlbumList.h"
#include "kren/render/Image.h"
#include "kren/server/xorsql/CrypterVfs.h"
#include "kren/server/xorsql/SQLite3.h"
#include "kren/server/xorsql/XorCrypter.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

using kren::client::AlbumCache;
using kren::client::AlbumEntry;
using kren::client::AlbumImage;
using kren::client::AlbumList;
using kren::client::AlbumSlot;

namespace {

// Seed and length together define the scrambling. The cache and LockedAlbum must use the same pair
// to read one file; a test that wants a foreign file changes the seed by one.
constexpr uint32_t kSeed = 0x0badcafe;
constexpr uint32_t kLength = 1543;

// A picture of the given size whose pixels depend on `tone`, as PNG bytes.
std::vector<uint8_t> picture(int width, int height, int tone)
{
    cv::Mat mat(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        // The casts wrap at 256: column 300 with tone 9 gives 309, stored as 53. The pattern only
        // has to be repeatable, not smooth.
        for (int x = 0; x < width; ++x)
            mat.at<cv::Vec3b>(y, x) = cv::Vec3b(
                static_cast<uint8_t>(x + tone), static_cast<uint8_t>(y), static_cast<uint8_t>(tone));
    }
    std::vector<uint8_t> bytes;
    // PNG is lossless, so a decoded picture can be compared with the original pixel by pixel.
    cv::imencode(".png", mat, bytes);
    return bytes;
}

// Minus one by minus one stands for a request without an image, which differs from an image whose
// picture is empty.
cv::Size sizeOf(const AlbumImage& request)
{
    return request.image == nullptr ? cv::Size(-1, -1) : request.image->picture().size();
}

// Sixteen bytes are the length of SQLite's header string. A shorter file leaves zero bytes at the
// end.
std::string fileStart(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(16, '\0');
    in.read(bytes.data(), 16);
    return bytes;
}

// Each call makes a fresh request, so an image from an earlier load cannot pass for a hit. The
// size is written on a miss too.
bool load(AlbumCache& cache, uint32_t player, int32_t rarity, int32_t thumbnail, cv::Size& size)
{
    AlbumImage request(player, rarity, thumbnail);
    const bool found = cache.loadImage(request);
    size = sizeOf(request);
    return found;
}

bool store(AlbumCache& cache, uint32_t player, int32_t rarity, const std::string& hash,
    const std::vector<uint8_t>& bytes, int32_t thumbnail = 0)
{
    AlbumImage request(player, rarity, thumbnail);
    request.hash = hash;
    return cache.storeImage(request, bytes);
}

} // namespace

TEST(AlbumCacheTest, AFirstRunMakesFolderFileAndTableAndASecondRunFindsTheRows)
{
    qvtest::TempDir dir;
    const std::string folder = dir.str() + "/data/vosk/Quorvane";
    {
        // The inner block closes this cache before the file's bytes are read and a second cache
        // opens it, so the row found later must come from the disk.
        AlbumCache cache(folder, kSeed, kLength);
        EXPECT_FALSE(std::filesystem::exists(folder)); // nothing before the first use
        // The highest 32-bit unsigned player id would turn into -1 in a signed 32-bit column or
        // variable, so it must survive the round trip through the database.
        ASSERT_TRUE(store(cache, 4294967295u, 5, "h1", picture(320, 200, 9)));
    }
    ASSERT_TRUE(std::filesystem::exists(folder + "/album.db"));
    // A plain SQLite file begins with this text; a scrambled one must not. The explicit length 16
    // keeps the closing zero byte in the comparison.
    EXPECT_NE(fileStart(folder + "/album.db"), std::string("SQLite format 3\0", 16));

    AlbumCache again(folder, kSeed, kLength);
    cv::Size size;
    ASSERT_TRUE(load(again, 4294967295u, 5, 0, size));
    EXPECT_EQ(size, cv::Size(320, 200));
    EXPECT_FALSE(load(again, 4294967295u, 4, 0, size));
    EXPECT_FALSE(load(again, 7, 5, 0, size));
}

TEST(AlbumCacheTest, AFileOfAnotherScramblingIsDeletedAndMadeAnew)
{
    qvtest::TempDir dir;
    {
        AlbumCache other(dir.str(), kSeed + 1, kLength);
        ASSERT_TRUE(store(other, 1, 1, "h", picture(40, 30, 1)));
    }
    {
        AlbumCache cache(dir.str(), kSeed, kLength);
        cv::Size size;
        // The row stored under the other seed is gone, and the miss comes without an error. The
        // store that follows shows that the new file is usable.
        EXPECT_FALSE(load(cache, 1, 1, 0, size));
        ASSERT_TRUE(store(cache, 2, 3, "h", picture(40, 30, 2)));
    }
    // A file that is no database at all.
    qvtest::TempDir plain;
    plain.write("album.db", std::string(5000, 'x'));
    AlbumCache cache(plain.str(), kSeed, kLength);
    ASSERT_TRUE(cache.ensureOpen());
    ASSERT_TRUE(store(cache, 2, 3, "h", picture(40, 30, 2)));
    cv::Size size;
    EXPECT_TRUE(load(cache, 2, 3, 0, size));
}

TEST(AlbumCacheTest, ADamagedFileIsNamedInOneLogLineWhenItIsReplaced)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A file cut short inside its header, and a file of plain garbage.
    const Case cases[]
        = { { "cut short", std::string("SQLite format", 13) }, { "garbage", std::string(5000, 'x') } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir;
        const std::string path = dir.write("album.db", c.bytes).string();
        AlbumCache cache(dir.str(), kSeed, kLength);
        // Capturing starts after the constructor and ends right after ensureOpen, so the count of
        // one line covers the opening alone.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(cache.ensureOpen());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(path + " is damaged"), std::string::npos) << log;
        EXPECT_NE(log.find("deleted"), std::string::npos) << log;
    }
    // A sound cache opens without a word.
    qvtest::TempDir dir;
    {
        AlbumCache cache(dir.str(), kSeed, kLength);
        ASSERT_TRUE(store(cache, 1, 1, "h", picture(40, 30, 1)));
    }
    AlbumCache cache(dir.str(), kSeed, kLength);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cache.ensureOpen());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AlbumCacheTest, AThumbnailIs160By120AndTheFullPictureIsAsReceived)
{
    qvtest::TempDir dir;
    AlbumCache cache(dir.str(), kSeed, kLength);
    const std::vector<uint8_t> bytes = picture(640, 400, 33);
    {
        // The flag decides only what the request gets back. The row holds the full picture as
        // well, which the load with flag 0 checks below.
        AlbumImage request(8, 2, 1);
        request.hash = "abc";
        ASSERT_TRUE(cache.storeImage(request, bytes));
        // The size is fixed, whatever the shape of the source: keeping the proportions of 640 by
        // 400 would give 160 by 100.
        EXPECT_EQ(sizeOf(request), cv::Size(160, 120)); // the thumbnail, as asked
    }
    cv::Size size;
    ASSERT_TRUE(load(cache, 8, 2, 1, size));
    EXPECT_EQ(size, cv::Size(160, 120));

    AlbumImage full(8, 2, 0);
    ASSERT_TRUE(cache.loadImage(full));
    const cv::Mat expected = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(full.image->picture().size(), expected.size());
    EXPECT_EQ(cv::norm(full.image->picture(), expected, cv::NORM_INF), 0.0);
    // Only the flag 1 asks for the thumbnail.
    ASSERT_TRUE(load(cache, 8, 2, 2, size));
    EXPECT_EQ(size, cv::Size(640, 400));
}

TEST(AlbumCacheTest, RowsAreFoundKeptAndDroppedByTheirHash)
{
    qvtest::TempDir dir;
    AlbumCache cache(dir.str(), kSeed, kLength);
    ASSERT_TRUE(store(cache, 5, 1, "old", picture(50, 40, 1)));
    // Storing under the same player, rarity and hash adds a row and replaces none. The widths 50
    // and 60 tell the two rows apart.
    ASSERT_TRUE(store(cache, 5, 1, "old", picture(60, 40, 2)));
    ASSERT_TRUE(store(cache, 5, 2, "other", picture(70, 40, 3)));
    cv::Size size;
    ASSERT_TRUE(load(cache, 5, 1, 0, size));
    EXPECT_EQ(size, cv::Size(50, 40)); // the first row

    cache.invalidate(5, 1, "old"); // the same hash keeps the rows
    ASSERT_TRUE(load(cache, 5, 1, 0, size));
    // Both rows of this player and rarity must go. If only the first were dropped, the next load
    // would find the picture 60 wide.
    cache.invalidate(5, 1, "ol"); // differs in length
    EXPECT_FALSE(load(cache, 5, 1, 0, size));
    EXPECT_FALSE(load(cache, 5, 1, 1, size));
    ASSERT_TRUE(load(cache, 5, 2, 0, size)); // another rarity stays
    cache.invalidate(5, 2, "othes"); // differs in one byte
    EXPECT_FALSE(load(cache, 5, 2, 0, size));
    cache.invalidate(9, 3, "any"); // no row: only the player is recorded

    // Player 5 was invalidated three times and appears once. Player 9 is there although no row was
    // ever stored for it.
    EXPECT_EQ(cache.getAlbumUsers(), (std::set<uint32_t> { 5, 9 }));
    cache.clearAlbumUsers();
    EXPECT_TRUE(cache.getAlbumUsers().empty());
}

TEST(AlbumCacheTest, BytesThatAreNoPictureAreKeptWithoutAThumbnail)
{
    qvtest::TempDir dir;
    AlbumCache cache(dir.str(), kSeed, kLength);
    const std::vector<uint8_t> junk = { 'n', 'o', ' ', 'p', 'i', 'c' };
    for (const int32_t thumbnail : { 0, 1 }) {
        AlbumImage request(3, 4, thumbnail);
        request.hash = "j";
        // Storing succeeds because the bytes are written as they came; failing to decode them is
        // not a failure of the cache. The request still gets an image object, whose picture is
        // empty, so callers must check the picture and not just the pointer.
        EXPECT_TRUE(cache.storeImage(request, junk)) << thumbnail;
        ASSERT_NE(request.image, nullptr);
        EXPECT_TRUE(request.image->picture().empty());
    }
    AlbumImage thumb(3, 4, 1);
    ASSERT_TRUE(cache.loadImage(thumb));
    EXPECT_TRUE(thumb.image->picture().empty());
}

TEST(AlbumCacheTest, ACacheThatCannotOpenMissesAndStoresNothingButStillGivesThePicture)
{
    qvtest::TempDir dir;
    // A plain file stands where a folder is needed, so the path below it cannot be created.
    dir.write("file", "a file where the folder should be");
    AlbumCache cache(dir.str() + "/file/below", kSeed, kLength);
    AlbumImage request(1, 1, 0);
    // The answer tells whether the row was stored, not whether there is a picture: the request is
    // filled from the received bytes even when the database cannot be opened.
    EXPECT_FALSE(cache.storeImage(request, picture(30, 20, 1)));
    EXPECT_EQ(sizeOf(request), cv::Size(30, 20));
    cv::Size size;
    EXPECT_FALSE(load(cache, 1, 1, 0, size));
    cache.invalidate(4, 1, "h");
    // Recording the player does not depend on the database.
    EXPECT_EQ(cache.getAlbumUsers(), (std::set<uint32_t> { 4 }));
    EXPECT_FALSE(cache.ensureOpen());
}

// Another connection of the same scrambling holds the file locked.
class LockedAlbum {
public:
    explicit LockedAlbum(const std::string& folder)
        : m_vfs(std::make_shared<kren::server::xorsql::CrypterVfs>(
            std::make_shared<kren::server::xorsql::XorCrypter>(kSeed, kLength)))
    {
        // Opening without the create flag makes a missing file a failure instead of a new empty
        // database. The exclusive transaction takes its lock at once, not at the first write, and
        // is held until the connection closes.
        m_ok = m_db.open(folder + "/album.db", m_vfs.get(), m_vfs, SQLITE_OPEN_READWRITE)
            && m_db.exec("begin exclusive") == 0;
    }
    bool ok() const { return m_ok; }

private:
    // Declared before the connection, so it is destroyed after it: the database closes while its
    // file layer still exists.
    std::shared_ptr<kren::server::xorsql::CrypterVfs> m_vfs;
    kren::server::xorsql::SQLite3 m_db;
    bool m_ok = false;
};

TEST(AlbumCacheTest, AFailedInsertIsReportedAsAFailure)
{
    qvtest::TempDir dir;
    AlbumCache cache(dir.str(), kSeed, kLength);
    // This first store opens the file and makes the table before the lock is taken, so the later
    // failure comes from the insert and not from the opening.
    ASSERT_TRUE(store(cache, 1, 1, "h", picture(30, 20, 1)));
    LockedAlbum locked(dir.str());
    ASSERT_TRUE(locked.ok());
    AlbumImage request(2, 2, 0);
    request.hash = "h";
    EXPECT_FALSE(cache.storeImage(request, picture(30, 20, 2)));
    EXPECT_EQ(sizeOf(request), cv::Size(30, 20)); // shown all the same
}

TEST(AlbumCacheTest, AFileLockedByAnotherConnectionIsNotDeleted)
{
    qvtest::TempDir dir;
    {
        AlbumCache cache(dir.str(), kSeed, kLength);
        ASSERT_TRUE(store(cache, 1, 1, "h", picture(30, 20, 1)));
    }
    {
        LockedAlbum locked(dir.str());
        ASSERT_TRUE(locked.ok());
        AlbumCache cache(dir.str(), kSeed, kLength);
        // A locked file cannot be used now, but it must not be taken for a damaged one, which
        // would be deleted. The load after the block proves that the old row is still there.
        EXPECT_FALSE(cache.ensureOpen());
    }
    AlbumCache cache(dir.str(), kSeed, kLength);
    cv::Size size;
    EXPECT_TRUE(load(cache, 1, 1, 0, size));
}

TEST(AlbumListTest, LatestDateAndTheSlotRecords)
{
    const auto dated = [](std::vector<int64_t> dates) {
        AlbumList list;
        AlbumEntry entry;
        // An entry has five slots, so the index wraps to stay in range; a sixth date would
        // overwrite the first.
        for (size_t i = 0; i < dates.size(); ++i)
            entry.slots[i % 5].setDate(dates[i], 0);
        list.push_back(entry);
        return list;
    };
    EXPECT_EQ(AlbumList().latestDate(), 0);
    EXPECT_EQ(dated({ 1500 }).latestDate(), 1500);
    // The search starts from 0, so negative dates cannot win. The next case needs 64 bits, as
    // 9000000000 does not fit into 32.
    EXPECT_EQ(dated({ -20 }).latestDate(), 0);
    EXPECT_EQ(dated({ 3, 9000000000, -1 }).latestDate(), 9000000000);

    AlbumEntry empty;
    EXPECT_EQ(empty.playerId, 0u);
    EXPECT_TRUE(empty.name.empty());
    EXPECT_FALSE(empty.hasAnyPiece());
    EXPECT_EQ(empty.slots[4].date, 0);
    EXPECT_TRUE(empty.slots[4].hash.empty());
    // A piece counts when it is not zero, so a negative number counts as well.
    empty.slots[3].piece = -1;
    EXPECT_TRUE(empty.hasAnyPiece());

    AlbumSlot slot;
    slot.setDate(501, 500);
    EXPECT_TRUE(slot.isNew());
    // New means strictly later than the second date: 501 against 500 is new, 500 against 500 is
    // not. Setting the date again also takes the earlier mark back.
    slot.setDate(500, 500);
    EXPECT_FALSE(slot.isNew());
}
