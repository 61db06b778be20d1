#pragma once

// A SQLite virtual file system that forwards every call to another,
// already registered one (normally the default), through virtual operations,
// so that a subclass can step into any file operation.
//
// The object itself is what SQLite sees: it is the VFS record and the method
// table of every file opened through it. The method table is of the first
// version, so SQLite never maps or shares file memory and every page passes
// through read and write. Each object registers under a name of its own (not
// as the default) for its whole life; it must outlive every connection
// opened through it (SQLite3 holds it for that).
//
// Threads: no locking of its own; SQLite serialises each connection.

#include <sqlite3.h>

#include <string>

namespace kren::server::xorsql {

class Vfs : public sqlite3_vfs, public sqlite3_io_methods {
public:
    // What SQLite allocates for each file opened through this VFS.
    struct File {
        sqlite3_file base; // base.pMethods: this VFS's table, or none when the open failed
        Vfs* owner;
        sqlite3_file* inner; // the base VFS's file, sqlite3_malloc'ed at open
    };

    // `baseName` null: the default VFS.
    explicit Vfs(const char* baseName = nullptr);
    virtual ~Vfs();
    Vfs(const Vfs&) = delete;
    Vfs& operator=(const Vfs&) = delete;

    // The name to open databases under; empty when there was no base VFS.
    const std::string& name() const { return m_name; }
    bool isRegistered() const { return m_registered; }

    virtual int open(File* file, const char* path, int flags, int* outFlags);
    virtual int close(File* file);
    virtual int read(File* file, void* buffer, int amount, sqlite3_int64 offset);
    virtual int write(File* file, const void* buffer, int amount, sqlite3_int64 offset);
    virtual int truncate(File* file, sqlite3_int64 size);
    virtual int sync(File* file, int flags);
    virtual int fileSize(File* file, sqlite3_int64* size);
    virtual int lock(File* file, int level);
    virtual int unlock(File* file, int level);
    virtual int checkReservedLock(File* file, int* result);
    virtual int fileControl(File* file, int op, void* argument);
    virtual int sectorSize(File* file);
    virtual int deviceCharacteristics(File* file);
    virtual int shmMap(File* file, int region, int size, int extend, void volatile** out);
    virtual int shmLock(File* file, int offset, int count, int flags);
    virtual void shmBarrier(File* file);
    virtual int shmUnmap(File* file, int deleteFlag);
    virtual int fetch(File* file, sqlite3_int64 offset, int amount, void** out);
    virtual int unfetch(File* file, sqlite3_int64 offset, void* pointer);

private:
    sqlite3_vfs* m_base = nullptr;
    std::string m_name;
    bool m_registered = false;
};

} // namespace kren::server::xorsql
