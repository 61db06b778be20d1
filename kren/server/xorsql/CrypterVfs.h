#pragma once

// A VFS that scrambles every byte written and unscrambles every byte read
// with a crypter, by file offset: any range read gives back what was written
// there, whatever the page size or the order of writes. Every file SQLite
// opens through it (database, rollback journal, temporary files) is
// scrambled the same way, each by its own offsets. The crypter's position is
// the low 32 bits of the offset. A short read unscrambles only the bytes the
// file holds and leaves the rest zero, as SQLite expects of a read past the
// end.

#include "kren/server/xorsql/Crypter.h"
#include "kren/server/xorsql/Vfs.h"

#include <memory>

namespace kren::server::xorsql {

class CrypterVfs : public Vfs {
public:
    explicit CrypterVfs(std::shared_ptr<const Crypter> crypter, const char* baseName = nullptr);

    int read(File* file, void* buffer, int amount, sqlite3_int64 offset) override;
    int write(File* file, const void* buffer, int amount, sqlite3_int64 offset) override;

private:
    std::shared_ptr<const Crypter> m_crypter;
};

} // namespace kren::server::xorsql
