/*
 * Tests how a file manager turns a name into bytes: a memory file registered under the exact name
 * is tried first, then the disk, under the root directory and the name with forward slashes. Bytes
 * from either source pass through the onFileRead hook, which a recording subclass overrides to log
 * the path and mark the bytes. Failed disk reads must reach neither the hook nor the caller's
 * buffer.
 */
#include "engine/file/FileManager.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace zek::file {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every read so the hook's path and bytes can be checked.
class RecordingFileManager : public FileManager {
public:
    RecordingFileManager()
        : FileManager(nullptr)
    {
    }
    // The appended mark proves that the caller receives the bytes as the hook leaves them.
    void onFileRead(const std::string& path, Bytes& bytes) override
    {
        reads.push_back(path);
        bytes.push_back('!');
    }
    std::vector<std::string> reads;
};

TEST(FileManagerTest, FullPathJoinsRootAndNormalisedName)
{
    FileManager manager(nullptr);
    EXPECT_EQ(manager.fullPath("resource\\a.bin"), "resource/a.bin");
    manager.setRootDirectory("/game/");
    EXPECT_EQ(manager.fullPath("resource\\ui/a.bin"), "/game/resource/ui/a.bin");
    EXPECT_EQ(manager.getContext(), nullptr);
}

TEST(FileManagerTest, ReadsFromDiskThroughTheHook)
{
    qvtest::TempDir dir;
    dir.write("resource/ui/a.bin", "disk");
    dir.write("resource/empty.bin", "");
    RecordingFileManager manager;
    manager.setRootDirectory(dir.str() + "/");

    Bytes bytes;
    ASSERT_TRUE(manager.readFile("resource\\ui\\a.bin", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "disk!");
    ASSERT_EQ(manager.reads.size(), 1u);
    EXPECT_EQ(manager.reads[0], dir.str() + "/resource/ui/a.bin");
    EXPECT_TRUE(manager.exists("resource/ui/a.bin"));

    Bytes kept { 7 };
    EXPECT_FALSE(manager.readFile("resource/missing.bin", kept));
    EXPECT_FALSE(manager.readFile("resource/empty.bin", kept));
    EXPECT_FALSE(manager.exists("resource/missing.bin"));
    EXPECT_EQ(kept, Bytes { 7 });
    EXPECT_EQ(manager.reads.size(), 1u);
}

TEST(FileManagerTest, MemoryFilesComeFirstAndTheFirstRegistrationWins)
{
    qvtest::TempDir dir;
    dir.write("img/logo.png", "disk");
    RecordingFileManager manager;
    manager.setRootDirectory(dir.str() + "/");
    // Static storage keeps the arrays valid for longer than the manager, which is handed bare
    // pointers.
    static const std::uint8_t first[] = { 'm', 'e', 'm' };
    static const std::uint8_t second[] = { 'x' };
    manager.addMemoryFile("img/logo.png", first, sizeof first);
    manager.addMemoryFile("img/logo.png", second, sizeof second);

    Bytes bytes;
    ASSERT_TRUE(manager.readFile("img/logo.png", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "mem!");
    // The hook gets the full disk path even though the bytes came from memory.
    EXPECT_EQ(manager.reads.back(), dir.str() + "/img/logo.png");

    // The memory lookup is byte for byte, before normalisation: this name goes to disk.
    ASSERT_TRUE(manager.readFile("img\\logo.png", bytes));
    // The buffer still held "mem!" before this read, so the content is replaced, not appended to.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "disk!");

    // A memory file with no data falls through to the disk.
    manager.addMemoryFile("nodata.png", nullptr, 4);
    EXPECT_FALSE(manager.readFile("nodata.png", bytes));

    // A memory file serves even when nothing is on disk, including an empty one.
    manager.addMemoryFile("only/in/memory", first, 0);
    ASSERT_TRUE(manager.readFile("only/in/memory", bytes));
    // Only the hook's mark is left: size zero with a real pointer counts as a file, while an empty
    // file on disk fails to read.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "!");
}

} // namespace
} // namespace zek::file
