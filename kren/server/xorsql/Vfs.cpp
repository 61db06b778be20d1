/*
 * Puts a C++ object between SQLite and an already registered VFS. SQLite calls the C functions of
 * the method table; each recovers the File record and calls the virtual operation of its owner,
 * whose default here forwards to the base VFS's own file. A File is filled in by shimOpen, gets
 * its method table only once the base open has succeeded, and gives up its inner file in close.
 * Result codes of the base pass through unchanged.
 */
#include "kren/server/xorsql/Vfs.h"

#include <sstream>

namespace kren::server::xorsql {

namespace {

Vfs::File* shim(sqlite3_file* file)
{
    // Valid because base is the first member of File, so the record and its sqlite3_file share one
    // address. SQLite allocated szOsFile bytes, which the constructor sets to the size of File.
    return reinterpret_cast<Vfs::File*>(file);
}

int shimOpen(sqlite3_vfs* vfs, const char* path, sqlite3_file* file, int flags, int* outFlags)
{
    Vfs::File* entry = shim(file);
    // SQLite hands back the sqlite3_vfs part of the object; static_cast steps from that base part
    // to the whole Vfs, which need not start at the same address.
    Vfs* owner = static_cast<Vfs*>(vfs);
    // The memory arrives uninitialised. SQLite calls xClose after a failed open if pMethods is
    // set, so it must be null before anything can fail, and owner must be set before any other
    // entry runs.
    entry->base.pMethods = nullptr;
    entry->owner = owner;
    entry->inner = nullptr;
    return owner->open(entry, path, flags, outFlags);
}

// The method table's entries: each finds the file's owner and calls its
// virtual operation. (Named apart from the record's members, which would
// hide them inside the class.)
int shimClose(sqlite3_file* f)
{
    return shim(f)->owner->close(shim(f));
}
int shimRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return shim(f)->owner->read(shim(f), buffer, amount, offset);
}
int shimWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    return shim(f)->owner->write(shim(f), buffer, amount, offset);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return shim(f)->owner->truncate(shim(f), size);
}
int shimSync(sqlite3_file* f, int flags)
{
    return shim(f)->owner->sync(shim(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return shim(f)->owner->fileSize(shim(f), size);
}
int shimLock(sqlite3_file* f, int level)
{
    return shim(f)->owner->lock(shim(f), level);
}
int shimUnlock(sqlite3_file* f, int level)
{
    return shim(f)->owner->unlock(shim(f), level);
}
int shimCheckReservedLock(sqlite3_file* f, int* result)
{
    return shim(f)->owner->checkReservedLock(shim(f), result);
}
int shimFileControl(sqlite3_file* f, int op, void* argument)
{
    return shim(f)->owner->fileControl(shim(f), op, argument);
}
int shimSectorSize(sqlite3_file* f)
{
    return shim(f)->owner->sectorSize(shim(f));
}
int shimDeviceCharacteristics(sqlite3_file* f)
{
    return shim(f)->owner->deviceCharacteristics(shim(f));
}
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return shim(f)->owner->shmMap(shim(f), region, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int count, int flags)
{
    return shim(f)->owner->shmLock(shim(f), offset, count, flags);
}
void shimShmBarrier(sqlite3_file* f)
{
    shim(f)->owner->shmBarrier(shim(f));
}
int shimShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return shim(f)->owner->shmUnmap(shim(f), deleteFlag);
}
int shimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return shim(f)->owner->fetch(shim(f), offset, amount, out);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* pointer)
{
    return shim(f)->owner->unfetch(shim(f), offset, pointer);
}

const sqlite3_io_methods* innerMethods(Vfs::File* file)
{
    // Needs an opened file: inner is null before a successful open and after close.
    return file->inner->pMethods;
}

} // namespace

Vfs::Vfs(const char* baseName)
    : sqlite3_vfs {}
    , sqlite3_io_methods {}
{
    m_base = sqlite3_vfs_find(baseName);
    // Without a base the object stays inert: the name is empty, m_registered is false and the
    // destructor unregisters nothing.
    if (m_base == nullptr)
        return;
    // The object's own address is the name, so two live objects cannot collide in SQLite's list,
    // where names select the VFS.
    std::ostringstream name;
    name << static_cast<const void*>(this);
    m_name = name.str();

    sqlite3_vfs& record = *this;
    // Copying the whole record keeps the base's path limit, application data and its functions for
    // deleting, checking access, time and the like; just the fields set below differ.
    record = *m_base;
    record.pNext = nullptr;
    // SQLite keeps this pointer rather than a copy, so m_name must not change while the object is
    // registered.
    record.zName = m_name.c_str();
    // The base's own size is not lost: open allocates the inner file separately with
    // m_base->szOsFile.
    record.szOsFile = static_cast<int>(sizeof(File));
    record.xOpen = shimOpen;

    // Version 0: only the first-version methods are ever called.
    sqlite3_io_methods& methods = *this;
    methods.iVersion = 0;
    methods.xClose = shimClose;
    methods.xRead = shimRead;
    methods.xWrite = shimWrite;
    methods.xTruncate = shimTruncate;
    methods.xSync = shimSync;
    methods.xFileSize = shimFileSize;
    methods.xLock = shimLock;
    methods.xUnlock = shimUnlock;
    methods.xCheckReservedLock = shimCheckReservedLock;
    methods.xFileControl = shimFileControl;
    methods.xSectorSize = shimSectorSize;
    methods.xDeviceCharacteristics = shimDeviceCharacteristics;
    methods.xShmMap = shimShmMap;
    methods.xShmLock = shimShmLock;
    methods.xShmBarrier = shimShmBarrier;
    methods.xShmUnmap = shimShmUnmap;
    methods.xFetch = shimFetch;
    methods.xUnfetch = shimUnfetch;

    // The 0 leaves the default VFS as it is; databases reach this one by name.
    m_registered = sqlite3_vfs_register(static_cast<sqlite3_vfs*>(this), 0) == SQLITE_OK;
}

Vfs::~Vfs()
{
    if (m_registered)
        sqlite3_vfs_unregister(static_cast<sqlite3_vfs*>(this));
}

int Vfs::open(File* file, const char* path, int flags, int* outFlags)
{
    // The base file needs a block of its own, since the base VFS decides its size and the File
    // record has room for a pointer only.
    file->inner = static_cast<sqlite3_file*>(sqlite3_malloc(m_base->szOsFile));
    if (file->inner == nullptr)
        return SQLITE_NOMEM;
    // Cleared first so that the failure branch can tell whether the base installed methods.
    file->inner->pMethods = nullptr;
    // The base gets its own record, not this one, because its xOpen may rely on data around or
    // behind that record.
    const int result = m_base->xOpen(m_base, path, file->inner, flags, outFlags);
    if (result != SQLITE_OK) {
        // A base file that got methods despite failing must still be closed.
        if (file->inner->pMethods != nullptr)
            file->inner->pMethods->xClose(file->inner);
        sqlite3_free(file->inner);
        file->inner = nullptr;
        return result; // no methods: SQLite will not call close
    }
    // Set last: from here on SQLite treats the file as open and will call xClose, which releases
    // inner.
    file->base.pMethods = static_cast<sqlite3_io_methods*>(this);
    return SQLITE_OK;
}

int Vfs::close(File* file)
{
    int result = SQLITE_OK;
    // inner is freed and nulled even when the base's close reports an error, so a second call does
    // nothing and returns SQLITE_OK.
    if (file->inner != nullptr) {
        if (innerMethods(file) != nullptr)
            result = innerMethods(file)->xClose(file->inner);
        sqlite3_free(file->inner);
        file->inner = nullptr;
    }
    file->base.pMethods = nullptr;
    return result;
}

int Vfs::read(File* file, void* buffer, int amount, sqlite3_int64 offset)
{
    // A short read keeps the base's result code and the zero filling that SQLite expects with it;
    // a subclass that alters the buffer must preserve both.
    return innerMethods(file)->xRead(file->inner, buffer, amount, offset);
}

int Vfs::write(File* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    return innerMethods(file)->xWrite(file->inner, buffer, amount, offset);
}

int Vfs::truncate(File* file, sqlite3_int64 size)
{
    return innerMethods(file)->xTruncate(file->inner, size);
}

int Vfs::sync(File* file, int flags)
{
    return innerMethods(file)->xSync(file->inner, flags);
}

int Vfs::fileSize(File* file, sqlite3_int64* size)
{
    return innerMethods(file)->xFileSize(file->inner, size);
}

int Vfs::lock(File* file, int level)
{
    return innerMethods(file)->xLock(file->inner, level);
}

int Vfs::unlock(File* file, int level)
{
    return innerMethods(file)->xUnlock(file->inner, level);
}

int Vfs::checkReservedLock(File* file, int* result)
{
    return innerMethods(file)->xCheckReservedLock(file->inner, result);
}

int Vfs::fileControl(File* file, int op, void* argument)
{
    return innerMethods(file)->xFileControl(file->inner, op, argument);
}

int Vfs::sectorSize(File* file)
{
    return innerMethods(file)->xSectorSize(file->inner);
}

int Vfs::deviceCharacteristics(File* file)
{
    return innerMethods(file)->xDeviceCharacteristics(file->inner);
}

// The shared-memory and mapping methods exist for subclasses; with a
// first-version table SQLite never calls them, and a base file of an older
// version has none to forward to.
int Vfs::shmMap(File* file, int region, int size, int extend, void volatile** out)
{
    const sqlite3_io_methods* inner = innerMethods(file);
    // The version is tested before the pointer, because a version 1 table may end before this
    // member and reading it would go past the table.
    if (inner->iVersion < 2 || inner->xShmMap == nullptr)
        return SQLITE_IOERR;
    return inner->xShmMap(file->inner, region, size, extend, out);
}

int Vfs::shmLock(File* file, int offset, int count, int flags)
{
    const sqlite3_io_methods* inner = innerMethods(file);
    if (inner->iVersion < 2 || inner->xShmLock == nullptr)
        return SQLITE_IOERR;
    return inner->xShmLock(file->inner, offset, count, flags);
}

void Vfs::shmBarrier(File* file)
{
    const sqlite3_io_methods* inner = innerMethods(file);
    if (inner->iVersion >= 2 && inner->xShmBarrier != nullptr)
        inner->xShmBarrier(file->inner);
}

int Vfs::shmUnmap(File* file, int deleteFlag)
{
    const sqlite3_io_methods* inner = innerMethods(file);
    // With no shared memory in the base nothing can be mapped, so unmapping succeeds where shmMap
    // and shmLock report an error.
    if (inner->iVersion < 2 || inner->xShmUnmap == nullptr)
        return SQLITE_OK;
    return inner->xShmUnmap(file->inner, deleteFlag);
}

int Vfs::fetch(File* file, sqlite3_int64 offset, int amount, void** out)
{
    const sqlite3_io_methods* inner = innerMethods(file);
    // Success with a null pointer means that no mapping is available, and SQLite then reads the
    // page through xRead. Mapping needs table version 3, shared memory only 2.
    if (inner->iVersion < 3 || inner->xFetch == nullptr) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return inner->xFetch(file->inner, offset, amount, out);
}

int Vfs::unfetch(File* file, sqlite3_int64 offset, void* pointer)
{
    const sqlite3_io_methods* inner = innerMethods(file);
    if (inner->iVersion < 3 || inner->xUnfetch == nullptr)
        return SQLITE_OK;
    return inner->xUnfetch(file->inner, offset, pointer);
}

} // namespace kren::server::xorsql
