#include "tools/common/WmicTable.h"
#include "tools/common/ChildProcess.h"

#include <gtest/gtest.h>

namespace vosk::tools {
namespace {

TEST(WmicTableTest, CellsCountWideCharactersTwice)
{
    struct Case {
        const char* text;
        std::size_t cells;
    };
    const Case cases[] = {
        { "", 0 }, { "abc", 3 }, { "é", 1 }, // U+00E9 is below 0x100
        { "雀", 2 }, { "a雀b", 4 }, { "\xF0\x9F\x80\x84", 2 }, // a tile outside the basic plane
        { "\xFF", 1 }, // no character: one cell
        { "\xE9\x9B", 2 }, // a cut sequence: each byte alone
        { "\xE0\x80\x80", 3 }, { "\xED\xA0\x80", 3 }, // an overlong form and a surrogate: no character either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cellCount(c.text), c.cells);
    }
}

TEST(WmicTableTest, TheHeaderGivesEachColumnItsStartAndWidth)
{
    const std::vector<WmicColumn> columns = parseWmicHeader("  Caption   Name  UUID    ");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].name, "Caption");
    EXPECT_EQ(columns[0].start, 2u);
    EXPECT_EQ(columns[0].width, 10u);
    EXPECT_EQ(columns[1].name, "Name");
    EXPECT_EQ(columns[1].start, 12u);
    EXPECT_EQ(columns[1].width, 6u);
    // The last runs to the header's end, trailing spaces included.
    EXPECT_EQ(columns[2].name, "UUID");
    EXPECT_EQ(columns[2].start, 18u);
    EXPECT_EQ(columns[2].width, 8u);
    EXPECT_TRUE(parseWmicHeader("").empty());
    EXPECT_TRUE(parseWmicHeader("      ").empty());
}

TEST(WmicTableTest, RecordsAreCutAtTheHeadersCellPositions)
{
    // What the fact source prints: blank and short lines between records,
    // a wide character before later columns, a value of spaces only.
    const std::string table = "Caption  Name      Status  \n"
                              "\n"
                              "First    雀荘      OK      \n"
                              "short\n"
                              "Second             Degraded\n"
                              "                           \n";
    const std::vector<WmicRecord> records = parseWmicTable(table);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (WmicRecord { { "Caption", "First" }, { "Name", "雀荘" }, { "Status", "OK" } }));
    EXPECT_EQ(records[1], (WmicRecord { { "Caption", "Second" }, { "Name", "" }, { "Status", "Degraded" } }));
    EXPECT_EQ(records[2], (WmicRecord { { "Caption", "" }, { "Name", "" }, { "Status", "" } }));
}

TEST(WmicTableTest, RaggedLinesMissingColumnsAndOddHeaders)
{
    struct Case {
        const char* name;
        std::string table;
        std::vector<WmicRecord> expected;
    };
    const Case cases[] = {
        { "no output", "", {} },
        { "header only", "A  B  \n", {} },
        { "blank header", "     \nxxxxx\n", {} },
        { "a line one cell short is dropped", "A  B  \nx  yy\n", {} },
        { "text past the header's end belongs to no column", "A  B  \nx  y  zzz\n",
            { { { "A", "x" }, { "B", "y" } } } },
        { "a value running into the next column is cut there", "A  B  \nxxxxyy\n",
            { { { "A", "xxx" }, { "B", "xyy" } } } },
        { "a repeated name keeps its first value", "A  B  A  \n1  2  3  \n",
            { { { "A", "1" }, { "B", "2" } } } },
        { "a wide character straddling a boundary goes with its first cell", "AB C  \n雀雀雀\n",
            { { { "AB", "雀雀" }, { "C", "雀" } } } },
        { "tabs are one cell and no blank", "A  B  \n\tx y  \n", { { { "A", "\tx" }, { "B", "y" } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseWmicTable(c.table), c.expected);
    }
}

TEST(WmicTableTest, ConsoleLineEndsAreNormalisedBeforeParsing)
{
    // The console writes CR CR LF and leaves a blank line between records.
    const std::string raw = "Name   Size  \r\r\nalpha  1     \r\r\n\r\r\nbeta   22    \r\r\n\r\r\n";
    EXPECT_EQ(normalizeLines(raw), "Name   Size  \nalpha  1     \n\nbeta   22    \n\n");
    const std::vector<WmicRecord> records = parseWmicTable(normalizeLines(raw));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].at("Name"), "beta");
    EXPECT_EQ(records[1].at("Size"), "22");
}

TEST(WmicTableTest, PrintedTablesParseBackToTheirValues)
{
    const std::vector<std::string> columns = { "Zeta", "Alpha", "Mid" };
    const std::vector<std::vector<std::string>> rows = {
        { "z1", "雀の卓", "" }, { "tab\there", "a", "line\nbreak" }, { "", "", "" },
        { "only zeta" }, // missing values are empty
    };
    const std::string table = formatWmicTable(columns, rows);
    // Columns are printed in name order and every line is as wide as the header.
    EXPECT_EQ(table.substr(0, table.find('\n')), "Alpha   Mid         Zeta       ");
    const std::vector<WmicRecord> records = parseWmicTable(table);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], (WmicRecord { { "Alpha", "雀の卓" }, { "Mid", "" }, { "Zeta", "z1" } }));
    EXPECT_EQ(records[1], (WmicRecord { { "Alpha", "a" }, { "Mid", "line break" }, { "Zeta", "tab here" } }));
    EXPECT_EQ(records[2], (WmicRecord { { "Alpha", "" }, { "Mid", "" }, { "Zeta", "" } }));
    EXPECT_EQ(records[3], (WmicRecord { { "Alpha", "" }, { "Mid", "" }, { "Zeta", "only zeta" } }));
}

} // namespace
} // namespace vosk::tools
