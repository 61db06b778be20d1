/*
 * Writes databases and compiles small JSON sources in temporary folders, then checks the results
 * by querying them with the engine's database wrapper or by looking at the files left behind.
 * `compileEntry` reports through its returned string, which is empty on success, while
 * `readManifest` gives a false result and fills an error argument. The failure tests are tables of
 * cases that match only a fragment of the message, so the wording around it may change freely.
 */
#include "content/ContentCompiler.h"
#include "content/TableSchemas.h"
#include "content/TableWriter.h"
#include "engine/util/Database.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Puts the JSON where the entry's relative source name resolves, `content/table.json`, and
// compiles it to `resource/system/out.db`. The caller gets the compiler's error text, empty on
// success.
std::string compileTableSource(const qvtest::TempDir& dir, const std::string& json)
{
    dir.write("content/table.json", json);
    return content::compileEntry({ "system/out.db", "table", { "table.json" } }, dir.path() / "content",
        dir.path() / "resource/system/out.db");
}

TEST(TableWriterTest, RowsReadBackThroughTheDatabaseWrapper)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/text.db";
    {
        // The inner block destroys the writer before the same path is opened for reading.
        content::TableWriter writer(path);
        writer.table(content::schema::text({ "ja", "en" }));
        // A text holding quotes and SQL is stored as written; an id above 2^31 keeps its bits.
        writer.row({ std::int64_t { 7 }, std::string("it's'); drop table text; --"), std::string("seven") });
        // -1 has all 32 low bits set, so the signed value read back below must cast to 0xFFFFFFFF,
        // or 4294967295.
        writer.row({ std::int64_t { -1 }, std::string("最大"), std::string("max") });
        ASSERT_TRUE(writer.finish()) << writer.error();
    }
    zek::util::Database database(path);
    const auto statement = database.prepare("select id, ja, en from text");
    ASSERT_TRUE(statement);
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->getInt(0), 7);
    EXPECT_STREQ(statement->getText(1), "it's'); drop table text; --");
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(static_cast<std::uint32_t>(statement->getInt(0)), 0xFFFFFFFFu);
    EXPECT_STREQ(statement->getText(1), "最大");
    EXPECT_FALSE(statement->step());
}

TEST(TableWriterTest, RejectsWrongRowsAndNamesAndReplacesAnOldFile)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/t.db";
    {
        content::TableWriter writer(path);
        // A font row takes two cells, the id and the file, and this one gives only the id. The
        // mistake surfaces in `finish`, and the message names the count that was given.
        writer.table(content::schema::font()).row({ std::int64_t { 0 } });
        EXPECT_FALSE(writer.finish());
        EXPECT_NE(writer.error().find("1 cells"), std::string::npos) << writer.error();
    }
    {
        content::TableWriter writer(path);
        // The space makes the table name unacceptable, and `ok` turns false at once, without
        // waiting for `finish`.
        writer.table({ "bad name", { { "a", content::ColumnType::Integer } } });
        EXPECT_FALSE(writer.ok());
    }
    {
        // The same path is used a third time. The count of 1 read below shows that the finished
        // file holds this writer's row and nothing from the attempts before it.
        content::TableWriter writer(path);
        writer.table(content::schema::font()).row({ std::int64_t { 3 }, std::string("a") });
        ASSERT_TRUE(writer.finish());
    }
    zek::util::Database database(path);
    const auto statement = database.prepare("select count(*) from font");
    // Testing the pointer first keeps a failed `prepare` from being dereferenced by `step`.
    ASSERT_TRUE(statement && statement->step());
    EXPECT_EQ(statement->getInt(0), 1);
}

TEST(ContentCompilerTest, TableSourcesTakeDefaultsAndHexIds)
{
    qvtest::TempDir dir;
    // The row names four of the eight columns and the defaults fill the rest. Where both give a
    // value the row wins: outline is 2 rather than 0, and yscale 0.5 rather than 1.0. The id is a
    // hex string, so "0x10" is stored as 16.
    ASSERT_EQ(compileTableSource(dir, R"({"tables": {"style": {
        "defaults": {"font": 0, "outline": 0, "underline": 0, "yscale": 1.0, "slant": 0.0, "height": 0},
        "rows": [{"style": "0x10", "size": 24, "outline": 2, "yscale": 0.5}]}}})"),
        "");
    zek::util::Database database(dir.str() + "/resource/system/out.db");
    const auto statement
        = database.prepare("select style, font, size, outline, underline, yscale, slant, height from style");
    ASSERT_TRUE(statement && statement->step());
    EXPECT_EQ(statement->getInt(0), 16);
    EXPECT_EQ(statement->getInt(2), 24);
    EXPECT_EQ(statement->getInt(3), 2);
    // Result columns count from 0 in the order of the select, which puts yscale at 5.
    EXPECT_DOUBLE_EQ(statement->getDouble(5), 0.5);
    EXPECT_FALSE(statement->step());
}

TEST(ContentCompilerTest, BadTableSourcesFailAndLeaveNoFile)
{
    // Each source breaks one rule. 4294967296 is 2^32, the first value that no longer fits in 32
    // bits. The ids 1 and "0x1" are written differently but are the same number, so duplicates
    // have to be found after parsing, not by comparing the JSON text.
    const struct {
        const char* what;
        const char* json;
        const char* error;
    } cases[] = {
        { "malformed", R"({"tables": )", "not valid JSON" },
        { "unknown table", R"({"tables": {"nope": {"rows": []}}})", "unknown table" },
        { "unknown column", R"({"tables": {"font": {"rows": [{"font": 1, "file": "a", "fiel": "b"}]}}})",
            "no column \"fiel\"" },
        { "missing column", R"({"tables": {"font": {"rows": [{"font": 1}]}}})", "lacks \"file\"" },
        { "text in an id column", R"({"tables": {"font": {"rows": [{"font": "one", "file": "a"}]}}})",
            "bad \"font\"" },
        { "id beyond 32 bits", R"({"tables": {"font": {"rows": [{"font": 4294967296, "file": "a"}]}}})",
            "bad \"font\"" },
        { "two rows with one key",
            R"({"tables": {"font": {"rows": [{"font": 1, "file": "a"}, {"font": "0x1", "file": "b"}]}}})",
            "two rows with font 1" },
        { "language that is no plain name", R"({"languages": ["ja, id"], "tables": {"text": {"rows": []}}})",
            "plain name" },
    };
    for (const auto& c : cases) {
        // A fresh folder for each case means a file found afterwards can only come from that
        // case's compile.
        qvtest::TempDir dir;
        const std::string error = compileTableSource(dir, c.json);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(fs::exists(dir.path() / "resource/system/out.db")) << c.what;
        // The `.part` name is checked as well, so a failed compile may not leave a half-written
        // file beside the output either.
        EXPECT_FALSE(fs::exists(dir.path() / "resource/system/out.db.part")) << c.what;
    }
}

TEST(ContentCompilerTest, BadVoiceSourcesFailAndLeaveNoFile)
{
    // A valid call shared by several cases, so that the set, the rate or the absent list is what
    // gets refused and not the call.
    const std::string call = R"({"call": "pon", "syllables": [{"freq": 200, "length": 0.2}]})";
    const struct {
        const char* what;
        std::string json;
        const char* error;
    } cases[] = {
        { "no sets", R"({"kinds": [)" + call + "]}", "\"sets\"" },
        { "no kinds", R"({"sets": [{"pitch": 1.0}]})", "\"kinds\"" },
        { "noise voice", R"({"sets": [{"wave": "noise"}], "kinds": [)" + call + "]}", "unknown voice wave" },
        { "pitch out of range", R"({"sets": [{"pitch": 9.0}], "kinds": [)" + call + "]}", "out of range" },
        { "call without syllables", R"({"sets": [{}], "kinds": [{"call": "chi"}]})", "without syllables" },
        { "consonant longer than its syllable",
            R"({"sets": [{}], "kinds": [{"syllables": [{"length": 0.1, "consonant": 0.2}]}]})",
            "out of range" },
        { "call too long", R"({"sets": [{}], "kinds": [{"syllables": [{"length": 2.0}, {"length": 2.0}]}]})",
            "too long" },
        { "rate out of range", R"({"rate": 1000, "sets": [{}], "kinds": [)" + call + "]}", "rate" },
    };
    // The limits on a call are relational as well as fixed: a consonant of 0.2 can't fit in a
    // syllable of 0.1, and two syllables of 2.0 are refused for their combined length.
    for (const auto& c : cases) {
        qvtest::TempDir dir;
        dir.write("content/voice.json", c.json);
        const std::string error = content::compileEntry({ "sound/voice.tmar", "voices", { "voice.json" } },
            dir.path() / "content", dir.path() / "resource/sound/voice.tmar");
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(fs::exists(dir.path() / "resource/sound/voice.tmar")) << c.what;
    }
}

TEST(ContentCompilerTest, ManifestEntriesAreChecked)
{
    // The outputs "../a" and "/tmp/a" get the same "outside" message, since either would put a
    // file beyond the output folder. The last case differs only in its sources, so it is the
    // repeated output that makes an entry a duplicate.
    const struct {
        const char* what;
        const char* json;
        const char* error;
    } cases[] = {
        { "no list", R"({})", "no \"resources\"" },
        { "missing field", R"({"resources": [{"output": "a", "kind": "copy"}]})", "needs" },
        { "unknown kind", R"({"resources": [{"output": "a", "kind": "bake", "sources": []}]})",
            "unknown kind" },
        { "leaves the folder", R"({"resources": [{"output": "../a", "kind": "copy", "sources": []}]})",
            "outside" },
        { "absolute output", R"({"resources": [{"output": "/tmp/a", "kind": "copy", "sources": []}]})",
            "outside" },
        { "twice", R"({"resources": [{"output": "a", "kind": "copy", "sources": ["x"]},
                                     {"output": "a", "kind": "copy", "sources": ["y"]}]})",
            "twice" },
    };
    for (const auto& c : cases) {
        qvtest::TempDir dir;
        dir.write("manifest.json", c.json);
        std::string error;
        // The result must be false as well as the message set, because callers may test either
        // one.
        EXPECT_FALSE(content::readManifest(dir.path() / "manifest.json", error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ContentCompilerTest, AFailedCompileLeavesTheOldOutputWhole)
{
    qvtest::TempDir dir;
    dir.write("content/a.txt", "first");
    const content::ResourceEntry entry { "a.txt", "copy", { "a.txt" } };
    const fs::path output = dir.path() / "resource/a.txt";
    ASSERT_EQ(content::compileEntry(entry, dir.path() / "content", output), "");
    ASSERT_TRUE(fs::exists(output));
    // With its source gone the second compile has to fail, while the output of the first is still
    // in place.
    fs::remove(dir.path() / "content/a.txt");
    EXPECT_NE(content::compileEntry(entry, dir.path() / "content", output), "");
    // The old output stays as it was: the build step failed and runs again next time.
    EXPECT_EQ(fs::file_size(output), 5u);
}

} // namespace
