/*
 * Checks the Database wrapper against real files on disk. The tests that need rows write them with
 * makeTable into a fresh temporary directory, then open the same path through Database, prepare a
 * query and step through its rows. Failures are expected as an empty statement or a false step,
 * not as exceptions.
 */
#include "engine/util/Database.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>
#include <string>

namespace zek::util {
namespace {

// Builds a real table file with SQLite directly, apart from the wrapper under test.
void makeTable(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocates the message itself, so it has to go back through sqlite3_free, which
    // accepts the null left by a successful call.
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST(DatabaseTest, StepsThroughRowsAndReadsColumns)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/text.db";
    makeTable(path,
        "CREATE TABLE text (id INTEGER, value TEXT, scale REAL);"
        "INSERT INTO text VALUES (1, 'こんにちは', 0.5), (2, '42abc', 2.25), (3, NULL, NULL);");
    Database db(path);
    auto statement = db.prepare("SELECT id, value, scale FROM text ORDER BY id");
    ASSERT_TRUE(statement);

    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->getInt(0), 1);
    EXPECT_STREQ(statement->getText(1), "こんにちは");
    EXPECT_DOUBLE_EQ(statement->getDouble(2), 0.5);

    ASSERT_TRUE(statement->step());
    // The getters need not match the column type: SQLite converts on reading, so '42abc' read as
    // an integer gives 42.
    EXPECT_EQ(statement->getInt(1), 42); // numeric prefix of a text
    EXPECT_STREQ(statement->getText(0), "2"); // decimal text of an integer
    EXPECT_STREQ(statement->getText(2), "2.25");

    ASSERT_TRUE(statement->step());
    // A NULL column gives a null pointer as text, so callers must check before using it, while as
    // a number it reads as 0.
    EXPECT_EQ(statement->getText(1), nullptr); // NULL
    EXPECT_EQ(statement->getInt(2), 0);

    EXPECT_FALSE(statement->step());
}

TEST(DatabaseTest, FailuresAreEmptyStatementsOrFalseSteps)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/guide.db";
    makeTable(path, "CREATE TABLE guide (id INTEGER);");
    Database db(path);
    auto empty = db.prepare("SELECT id FROM guide");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->step()); // no rows
    EXPECT_FALSE(db.prepare("SELECT id FROM missing_table"));
    EXPECT_FALSE(db.prepare("NOT SQL AT ALL"));
    EXPECT_FALSE(db.prepare(nullptr));
}

TEST(DatabaseTest, AMissingFileOpensEmptyAndABadPathOpensNothing)
{
    qvtest::TempDir dir;
    const std::string missing = dir.str() + "/missing.db";
    Database created(missing);
    EXPECT_FALSE(created.prepare("SELECT * FROM text"));
    EXPECT_TRUE(std::filesystem::exists(missing)); // the open flags allow creation

    Database unopenable(dir.str() + "/no/such/folder/x.db");
    EXPECT_FALSE(unopenable.prepare("SELECT 1"));

    // The byte 0xFF never occurs in UTF-8, so this path is not valid text and must not leave a
    // file behind.
    Database invalid(dir.str() + "/bad\xFF.db");
    EXPECT_FALSE(invalid.prepare("SELECT 1"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad\xFF.db"));
}

TEST(DatabaseTest, AStatementKeptPastItsDatabaseStaysSafe)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/dialog.db";
    makeTable(path, "CREATE TABLE dialog (id INTEGER); INSERT INTO dialog VALUES (7);");
    // Declared outside the inner block so that the statement is first stepped after its Database
    // has been destroyed.
    std::shared_ptr<Database::Statement> kept;
    {
        Database db(path);
        kept = db.prepare("SELECT id FROM dialog");
    }
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->step());
    EXPECT_EQ(kept->getInt(0), 7);
}

} // namespace
} // namespace zek::util
