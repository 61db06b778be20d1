#pragma once

// The album pictures kept on disk so that they are not fetched again: the
// SQLite file "album.db" in the local data folder, scrambled by file offset
// so that it is no plain SQLite file. Each picture is kept as received and
// as a 160 x 120 JPEG thumbnail, found by (player, rarity), and dropped when
// the album reply names another hash for it.
//
// The file is opened (and created, with its folder) on first use, so making
// the web-service client touches no file. A file whose table cannot be made
// (another scrambling, no database) is deleted and made anew, but one that
// another connection holds locked is left alone; the attempts are bounded,
// and a cache that cannot open misses every load and stores nothing.
//
// Threads: loads, stores and invalidations run on the web-service worker;
// the album users (every player named in an invalidation since the last
// clearing) have a lock of their own, as the update thread reads and clears
// them.

#include "kren/server/xorsql/SQLite3.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kren::server::xorsql {
class CrypterVfs;
}

namespace kren::client {

class AlbumImage;

class AlbumCache {
public:
    static constexpr int kThumbWidth = 160;
    static constexpr int kThumbHeight = 120;
    static constexpr int kOpenAttempts = 3;
    static constexpr const char* kFileName = "album.db";

    // `folder`: where "album.db" lives; the key stream scrambles the file.
    AlbumCache(std::string folder, uint32_t keySeed, uint32_t keyLength);
    ~AlbumCache();
    AlbumCache(const AlbumCache&) = delete;
    AlbumCache& operator=(const AlbumCache&) = delete;

    // True when the cache held the picture (the thumbnail when the request
    // asks for it); the request's image is then set. Only the first row of
    // the player and rarity is read.
    bool loadImage(AlbumImage& request);
    // Stores the bytes as received with their thumbnail under the request's
    // hash and sets the request's image (the thumbnail when it asks for it).
    // Bytes that are no picture are stored without a thumbnail and give an
    // empty picture. False when the row was not stored; the image is set
    // all the same.
    bool storeImage(AlbumImage& request, const std::vector<uint8_t>& bytes);
    // Records the player and deletes the rows of (player, rarity) when the
    // stored hash differs.
    void invalidate(uint32_t playerId, int32_t rarity, const std::string& hash);

    std::set<uint32_t> getAlbumUsers() const;
    void clearAlbumUsers();

    const std::string& path() const { return m_path; }
    // Opens the file when that has not been tried yet; true when it is open.
    bool ensureOpen();

private:
    bool openOnce();

    const std::string m_folder;
    const std::string m_path;
    std::shared_ptr<server::xorsql::CrypterVfs> m_vfs;
    std::mutex m_dbMutex; // guards the connection and m_tried
    server::xorsql::SQLite3 m_db;
    bool m_tried = false;
    mutable std::mutex m_usersMutex;
    std::set<uint32_t> m_albumUsers;
};

} // namespace kren::client
