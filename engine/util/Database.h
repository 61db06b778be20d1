#pragma once

// A thin read-only wrapper over an SQLite database file: open, prepare,
// step through rows, read integer, real and text columns. No parameter
// binding, no caching and no error text: every failure shows as an empty
// statement from prepare or a false from step, and nothing is logged.
// The game keeps a Database on the stack for one table load.

#include <cstdint>
#include <memory>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zek::util {

class Database {
public:
    // One prepared statement; finalised when its last holder lets go.
    class Statement {
    public:
        explicit Statement(sqlite3_stmt* handle);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        // True while a row is available; the end of the rows and every error answer false.
        bool step();
        // SQLite's own conversions apply: a text column answers its numeric prefix.
        std::int32_t getInt(int column);
        double getDouble(int column);
        // The UTF-8 text, valid until the next step or the statement's end; null for NULL.
        const char* getText(int column);

    private:
        sqlite3_stmt* m_handle; // owned
    };

    // Opens (or creates) the database at the UTF-8 path. A file that cannot be
    // opened leaves a handle in an error state, on which every prepare fails.
    explicit Database(std::string_view path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Empty when there is no connection or the SQL does not compile.
    std::shared_ptr<Statement> prepare(const char* sql);

private:
    sqlite3* m_handle = nullptr; // owned; null when no connection could be made
};

} // namespace zek::util
