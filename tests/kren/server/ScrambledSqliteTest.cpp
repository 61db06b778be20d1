// Scrambled SQLite files on disk: what is written through the crypter VFS
// reads back through another with the same key stream and is no SQLite file
// to anyone else; the wrapper's results and column reads.

#include "kren/server/xorsql/CrypterVfs.h"
#include "kren/server/xorsql/SQLite3.h"
#include "kren/server/xorsql/XorCrypter.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using kren::server::xorsql::CrypterVfs;
using kren::server::xorsql::SQLite3;
using kren::server::xorsql::Vfs;
using kren::server::xorsql::XorCrypter;
namespace fs = std::filesystem;

namespace {

constexpr int kCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

// Builds a new crypter and a new VFS on each call. Equal arguments give equal key streams, so two
// calls stand for two independent openers of one file.
std::shared_ptr<CrypterVfs> scrambling(std::uint32_t seed, std::uint32_t length)
{
    return std::make_shared<CrypterVfs>(std::make_shared<XorCrypter>(seed, length));
}

// Hands over the VFS twice: the raw pointer to open with, and the shared pointer that keeps it
// alive for as long as the connection needs it.
bool openThrough(SQLite3& db, const std::string& path, const std::shared_ptr<Vfs>& vfs, int flags = kCreate)
{
    return db.open(path, vfs.get(), vfs, flags);
}

std::string fileStart(const std::string& path, std::size_t count)
{
    // A file shorter than count gives a shorter string, not one padded with zeros, because the
    // result is cut to what was read.
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The length is given because the header's 16th byte is a zero, which a plain C string would drop.
const std::string kSqliteHeader("SQLite format 3\0", 16);

// A table of many pages: the blobs cross page boundaries and the journal.
void writeRows(SQLite3& db)
{
    // A failed ASSERT leaves only this helper, not the calling test, so the caller runs on and
    // fails at its own later checks.
    ASSERT_EQ(db.exec("create table album (id integer primary key, name text, image blob)"), 0);
    ASSERT_EQ(db.exec("begin"), 0);
    for (int id = 1; id <= 40; ++id) {
        auto insert = db.prepare("insert into album (id, name, image) values (?, ?, ?)");
        ASSERT_NE(insert, nullptr);
        // Sizes run from 3097 to 6880 bytes, 199540 in all, which is what the file size check in
        // the multi-page test relies on.
        std::vector<std::uint8_t> image(3000 + static_cast<std::size_t>(id) * 97);
        // Keeps the low 8 bits of i * 31 + id, so the content differs from row to row; for id 2,
        // byte 10 is 312 - 256 = 56. expectRows computes the same formula.
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i * 31 + static_cast<std::size_t>(id));
        // Parameters are numbered from 1, while the column reads in expectRows count from 0.
        ASSERT_TRUE(insert->bindInt(1, id));
        ASSERT_TRUE(insert->bindText(2, "牌 " + std::to_string(id)));
        ASSERT_TRUE(insert->bindBlob(3, image.data(), static_cast<int>(image.size())));
        // step answers 1 for a row, 0 when done and 2 on failure; an insert has no rows, so
        // success is 0.
        ASSERT_EQ(SQLite3::step(*insert), 0);
    }
    ASSERT_EQ(db.exec("commit"), 0);
}

void expectRows(SQLite3& db)
{
    auto select = db.prepare("select id, name, image from album order by id");
    ASSERT_NE(select, nullptr);
    int rows = 0;
    // The loop ends on a failure as well as at the end of the rows; the count after it tells the
    // two apart.
    while (SQLite3::step(*select) == 1) {
        ++rows;
        // The rows come ordered by id from 1 without gaps, so the running count stands in for the
        // id column.
        const auto id = static_cast<std::size_t>(rows);
        EXPECT_EQ(select->columnText(1), "牌 " + std::to_string(rows));
        const std::vector<std::uint8_t> image = select->columnBlob(2);
        ASSERT_EQ(image.size(), 3000 + id * 97);
        // Samples every 257th byte instead of comparing the whole image.
        for (std::size_t i = 0; i < image.size(); i += 257)
            ASSERT_EQ(image[i], static_cast<std::uint8_t>(i * 31 + id));
    }
    EXPECT_EQ(rows, 40);
}

} // namespace

TEST(ScrambledSqliteTest, RowsWrittenScrambledReadBackWithTheSameKeyStreamOnly)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/album.db";
    {
        SQLite3 db;
        // The key length is odd and so shares no factor with SQLite's power-of-two page sizes; the
        // key does not repeat in step with the pages.
        ASSERT_TRUE(openThrough(db, path, scrambling(0x1234, 4099)));
        writeRows(db);
    }
    EXPECT_NE(fileStart(path, 16), kSqliteHeader);
    {
        SQLite3 db; // another VFS object with the same key stream
        ASSERT_TRUE(openThrough(db, path, scrambling(0x1234, 4099)));
        expectRows(db);
    }
    {
        SQLite3 plain;
        // The open itself succeeds because SQLite does not read the header until a statement needs
        // the schema. That is why the failure is expected from prepare.
        ASSERT_TRUE(plain.open(path, nullptr, nullptr, SQLITE_OPEN_READONLY));
        EXPECT_EQ(plain.prepare("select count(*) from album"), nullptr);
    }
    {
        SQLite3 other;
        // A seed that differs by one is enough to make the file unreadable.
        ASSERT_TRUE(openThrough(other, path, scrambling(0x1235, 4099), SQLITE_OPEN_READONLY));
        EXPECT_EQ(other.prepare("select count(*) from album"), nullptr);
    }
}

TEST(ScrambledSqliteTest, ARolledBackTransactionLeavesNoRowThroughTheScrambledJournal)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/journal.db";
    SQLite3 db;
    ASSERT_TRUE(openThrough(db, path, scrambling(77, 1031)));
    writeRows(db);
    // Before a page is changed its old content goes to the journal, and the rollback reads it
    // back. Both directions pass through the scrambling, so a mismatch between them would damage
    // the restored rows.
    ASSERT_EQ(db.exec("begin"), 0);
    ASSERT_EQ(db.exec("delete from album"), 0);
    ASSERT_EQ(db.exec("rollback"), 0);
    expectRows(db);
}

TEST(ScrambledSqliteTest, AnEmptyKeyStreamWritesAPlainSqliteFile)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/plain.db";
    {
        SQLite3 db;
        // With length 0 there are no key bytes, so the seed has no effect and the file can be read
        // below without any VFS.
        ASSERT_TRUE(openThrough(db, path, scrambling(5, 0)));
        writeRows(db);
    }
    EXPECT_EQ(fileStart(path, 16), kSqliteHeader);
    SQLite3 plain;
    ASSERT_TRUE(plain.open(path, nullptr, nullptr, SQLITE_OPEN_READONLY));
    expectRows(plain);
}

TEST(ScrambledSqliteTest, EachVfsRegistersUnderItsOwnNameAndNeverAsTheDefault)
{
    // The same seed and length on purpose: the names must differ for each object, not for each
    // key.
    auto first = scrambling(1, 16);
    auto second = scrambling(1, 16);
    ASSERT_TRUE(first->isRegistered());
    ASSERT_TRUE(second->isRegistered());
    EXPECT_NE(first->name(), second->name());
    // The VFS object is itself the record SQLite holds, so the lookup must give back the same
    // address.
    EXPECT_EQ(sqlite3_vfs_find(first->name().c_str()), static_cast<sqlite3_vfs*>(first.get()));
    EXPECT_EQ(sqlite3_vfs_find(second->name().c_str()), static_cast<sqlite3_vfs*>(second.get()));
    // A null name asks SQLite for its default VFS, which must stay the built-in one for
    // connections that name none.
    EXPECT_NE(sqlite3_vfs_find(nullptr), static_cast<sqlite3_vfs*>(first.get()));
    // Copied first, because the object and its name are gone after the reset. Destroying the
    // object has to unregister it, or SQLite would keep a dangling pointer.
    const std::string name = first->name();
    first.reset();
    EXPECT_EQ(sqlite3_vfs_find(name.c_str()), nullptr);
}

TEST(ScrambledSqliteTest, AnOpenInAMissingFolderFailsAndCloseAfterwardsIsHarmless)
{
    qvtest::TempDir dir;
    auto vfs = scrambling(9, 64);
    SQLite3 db;
    // SQLite creates a missing file but not a missing folder, so the create flag does not help
    // here.
    EXPECT_FALSE(openThrough(db, dir.str() + "/missing/album.db", vfs));
    EXPECT_FALSE(db.isOpen());
    db.close();
    EXPECT_EQ(db.exec("select 1"), 2);
    EXPECT_EQ(vfs.use_count(), 1); // the failed open keeps no reference
}

TEST(ScrambledSqliteTest, ExecAnswersRowDoneOrFailure)
{
    qvtest::TempDir dir;
    SQLite3 db;
    EXPECT_EQ(db.exec("select 1"), 2); // no connection
    EXPECT_EQ(db.prepare("select 1"), nullptr);
    ASSERT_TRUE(openThrough(db, dir.str() + "/exec.db", scrambling(3, 333)));
    // The cases run in order on one connection: the second and third depend on the table made by
    // the first. A statement that yields a row answers 1 even though nothing reads it.
    const struct {
        const char* sql;
        int result;
    } cases[] = {
        { "create table t (a text, b blob)", 0 },
        { "create table if not exists t (a text, b blob)", 0 },
        { "create table t (a text)", 2 },
        { "selec 1", 2 },
        { "select 1", 1 },
        { "insert into t values (null, x'')", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.exec(c.sql), c.result) << c.sql;
}

TEST(ScrambledSqliteTest, ColumnReadsOfNullEmptyAndEmbeddedZeros)
{
    qvtest::TempDir dir;
    SQLite3 db;
    ASSERT_TRUE(openThrough(db, dir.str() + "/columns.db", scrambling(3, 333)));
    ASSERT_EQ(db.exec("create table t (a text, b blob)"), 0);
    auto insert = db.prepare("insert into t values (?, ?)");
    ASSERT_NE(insert, nullptr);
    // The explicit length carries the zero byte into the database. columnText stops at that zero,
    // so only "ab" comes back below.
    ASSERT_TRUE(insert->bindText(1, std::string("ab\0cd", 5)));
    // A blob of length 0 is bound here, while the next row stores null; columnBlob gives an empty
    // vector for both.
    ASSERT_TRUE(insert->bindBlob(2, "", 0));
    ASSERT_EQ(SQLite3::step(*insert), 0);
    ASSERT_EQ(db.exec("insert into t values (null, null)"), 0);

    // Ordering by rowid gives the bound row first and the null row second.
    auto select = db.prepare("select a, b from t order by rowid");
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(SQLite3::step(*select), 1);
    EXPECT_EQ(select->columnText(0), "ab");
    EXPECT_TRUE(select->columnBlob(1).empty());
    ASSERT_EQ(SQLite3::step(*select), 1);
    // Null and empty text cannot be told apart through columnText.
    EXPECT_EQ(select->columnText(0), "");
    EXPECT_TRUE(select->columnBlob(1).empty());
    EXPECT_EQ(SQLite3::step(*select), 0);
}

TEST(ScrambledSqliteTest, AStatementKeptPastCloseKeepsItsVfsAlive)
{
    qvtest::TempDir dir;
    // Declared outside the block so that it outlives both the connection object and the local VFS
    // pointer.
    std::shared_ptr<SQLite3::Statement> kept;
    {
        auto vfs = scrambling(11, 511);
        SQLite3 db;
        ASSERT_TRUE(openThrough(db, dir.str() + "/kept.db", vfs));
        writeRows(db);
        kept = db.prepare("select count(*) from album");
        ASSERT_NE(kept, nullptr);
        // Stopping on the row leaves the statement unfinished, so SQLite still needs the file when
        // close is called.
        ASSERT_EQ(SQLite3::step(*kept), 1);
        db.close();
    }
    kept.reset(); // finalizes the last statement, which closes the file through the live VFS
}

TEST(ScrambledSqliteTest, ASchemaChangeAfterPreparingFailsTheStatement)
{
    qvtest::TempDir dir;
    SQLite3 db;
    ASSERT_TRUE(openThrough(db, dir.str() + "/schema.db", scrambling(3, 333)));
    ASSERT_EQ(db.exec("create table t (a text)"), 0);
    auto select = db.prepare("select a from t");
    ASSERT_NE(select, nullptr);
    // Column a still exists, so the select would be valid if compiled again. The wrapper reports a
    // failure instead, and a caller has to prepare anew after a schema change.
    ASSERT_EQ(db.exec("alter table t add column b text"), 0);
    EXPECT_EQ(SQLite3::step(*select), 2);
}

// The file-system contract: a read past the end answers a short read whose
// missing tail is zeros, through the scrambling as without it.
TEST(ScrambledSqliteTest, AShortReadGivesTheBytesWrittenThenZeros)
{
    qvtest::TempDir dir;
    auto vfs = scrambling(0x5151, 257);
    // Calls the VFS methods directly, without a connection, to see the exact result codes and
    // bytes.
    sqlite3_vfs* record = vfs.get();
    // SQLite's convention is that the caller provides szOsFile bytes for the file object. The
    // storage must stay in place until xClose.
    std::vector<std::uint8_t> storage(static_cast<std::size_t>(record->szOsFile));
    auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
    const std::string path = dir.str() + "/short.bin";
    int outFlags = 0;
    ASSERT_EQ(record->xOpen(record, path.c_str(), file,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB, &outFlags),
        SQLITE_OK);
    const std::vector<std::uint8_t> written = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    // Writes 10 bytes at offset 100, so the file ends at 110 and bytes 0 to 99 are a hole.
    ASSERT_EQ(file->pMethods->xWrite(file, written.data(), 10, 100), SQLITE_OK);

    // Reading 10 bytes at 105 finds the five values 6 to 10 and then five zeros. The reads at 110
    // and 4000 find nothing and must be all zeros.
    const struct {
        sqlite3_int64 offset;
        int amount;
        int result;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        { 100, 10, SQLITE_OK, written },
        { 105, 10, SQLITE_IOERR_SHORT_READ, { 6, 7, 8, 9, 10, 0, 0, 0, 0, 0 } },
        { 110, 6, SQLITE_IOERR_SHORT_READ, std::vector<std::uint8_t>(6, 0) },
        { 4000, 8, SQLITE_IOERR_SHORT_READ, std::vector<std::uint8_t>(8, 0) },
        { 0, 4, SQLITE_OK, std::vector<std::uint8_t>(4, 0) }, // the hole before the write
    };
    for (const auto& c : cases) {
        // Filled with a non-zero value, so the expected zeros can only come from xRead itself.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(c.amount), 0xee);
        EXPECT_EQ(file->pMethods->xRead(file, buffer.data(), c.amount, c.offset), c.result) << c.offset;
        if (c.offset == 0) {
            // A hole reads as zeros on disk, which unscramble to key bytes.
            EXPECT_NE(buffer, c.expected);
            continue;
        }
        EXPECT_EQ(buffer, c.expected) << c.offset;
    }
    EXPECT_EQ(file->pMethods->xClose(file), SQLITE_OK);
}

TEST(ScrambledSqliteTest, AMultiPageDatabaseReopensWhole)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/pages.db";
    {
        SQLite3 db;
        ASSERT_TRUE(openThrough(db, path, scrambling(0xabcdef, 1021)));
        // The page size has to be chosen before the first table is written, as a database with
        // content keeps the size it has.
        ASSERT_EQ(db.exec("pragma page_size=1024"), 0);
        writeRows(db);
    }
    // The images alone take 199540 bytes, well above the 102400 required, so the file spans more
    // than 100 pages of 1024 bytes.
    EXPECT_GT(fs::file_size(path), 100u * 1024u);
    SQLite3 db;
    ASSERT_TRUE(openThrough(db, path, scrambling(0xabcdef, 1021)));
    auto pages = db.prepare("pragma page_count");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(SQLite3::step(*pages), 1);
    EXPECT_GT(sqlite3_column_int(pages->handle(), 0), 100);
    auto check = db.prepare("pragma integrity_check");
    ASSERT_NE(check, nullptr);
    // A sound database answers integrity_check with a single row holding "ok"; otherwise the rows
    // describe the problems.
    ASSERT_EQ(SQLite3::step(*check), 1);
    EXPECT_EQ(check->columnText(0), "ok");
    expectRows(db);
}

// A writer killed inside a transaction that has already spilled pages into
// the database file leaves a hot journal; the next open through the same
// scrambling rolls it back.
TEST(ScrambledSqliteTest, ATransactionKilledMidwayIsRolledBackFromItsHotJournal)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/killed.db";
    {
        SQLite3 db;
        ASSERT_TRUE(openThrough(db, path, scrambling(4242, 997)));
        writeRows(db);
    }
    // Taken after the first connection has closed, so it holds the complete committed file.
    std::ifstream before(path, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());

    // No connection is open at the fork, because SQLite connections must not be carried into a
    // child process. The child opens its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit so that it runs neither destructors nor the rest of the
        // test program. Codes 2 to 5 tell the parent which step it reached.
        SQLite3 db;
        if (!openThrough(db, path, scrambling(4242, 997)))
            ::_exit(2);
        // A cache of a few pages spills the changed pages into the file.
        if (db.exec("pragma cache_size=4") != 0 || db.exec("begin") != 0)
            ::_exit(3);
        // Touches every row, far more pages than the cache of 4 holds, so changed pages reach the
        // file before any commit. The kill then prevents both commit and rollback.
        if (db.exec("update album set image = zeroblob(length(image)), name = 'gone'") != 0)
            ::_exit(4);
        ::raise(SIGKILL);
        ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    // SQLite names the rollback journal after the database file with this suffix.
    const std::string journal = path + "-journal";
    ASSERT_TRUE(fs::exists(journal));
    EXPECT_GT(fs::file_size(journal), 0u);
    std::ifstream after(path, std::ios::binary);
    const std::string spilled((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
    EXPECT_NE(spilled, original); // the rollback has work to do

    SQLite3 db;
    ASSERT_TRUE(openThrough(db, path, scrambling(4242, 997)));
    // The first statement that reads the database finds the hot journal and rolls it back, so the
    // check already sees the restored pages.
    auto check = db.prepare("pragma integrity_check");
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(SQLite3::step(*check), 1);
    EXPECT_EQ(check->columnText(0), "ok");
    // Finalized before the close below, so no statement keeps the connection and its files open.
    check.reset();
    expectRows(db);
    db.close();
    // The journal may be either removed or left empty after the rollback; both mean that nothing
    // remains to be replayed.
    EXPECT_FALSE(fs::exists(journal) && fs::file_size(journal) > 0);
}
