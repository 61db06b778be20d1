/*
 * Wraps an SQLite connection and its prepared statements. open() selects the VFS, prepare()
 * compiles a statement, and the caller binds values, steps it and reads columns. The VFS owner is
 * held by the connection and handed to each statement, because a statement can outlive close() and
 * still need the VFS.
 */
#include "kren/server/xorsql/SQLite3.h"

#include "kren/server/xorsql/Vfs.h"

namespace kren::server::xorsql {

namespace {

// Reduces SQLite's codes to 1 for a row, 0 for finished and 2 for everything else, including a
// busy database.
int reduce(int result)
{
    if (result == SQLITE_ROW)
        return 1;
    if (result == SQLITE_DONE)
        return 0;
    return 2;
}

} // namespace

bool SQLite3::Statement::bindText(int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may die before the step.
    // Parameter indexes start at 1.
    return sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT)
        == SQLITE_OK;
}

bool SQLite3::Statement::bindBlob(int index, const void* bytes, int count)
{
    return sqlite3_bind_blob(m_statement, index, bytes, count, SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SQLite3::Statement::bindInt(int index, std::int32_t value)
{
    return sqlite3_bind_int(m_statement, index, value) == SQLITE_OK;
}

bool SQLite3::Statement::bindInt64(int index, std::int64_t value)
{
    return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

std::vector<std::uint8_t> SQLite3::Statement::columnBlob(int index) const
{
    // The blob is fetched before its size, so the size matches the form just returned. SQLite owns
    // the memory and may free it at the next step, hence the copy.
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, index));
    const int count = sqlite3_column_bytes(m_statement, index);
    if (bytes == nullptr || count <= 0)
        return {};
    return std::vector<std::uint8_t>(bytes, bytes + count);
}

std::string SQLite3::Statement::columnText(int index) const
{
    const unsigned char* text = sqlite3_column_text(m_statement, index);
    // An SQL NULL gives a null pointer and becomes an empty string.
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

bool SQLite3::open(const std::string& path, Vfs* vfs, std::shared_ptr<Vfs> owner, int flags)
{
    close();
    m_vfs = vfs;
    m_owner = std::move(owner);
    // A null name makes SQLite use its default VFS, which is wanted only when the caller passed
    // none.
    const char* vfsName = vfs != nullptr && vfs->isRegistered() ? vfs->name().c_str() : nullptr;
    if (vfs != nullptr && vfsName == nullptr) {
        close();
        return false; // a VFS that could not register must not fall back to plain files
    }
    const int result = sqlite3_open_v2(path.c_str(), &m_db, flags, vfsName);
    if (result != SQLITE_OK) {
        close(); // SQLite hands out a handle even when the open fails
        return false;
    }
    return true;
}

void SQLite3::close()
{
    // A statement still held keeps the connection (and its VFS) until it is
    // finalized, instead of leaving the connection open for good.
    if (m_db != nullptr)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_vfs = nullptr;
    // Released last, because closing the connection can still call into the VFS.
    m_owner.reset();
}

int SQLite3::exec(const std::string& sql)
{
    // Runs only the first statement in the text, and for one step: a query returns 1 at its first
    // row and the rest are dropped.
    const std::shared_ptr<Statement> statement = prepare(sql);
    if (statement == nullptr)
        return 2;
    return step(*statement);
}

std::shared_ptr<SQLite3::Statement> SQLite3::prepare(const std::string& sql)
{
    if (m_db == nullptr)
        return nullptr;
    sqlite3_stmt* handle = nullptr;
    // Empty or comment-only SQL compiles without error but yields no handle, so it is treated as a
    // failure too; finalizing null does nothing.
    if (sqlite3_prepare(m_db, sql.c_str(), static_cast<int>(sql.size()), &handle, nullptr) != SQLITE_OK
        || handle == nullptr) {
        sqlite3_finalize(handle);
        return nullptr;
    }
    return std::make_shared<Statement>(handle, m_owner);
}

int SQLite3::step(Statement& statement)
{
    return reduce(sqlite3_step(statement.handle()));
}

} // namespace kren::server::xorsql
