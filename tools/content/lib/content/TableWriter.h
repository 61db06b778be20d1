#pragma once

// Writes SQLite table files as zek::util::Database reads them: a fresh file
// (any earlier one is replaced), tables made from a column list, rows inserted
// through bound parameters inside one transaction, so a text holding quotes or
// SQL is stored as the text it is. The schemas the game reads are in
// TableSchemas.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace content {

enum class ColumnType { Integer, Real, Text };

struct Column {
    std::string name;
    ColumnType type;
};

struct TableSchema {
    std::string name;
    std::vector<Column> columns;
};

// One cell: a 64-bit integer (32-bit ids keep their unsigned value), a real or a UTF-8 text.
using Cell = std::variant<std::int64_t, double, std::string>;

class TableWriter {
public:
    // Creates the file at the path; ok() tells whether it could be made.
    explicit TableWriter(const std::string& path);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    bool ok() const { return m_error.empty(); }
    // What went wrong first; empty while all is well.
    const std::string& error() const { return m_error; }

    // Creates the table. Names must be plain identifiers.
    TableWriter& table(const TableSchema& schema);
    // One row of the last table made, one cell per column in schema order.
    TableWriter& row(const std::vector<Cell>& cells);
    // Commits every row; false (and error()) when anything failed on the way.
    bool finish();

private:
    void fail(std::string what);
    bool exec(const char* sql);

    sqlite3* m_handle = nullptr; // owned
    TableSchema m_current;
    std::string m_error;
    bool m_finished = false;
};

// True for a name of letters, digits and underscores that does not start with a digit.
bool isPlainIdentifier(std::string_view name);

} // namespace content
