/*
 * Keeps album pictures and their thumbnails in a scrambled SQLite file reached through a custom
 * VFS. Loads, stores and invalidations first pass through ensureOpen, which makes a bounded number
 * of attempts once and remembers that it tried. An album reply's hash goes to invalidate, which
 * drops outdated rows so that the next load misses and the picture can be stored anew. The
 * connection and the album user set have separate mutexes, which are not held together.
 */
#include "kren/client/records/AlbumCache.h"

#include "engine/file/FileFunctions.h"
#include "kren/client/records/AlbumImage.h"
#include "kren/render/ImageBridge.h"
#include "kren/server/xorsql/CrypterVfs.h"
#include "kren/server/xorsql/XorCrypter.h"
#include "tov/FormatTime.h"

#include <climits>
#include <cstdio>

namespace kren::client {

namespace {

constexpr const char* kCreateTable
    = "create table if not exists album(userid integer, rarity integer, hash text, image blob, thumb blob)";
constexpr const char* kSelectImage = "select image from album where userid=? and rarity=?";
constexpr const char* kSelectThumb = "select thumb from album where userid=? and rarity=?";
constexpr const char* kInsert = "insert into album(userid, rarity, hash, image, thumb) values(?, ?, ?, ?, ?)";
constexpr const char* kSelectHash = "select hash from album where userid=? and rarity=?";
constexpr const char* kDelete = "delete from album where userid=? and rarity=?";

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

// Works for all the statements here because each has the user id as parameter 1 and the rarity as
// parameter 2. Binding 64 bits keeps ids above 2147483647 positive.
bool bindKey(server::xorsql::SQLite3::Statement& statement, uint32_t playerId, int32_t rarity)
{
    return statement.bindInt64(1, static_cast<int64_t>(playerId)) && statement.bindInt(2, rarity);
}

void logWarning(const char* what)
{
    std::fprintf(stderr, "%s WARN | album cache: %s\n", tov::formatTime("%F %T").c_str(), what);
}

} // namespace

AlbumCache::AlbumCache(std::string folder, uint32_t keySeed, uint32_t keyLength)
    : m_folder(std::move(folder))
    , m_path(m_folder + "/" + kFileName)
    , m_vfs(std::make_shared<server::xorsql::CrypterVfs>(
          std::make_shared<server::xorsql::XorCrypter>(keySeed, keyLength)))
{
}

AlbumCache::~AlbumCache()
{
    clearAlbumUsers();
    std::lock_guard lock(m_dbMutex);
    m_db.close();
}

// Takes m_dbMutex itself and releases it on return, so callers must lock afterwards; the mutex is
// not recursive.
bool AlbumCache::ensureOpen()
{
    std::lock_guard lock(m_dbMutex);
    if (!m_tried) {
        m_tried = true;
        // A failed openOnce may have deleted a bad file, so the next round can create a fresh one.
        for (int attempt = 0; attempt < kOpenAttempts && !m_db.isOpen(); ++attempt) {
            if (openOnce())
                break;
        }
        if (!m_db.isOpen())
            logWarning("the database cannot be opened; pictures are not kept");
    }
    return m_db.isOpen();
}

// Runs with m_dbMutex held by ensureOpen. False means that this attempt failed and another may
// follow.
bool AlbumCache::openOnce()
{
    if (m_folder.empty())
        return false;
    zek::file::makeDirectories(m_folder, 0700);
    if (!m_db.open(m_path, m_vfs.get(), m_vfs, kOpenFlags))
        return false;
    if (m_db.exec(kCreateTable) != 2)
        return true;
    // The low byte is the primary SQLite code: an extended busy code such as 261 becomes 5,
    // SQLITE_BUSY. It is read before close, while the connection still has it.
    const int error = m_db.lastError() & 0xff;
    m_db.close();
    // Held by another connection: the file is sound, only not ours now.
    if (error == SQLITE_BUSY || error == SQLITE_LOCKED)
        return false;
    // Not a database of this scrambling (damaged, or scrambled with other keys): start over with an
    // empty one.
    zek::file::remove(m_path);
    // A journal left behind could be rolled back into the new file, so it goes together with the
    // database.
    zek::file::remove(m_path + "-journal");
    const std::string what
        = m_path + " is damaged or not a cache of this game; it is deleted and the cache starts over empty";
    logWarning(what.c_str());
    return false;
}

bool AlbumCache::loadImage(AlbumImage& request)
{
    if (!ensureOpen())
        return false;
    std::vector<uint8_t> bytes;
    {
        std::lock_guard lock(m_dbMutex);
        const auto select = m_db.prepare(request.wantsThumbnail() ? kSelectThumb : kSelectImage);
        if (select == nullptr || !bindKey(*select, request.playerId, request.rarity)
            || server::xorsql::SQLite3::step(*select) != 1)
            return false;
        // The bytes are copied out under the lock, and decoding runs after it is released.
        bytes = select->columnBlob(0);
    }
    request.image = std::make_shared<render::Image>(render::decodeImage(bytes));
    return true;
}

bool AlbumCache::storeImage(AlbumImage& request, const std::vector<uint8_t>& bytes)
{
    const cv::Mat picture = render::decodeImage(bytes);
    auto image = std::make_shared<render::Image>(picture);
    std::shared_ptr<render::Image> thumbnail;
    std::shared_ptr<std::vector<uint8_t>> thumbBytes;
    if (!picture.empty()) {
        thumbnail = render::makeResizedImage(picture, { kThumbWidth, kThumbHeight });
        if (thumbnail != nullptr)
            thumbBytes = render::encodeJpeg(thumbnail->picture());
    }
    // The request gets its image before anything that touches the database, so a failed store
    // still leaves a picture to show.
    request.image = request.wantsThumbnail()
        ? (thumbnail != nullptr ? thumbnail : std::make_shared<render::Image>(cv::Mat()))
        : image;

    // bindBlob is given its length as an int, so larger data is refused before the cast.
    if (bytes.size() > static_cast<size_t>(INT_MAX) || !ensureOpen())
        return false;
    std::lock_guard lock(m_dbMutex);
    const auto insert = m_db.prepare(kInsert);
    if (insert == nullptr)
        return false;
    const bool bound = bindKey(*insert, request.playerId, request.rarity) && insert->bindText(3, request.hash)
        && insert->bindBlob(4, bytes.data(), static_cast<int>(bytes.size()))
        && (thumbBytes != nullptr && !thumbBytes->empty()
                ? insert->bindBlob(5, thumbBytes->data(), static_cast<int>(thumbBytes->size()))
                : true); // no thumbnail: the column stays NULL
    return bound && server::xorsql::SQLite3::step(*insert) == 0;
}

void AlbumCache::invalidate(uint32_t playerId, int32_t rarity, const std::string& hash)
{
    {
        // The player is recorded before the database is opened, so the user set is right even when
        // the cache cannot open.
        std::lock_guard lock(m_usersMutex);
        m_albumUsers.insert(playerId);
    }
    if (!ensureOpen())
        return;
    std::lock_guard lock(m_dbMutex);
    // The hash is copied out so that the select's scope ends before the delete is prepared.
    std::string stored;
    {
        const auto select = m_db.prepare(kSelectHash);
        if (select == nullptr || !bindKey(*select, playerId, rarity)
            || server::xorsql::SQLite3::step(*select) != 1)
            return;
        stored = select->columnText(0);
    }
    if (stored == hash)
        return;
    // Only the first row's hash was compared, but the delete removes all rows of this player and
    // rarity.
    const auto remove = m_db.prepare(kDelete);
    if (remove == nullptr || !bindKey(*remove, playerId, rarity)
        || server::xorsql::SQLite3::step(*remove) != 0)
        logWarning("an outdated picture could not be deleted");
}

std::set<uint32_t> AlbumCache::getAlbumUsers() const
{
    std::lock_guard lock(m_usersMutex);
    return m_albumUsers;
}

void AlbumCache::clearAlbumUsers()
{
    std::lock_guard lock(m_usersMutex);
    m_albumUsers.clear();
}

} // namespace kren::client
