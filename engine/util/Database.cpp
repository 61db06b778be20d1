#include "engine/util/Database.h"

#include "engine/util/Utf8.h"

#include <sqlite3.h>
#include <string>

namespace zek::util {

Database::Statement::Statement(sqlite3_stmt* handle)
    : m_handle(handle)
{
}

Database::Statement::~Statement()
{
    sqlite3_finalize(m_handle);
}

bool Database::Statement::step()
{
    return sqlite3_step(m_handle) == SQLITE_ROW;
}

std::int32_t Database::Statement::getInt(int column)
{
    return sqlite3_column_int(m_handle, column);
}

double Database::Statement::getDouble(int column)
{
    return sqlite3_column_double(m_handle, column);
}

const char* Database::Statement::getText(int column)
{
    return reinterpret_cast<const char*>(sqlite3_column_text(m_handle, column));
}

Database::Database(std::string_view path)
{
    // The path must be a plain UTF-8 text, as for every other file the engine opens.
    if (path.find('\0') != std::string_view::npos || !isValidUtf8(path))
        return;
    const std::string terminated(path);
    sqlite3_open(terminated.c_str(), &m_handle);
}

Database::~Database()
{
    // close_v2 defers the close until the last statement is finalised, so a
    // statement kept past its database stays usable instead of leaking the connection.
    if (m_handle != nullptr)
        sqlite3_close_v2(m_handle);
}

std::shared_ptr<Database::Statement> Database::prepare(const char* sql)
{
    if (m_handle == nullptr || sql == nullptr)
        return nullptr;
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare(m_handle, sql, -1, &handle, nullptr) != SQLITE_OK || handle == nullptr) {
        sqlite3_finalize(handle);
        return nullptr;
    }
    return std::make_shared<Statement>(handle);
}

} // namespace zek::util
