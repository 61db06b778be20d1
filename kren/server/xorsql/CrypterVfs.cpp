/*
 * Sits between SQLite and the base VFS: reads are fetched first and then unscrambled in place,
 * while writes are scrambled in a copy and then passed down. Both use the file offset as the
 * crypter position, so they must derive it the same way. Without a crypter the data passes through
 * unchanged.
 */
#include "kren/server/xorsql/CrypterVfs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kren::server::xorsql {

CrypterVfs::CrypterVfs(std::shared_ptr<const Crypter> crypter, const char* baseName)
    : Vfs(baseName)
    , m_crypter(std::move(crypter))
{
}

int CrypterVfs::read(File* file, void* buffer, int amount, sqlite3_int64 offset)
{
    const int result = Vfs::read(file, buffer, amount, offset);
    if (m_crypter == nullptr || amount <= 0)
        return result;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t valid = static_cast<std::size_t>(amount);
    if (result == SQLITE_IOERR_SHORT_READ) {
        // SQLite reads the zero-filled tail of a short read as zeros (a
        // journal's end, a fresh page): only the bytes the file holds are
        // unscrambled, and the tail stays zero.
        sqlite3_int64 size = 0;
        // A short-read result does not say how many bytes were read, so the count is worked out
        // from the file size.
        if (Vfs::fileSize(file, &size) != SQLITE_OK)
            return SQLITE_IOERR_READ;
        // For a file of 1000 bytes, reading 512 at offset 900 leaves 100 valid bytes and 412
        // zeros; at or past the end none are valid.
        valid = size <= offset ? 0 : static_cast<std::size_t>(std::min<sqlite3_int64>(size - offset, amount));
        std::memset(bytes + valid, 0, static_cast<std::size_t>(amount) - valid);
    } else if (result != SQLITE_OK) {
        return result;
    }
    m_crypter->decrypt(bytes, static_cast<std::uint32_t>(valid), static_cast<std::uint32_t>(offset));
    return result;
}

int CrypterVfs::write(File* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (m_crypter == nullptr || amount <= 0)
        return Vfs::write(file, buffer, amount, offset);
    // The caller's buffer is const and SQLite may go on using it, so it must not be scrambled in
    // place.
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(amount));
    std::memcpy(copy.data(), buffer, copy.size());
    m_crypter->encrypt(copy.data(), static_cast<std::uint32_t>(amount), static_cast<std::uint32_t>(offset));
    return Vfs::write(file, copy.data(), amount, offset);
}

} // namespace kren::server::xorsql
