/*
 * Turns schemas and cells into an SQLite file inside one transaction that the constructor opens
 * and finish() commits. The calls go table(), its row()s, the next table(), then finish(). The
 * first failure is kept in m_error and turns later SQL into a no-op, so callers may chain calls
 * and test only the result of finish().
 */
#include "content/TableWriter.h"

#include <sqlite3.h>

#include <cstdio>

namespace content {

bool isPlainIdentifier(std::string_view name)
{
    // Refuses "" and "2nd" but takes "_a1". The ranges are compared by hand, so the locale plays
    // no part and any byte of a non-ASCII letter fails.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (const char c : name) {
        const bool plain
            = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

TableWriter::TableWriter(const std::string& path)
{
    std::remove(path.c_str()); // a fresh file, never rows appended to an old one
    if (sqlite3_open_v2(path.c_str(), &m_handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        fail("cannot create " + path);
        return;
    }
    exec("begin");
}

TableWriter::~TableWriter()
{
    // Without a successful finish() the open transaction is dropped, so no table or row from it
    // stays in the file.
    if (m_handle && !m_finished)
        sqlite3_exec(m_handle, "rollback", nullptr, nullptr, nullptr);
    // SQLite may hand out a handle even when opening failed, so it is closed in that case too;
    // closing null does nothing.
    sqlite3_close(m_handle);
}

void TableWriter::fail(std::string what)
{
    // Later errors are often just consequences of the first, so they do not replace it.
    if (m_error.empty())
        m_error = std::move(what);
}

bool TableWriter::exec(const char* sql)
{
    if (!ok())
        return false;
    if (sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(std::string(sql) + ": " + sqlite3_errmsg(m_handle));
        return false;
    }
    return true;
}

TableWriter& TableWriter::table(const TableSchema& schema)
{
    // Names cannot be bound as parameters and go into the SQL text as they are, hence the
    // identifier check before any is appended.
    if (!isPlainIdentifier(schema.name) || schema.columns.empty()) {
        fail("bad table name or no columns: " + schema.name);
        return *this;
    }
    std::string sql = "create table " + schema.name + " (";
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        const Column& column = schema.columns[i];
        if (!isPlainIdentifier(column.name)) {
            fail("bad column name: " + column.name);
            return *this;
        }
        // Indexed by ColumnType, so the order must match the enum. The font schema gives "create
        // table font (font integer, file text)".
        static constexpr const char* kTypes[] = { "integer", "real", "text" };
        sql += (i ? ", " : "") + column.name + " " + kTypes[static_cast<int>(column.type)];
    }
    sql += ")";
    exec(sql.c_str());
    m_current = schema;
    return *this;
}

TableWriter& TableWriter::row(const std::vector<Cell>& cells)
{
    if (!ok())
        return *this;
    if (m_current.columns.empty() || cells.size() != m_current.columns.size()) {
        fail("row of " + std::to_string(cells.size()) + " cells for table " + m_current.name);
        return *this;
    }
    // The insert names no columns, so cell i lands in column i; two cells give "values (?, ?)".
    std::string sql = "insert into " + m_current.name + " values (";
    for (std::size_t i = 0; i < cells.size(); ++i)
        sql += i ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        fail(sql + ": " + sqlite3_errmsg(m_handle));
        return *this;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // SQLite counts parameters from 1.
        const int at = static_cast<int>(i) + 1;
        if (const auto* integer = std::get_if<std::int64_t>(&cells[i]))
            sqlite3_bind_int64(statement, at, *integer);
        else if (const auto* real = std::get_if<double>(&cells[i]))
            sqlite3_bind_double(statement, at, *real);
        else {
            const std::string& text = std::get<std::string>(cells[i]);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
            sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
    }
    // The message is read before the statement is finalised, and finalising happens on failure
    // too, since an open statement would keep sqlite3_close() from closing the file.
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail(sql + ": " + sqlite3_errmsg(m_handle));
    sqlite3_finalize(statement);
    return *this;
}

bool TableWriter::finish()
{
    if (!exec("commit"))
        return false;
    m_finished = true;
    return true;
}

} // namespace content
