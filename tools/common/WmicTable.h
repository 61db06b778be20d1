#pragma once

// The fixed-width tables of machine facts that the report reads: a header
// line of column names, then one line a record, every value starting at its
// column's position. Positions and widths are counted in cells: a
// character whose code is below 0x100 takes one cell, every other one two,
// as a console draws them.
//
// The parser takes the normalised output of a fact source (lines ended by
// "\n"); the printer makes such a table from columns and rows, and is what
// the fact sources use, so that both sides agree on the cells.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vosk::tools {

struct WmicColumn {
    std::size_t start = 0; // cell position of the name in the header
    std::size_t width = 0; // cells up to the next column, or to the header's end
    std::string name;
};

// Column name to value, ordered by byte comparison of the names.
using WmicRecord = std::map<std::string, std::string>;
// Section name to its records in the order read.
using WmicInfo = std::map<std::string, std::vector<WmicRecord>>;

// Cells of a UTF-8 text; a byte that starts no character counts as one.
std::size_t cellCount(std::string_view text);

std::vector<WmicColumn> parseWmicHeader(std::string_view header);
// The records of a table; empty when there is no header. Lines shorter (in
// cells) than the header are skipped, as the blank lines between records
// are. Values lose their spaces at both ends; a repeated column name keeps
// its first value.
std::vector<WmicRecord> parseWmicTable(std::string_view table);

// A table of `columns` (sorted by name, with their values) and `rows` (one
// value per column, in the order of `columns` as given): each column as wide
// as its widest text plus two spaces, every line padded to the header's
// width. Tabs, line ends and other control characters in a value become
// spaces, so that a value cannot break its line.
std::string formatWmicTable(
    const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows);

} // namespace vosk::tools
