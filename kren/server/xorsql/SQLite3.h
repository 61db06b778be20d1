#pragma once

// A small SQLite connection and statement wrapper that opens a database
// through a VFS of this layer and keeps that VFS alive while the connection
// is open. Results are reduced to booleans and to 0 (done), 1 (a row) and 2
// (anything else). Statements are prepared with the first-generation
// interface, so a schema change after preparing makes a statement fail
// instead of preparing it again.
//
// Threads: one connection is used by one thread at a time.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kren::server::xorsql {

class Vfs;

class SQLite3 {
public:
    class Statement {
    public:
        // `keep` holds the VFS the statement's connection reads through.
        Statement(sqlite3_stmt* statement, std::shared_ptr<Vfs> keep)
            : m_statement(statement)
            , m_keep(std::move(keep))
        {
        }
        ~Statement() { sqlite3_finalize(m_statement); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        // Parameters count from 1; SQLite copies texts and blobs.
        bool bindText(int index, const std::string& text);
        bool bindBlob(int index, const void* bytes, int count);
        bool bindInt(int index, std::int32_t value);
        bool bindInt64(int index, std::int64_t value);

        // Columns count from 0.
        std::vector<std::uint8_t> columnBlob(int index) const;
        // Up to the first zero byte; SQL NULL is empty.
        std::string columnText(int index) const;

        sqlite3_stmt* handle() const { return m_statement; }

    private:
        sqlite3_stmt* m_statement;
        std::shared_ptr<Vfs> m_keep;
    };

    SQLite3() = default;
    ~SQLite3() { close(); }
    SQLite3(const SQLite3&) = delete;
    SQLite3& operator=(const SQLite3&) = delete;

    // Closes an open connection first. `vfs` null: the default VFS.
    bool open(const std::string& path, Vfs* vfs, std::shared_ptr<Vfs> owner, int flags);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // The connection's latest SQLite result code; SQLITE_MISUSE when closed.
    int lastError() const { return m_db == nullptr ? SQLITE_MISUSE : sqlite3_errcode(m_db); }

    // Prepares and steps once: 1 row, 0 done, 2 failure or no connection.
    int exec(const std::string& sql);
    // Empty when no connection is open or the text does not prepare.
    std::shared_ptr<Statement> prepare(const std::string& sql);
    static int step(Statement& statement);

private:
    sqlite3* m_db = nullptr;
    Vfs* m_vfs = nullptr;
    std::shared_ptr<Vfs> m_owner;
};

} // namespace kren::server::xorsql
