#include "engine/file/FileFunctions.h"
#include "engine/file/File.h"
#include "engine/file/NativePath.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace zek::file {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kInvalidUtf8[] = {
    std::string("bad\xFF", 4), // byte that never appears in UTF-8
    std::string("\xC0\xAF", 2), // overlong '/'
    std::string("\xED\xA0\x80", 3), // surrogate
    std::string("cut\xE3\x81", 5), // sequence cut off by the end
    std::string("nul\0x", 5), // embedded NUL would silently shorten the path
};

TEST(NativePathTest, AcceptsValidUtf8AndRejectsTheRest)
{
    char buffer[16];
    EXPECT_STREQ(toNativePath("a/\xE3\x81\x82.bin", buffer, sizeof buffer), "a/\xE3\x81\x82.bin");
    for (const std::string& bad : kInvalidUtf8) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(toNativePath(bad, buffer, sizeof buffer), nullptr);
        EXPECT_STREQ(buffer, "");
    }
    EXPECT_EQ(toNativePath("", buffer, sizeof buffer), nullptr);
    // A path that does not fit (terminator included) yields nothing and writes nothing past the end.
    EXPECT_NE(toNativePath(std::string(15, 'x'), buffer, sizeof buffer), nullptr);
    EXPECT_EQ(toNativePath(std::string(16, 'x'), buffer, sizeof buffer), nullptr);
}

TEST(FileFunctionsTest, InvalidUtf8FailsEveryOperation)
{
    qvtest::TempDir dir;
    // The same bytes are a valid file name to the system: create it so only the check can fail.
    const std::string bad = dir.str() + "/bad\xFF";
    dir.write("bad\xFF", "content");
    Bytes bytes { 9 };
    EXPECT_FALSE(exists(bad));
    EXPECT_FALSE(readAll(bad, bytes));
    EXPECT_EQ(bytes, Bytes { 9 });
    EXPECT_FALSE(remove(bad));
    EXPECT_FALSE(makeDirectories(dir.str() + "/d\xFF", 0755));
    File file(bad, "rb");
    EXPECT_FALSE(file.isOpen());
    EXPECT_NE(file.error(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "bad\xFF"));
}

TEST(FileFunctionsTest, ExistsForFilesAndDirectories)
{
    qvtest::TempDir dir;
    dir.write("f.txt", "x");
    EXPECT_TRUE(exists(dir.str()));
    EXPECT_TRUE(exists(dir.str() + "/f.txt"));
    EXPECT_FALSE(exists(dir.str() + "/missing"));
}

TEST(FileFunctionsTest, MakeDirectoriesCreatesMissingParents)
{
    qvtest::TempDir dir;
    const std::string deep = dir.str() + "/one/two/three";
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() / "one"));
    EXPECT_TRUE(makeDirectories(deep, 0755));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // An existing directory answers false.
    EXPECT_FALSE(makeDirectories(deep, 0755));
    EXPECT_FALSE(makeDirectories(dir.str(), 0755));
    // A trailing slash names the same directory.
    EXPECT_TRUE(makeDirectories(dir.str() + "/a/b/", 0755));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b"));
    // A parent that is a file cannot be built on.
    dir.write("file", "x");
    EXPECT_FALSE(makeDirectories(dir.str() + "/file/sub/dir", 0755));
}

TEST(FileFunctionsTest, ReadAllReadsWholeFilesAndRejectsEmptyOnes)
{
    qvtest::TempDir dir;
    const std::string content("\x00\x01\xFFzek", 6);
    dir.write("data.bin", content);
    dir.write("empty.bin", "");
    Bytes bytes;
    ASSERT_TRUE(readAll(dir.str() + "/data.bin", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);

    Bytes kept { 1, 2, 3 };
    EXPECT_FALSE(readAll(dir.str() + "/empty.bin", kept));
    EXPECT_FALSE(readAll(dir.str() + "/missing.bin", kept));
    EXPECT_FALSE(readAll(dir.str(), kept)); // a directory is not a file
    EXPECT_EQ(kept, (Bytes { 1, 2, 3 }));
}

TEST(FileFunctionsTest, RemoveDeletesFilesOnly)
{
    qvtest::TempDir dir;
    dir.write("gone.txt", "x");
    std::filesystem::create_directory(dir.path() / "sub");
    EXPECT_TRUE(remove(dir.str() + "/gone.txt"));
    EXPECT_FALSE(exists(dir.str() + "/gone.txt"));
    EXPECT_FALSE(remove(dir.str() + "/gone.txt"));
    EXPECT_FALSE(remove(dir.str() + "/sub"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub"));
}

TEST(FileTest, WritesReadsAndNeverSeeks)
{
    qvtest::TempDir dir;
    const std::string path = dir.str() + "/\xE6\x97\xA5\xE6\x9C\xAC.dat"; // a non-ASCII name
    {
        File out(path, "wb");
        ASSERT_TRUE(out.isOpen());
        EXPECT_EQ(out.error(), 0);
        EXPECT_EQ(out.write("abcdef", 6), 6u);
    }
    File in(path, "rb");
    char buffer[8] = {};
    EXPECT_EQ(in.read(buffer, 4), 4u);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(in.tell(), 0u);
    EXPECT_FALSE(in.seek(0));
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(in.read(buffer, 8), 2u);
    EXPECT_EQ(in.read(buffer, 8), 0u);
    EXPECT_FALSE(in.eof());

    File missing(dir.str() + "/missing", "rb");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_EQ(missing.read(buffer, 8), 0u);
    EXPECT_EQ(missing.write(buffer, 8), 0u);
}

} // namespace
} // namespace zek::file
