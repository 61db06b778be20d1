#include "kren/server/xorsql/CrypterVfs.h"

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
    // Also on a short read: SQLite asked for the whole range and the
    // zero-filled tail is unscrambled with it.
    if (m_crypter != nullptr && amount > 0)
        m_crypter->decrypt(static_cast<std::uint8_t*>(buffer), static_cast<std::uint32_t>(amount),
            static_cast<std::uint32_t>(offset));
    return result;
}

int CrypterVfs::write(File* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (m_crypter == nullptr || amount <= 0)
        return Vfs::write(file, buffer, amount, offset);
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(amount));
    std::memcpy(copy.data(), buffer, copy.size());
    m_crypter->encrypt(copy.data(), static_cast<std::uint32_t>(amount), static_cast<std::uint32_t>(offset));
    return Vfs::write(file, copy.data(), amount, offset);
}

} // namespace kren::server::xorsql
