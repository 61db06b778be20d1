/*
 * Prints and parses the fixed-width tables, with both sides measuring text through characterAt, so
 * that a printed value is found again at its column's cells. Printing cleans the values, sizes the
 * columns and pads each line; parsing takes the cell ranges from the header and shares out each
 * line's characters among them. Column names must hold no spaces, because the header is split at
 * them. Nothing is kept between calls.
 */
#include "tools/common/WmicTable.h"

#include "engine/util/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace vosk::tools {
namespace {

// The defaults are the answer for a malformed byte. A length of at least 1 is what keeps the loops
// over a text moving forward.
struct Character {
    std::size_t bytes = 1;
    std::size_t cells = 1;
};

// The character at `at`: its length in bytes and its cells. A byte that does
// not start a well-formed sequence stands alone and takes one cell.
Character characterAt(std::string_view text, std::size_t at)
{
    const zek::util::DecodedCodePoint decoded = zek::util::decodeWellFormed(text, at);
    if (decoded.length == 0)
        return {};
    // "é" (U+00E9) gives 2 bytes and 1 cell; "あ" (U+3042) gives 3 bytes and 2 cells.
    return { decoded.length, decoded.codePoint < 0x100 ? 1u : 2u };
}

std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Works byte by byte without harm to UTF-8, whose multi-byte characters use only bytes from 0x80
// up. The unsigned copy is needed because a signed char would make those bytes negative, and so
// below 0x20.
std::string sanitized(std::string_view value)
{
    std::string result(value);
    for (char& c : result) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F)
            c = ' ';
    }
    return result;
}

// The caller gives the cells already used, since `line` may hold earlier columns. The test also
// keeps the unsigned subtraction from wrapping round.
void padTo(std::string& line, std::size_t cells, std::size_t width)
{
    if (cells < width)
        line.append(width - cells, ' ');
}

} // namespace

std::size_t cellCount(std::string_view text)
{
    std::size_t cells = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Character character = characterAt(text, at);
        cells += character.cells;
        at += character.bytes;
    }
    return cells;
}

// Each column runs from its name's first cell to the next name's. "Name  Status  " gives Name
// start 0 and width 6, and Status start 6 and width 8, as the spaces at the end belong to the last
// column.
std::vector<WmicColumn> parseWmicHeader(std::string_view header)
{
    std::vector<WmicColumn> columns;
    const std::size_t length = cellCount(header);
    std::size_t cell = 0;
    std::size_t at = 0;
    // Walks by characters, so that a header with wide characters still
    // gives cell positions.
    const auto step = [&] {
        const Character character = characterAt(header, at);
        at += character.bytes;
        cell += character.cells;
    };
    for (;;) {
        while (at < header.size() && header[at] == ' ')
            step();
        if (at >= header.size())
            break;
        WmicColumn column;
        column.start = cell;
        const std::size_t nameStart = at;
        while (at < header.size() && header[at] != ' ')
            step();
        column.name = std::string(header.substr(nameStart, at - nameStart));
        columns.push_back(std::move(column));
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::size_t end = i + 1 < columns.size() ? columns[i + 1].start : length;
        columns[i].width = end - columns[i].start;
    }
    return columns;
}

std::vector<WmicRecord> parseWmicTable(std::string_view table)
{
    std::vector<WmicRecord> records;
    if (table.empty())
        return records;
    std::size_t end = table.find('\n');
    const std::vector<WmicColumn> columns = parseWmicHeader(table.substr(0, end));
    if (columns.empty())
        return records;
    // The last column ends where the header does, so this is the header's full width: 14 cells for
    // "Name  Status  ".
    const std::size_t minimumCells = columns.back().start + columns.back().width;
    // Each turn drops the line before and takes the next. After a final line end the rest is
    // empty, which fails the width test and ends the loop.
    while (end != std::string_view::npos) {
        table.remove_prefix(end + 1);
        end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        if (cellCount(line) < minimumCells)
            continue;
        // The byte range of each column: characters whose first cell lies in
        // [start, start + width).
        std::vector<std::string> raw(columns.size());
        std::size_t cell = 0;
        std::size_t column = 0;
        for (std::size_t at = 0; at < line.size();) {
            const Character character = characterAt(line, at);
            // Cells only grow along the line, so the column never has to step back. A wide
            // character goes whole to the column that holds its first cell.
            while (column < columns.size() && cell >= columns[column].start + columns[column].width)
                ++column;
            if (column < columns.size() && cell >= columns[column].start)
                raw[column].append(line.substr(at, character.bytes));
            cell += character.cells;
            at += character.bytes;
        }
        WmicRecord record;
        for (std::size_t i = 0; i < columns.size(); ++i)
            record.emplace(columns[i].name, std::string(trimSpaces(raw[i])));
        if (!record.empty())
            records.push_back(std::move(record));
    }
    return records;
}

std::string formatWmicTable(
    const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows)
{
    // Sorts indexes, so names, widths and row values stay matched without moving the rows. The
    // stable sort leaves equal names in their given order.
    std::vector<std::size_t> order(columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return columns[a] < columns[b]; });

    std::vector<std::vector<std::string>> cleanRows;
    for (const std::vector<std::string>& row : rows) {
        std::vector<std::string> clean(columns.size());
        // A short row is filled up with empty values, and values beyond the last column are
        // dropped.
        for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i)
            clean[i] = sanitized(row[i]);
        cleanRows.push_back(std::move(clean));
    }
    std::vector<std::size_t> widths(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::size_t widest = cellCount(columns[i]);
        for (const std::vector<std::string>& row : cleanRows)
            widest = std::max(widest, cellCount(row[i]));
        // The two extra cells keep neighbouring names apart in the header, as the parser needs.
        // "CPU0" under "DeviceID" gives a width of 10.
        widths[i] = widest + 2;
    }
    std::string table;
    std::string header;
    for (std::size_t i : order) {
        header += columns[i];
        padTo(header, cellCount(columns[i]), widths[i]);
    }
    table += header;
    table += '\n';
    for (const std::vector<std::string>& row : cleanRows) {
        std::string line;
        for (std::size_t i : order) {
            line += row[i];
            // The last column is padded too, because the parser skips a line narrower than the
            // header.
            padTo(line, cellCount(row[i]), widths[i]);
        }
        table += line;
        table += '\n';
    }
    return table;
}

} // namespace vosk::tools
