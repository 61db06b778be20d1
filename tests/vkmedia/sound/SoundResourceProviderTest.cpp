/*
 * Checks where sound bytes come from: a memory block, a file, and the helper that collects a whole
 * resource from either. The memory provider clips each read to its block, while the file provider
 * opens and closes its path anew for each call, going through hooks that can replace the system
 * calls. Paths pass through a normaliser that merges separators and refuses invalid UTF-8 or
 * excess length. readWholeResource repeats readData until it has the full length or gets nothing
 * more.
 */
#include "sound/FileHooks.h"
#include "sound/SoundResource.h"
#include "vkmedia/SoundResourceProviderFile.h"
#include "vkmedia/SoundResourceProviderMemory.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <numeric>
#include <string>
#include <vector>

namespace vk::sound {
namespace {

// Values wrap after 255, so byte i holds i % 256; position 4990, for example, holds 126.
std::vector<unsigned char> counting(std::size_t n)
{
    std::vector<unsigned char> out(n);
    std::iota(out.begin(), out.end(), static_cast<unsigned char>(0));
    return out;
}

TEST(SoundResourceProviderMemory, ServesTheBlockWithinItsBounds)
{
    auto bytes = counting(100);
    // With false the provider keeps the caller's pointer, so bytes must outlive it; with true it
    // takes a copy.
    SoundResourceProviderMemory shared(bytes.data(), 100, false);
    SoundResourceProviderMemory owned(bytes.data(), 100, true);
    bytes[0] = 0xee; // the copy does not see later changes
    std::vector<unsigned char> out(200, 0);
    EXPECT_EQ(shared.getSize("any"), 100);
    EXPECT_EQ(owned.readData("any", 0, out.data(), 100), 100);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(shared.readData("any", 0, out.data(), 100), 100);
    EXPECT_EQ(out[0], 0xee);
    // From offset 90 only 10 of the 50 bytes asked for exist, so out[9] receives byte 99.
    EXPECT_EQ(owned.readData("any", 90, out.data(), 50), 10); // never past the end
    EXPECT_EQ(out[9], 99);
    EXPECT_EQ(owned.readData("any", 100, out.data(), 5), 0);
    EXPECT_EQ(owned.readData("any", -1, out.data(), 5), 0);

    // A null block counts as empty whatever length is claimed for it.
    SoundResourceProviderMemory empty(nullptr, 10, true);
    EXPECT_EQ(empty.getSize("x"), 0);
    EXPECT_EQ(empty.readData("x", 0, out.data(), 10), 0);
}

TEST(SoundResourceProviderMemory, CopiesOfAnOwningProviderOwnTheirOwnBytes)
{
    auto bytes = counting(64);
    std::vector<unsigned char> out(64);
    // Created with new so that it can be destroyed before its copies are read.
    auto* first = new SoundResourceProviderMemory(bytes.data(), 64, true);
    SoundResourceProviderMemory second(*first);
    SoundResourceProviderMemory third(nullptr, 0, false);
    // The target starts without ownership, so the assignment must bring over both the bytes and
    // the duty to free them.
    third = second;
    // Self-assignment must not release the bytes before they have been copied.
    third = third;
    delete first; // the copies keep working, and each frees its own (ASan checks)
    EXPECT_EQ(second.readData("id", 0, out.data(), 64), 64);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(third.readData("id", 0, out.data(), 64), 64);
    EXPECT_EQ(out, bytes);
}

class FileProviderTest : public ::testing::Test {
protected:
    // The hooks are global, so one left set would also act on later tests in this process.
    void TearDown() override
    {
        setOpenHook(nullptr);
        setReadHook(nullptr);
        setCloseHook(nullptr);
        setSeekHook(nullptr);
    }
    qvtest::TempDir m_dir;
};

TEST_F(FileProviderTest, ReadsTheWholeFileAndCollapsesSeparators)
{
    const auto bytes = counting(5000);
    m_dir.write("sound/bgm/x.ogg", std::string(bytes.begin(), bytes.end()));
    const std::string path = m_dir.str() + "/sound//bgm\\\\x.ogg";
    SoundResourceProviderFile provider(path.c_str());
    ASSERT_EQ(provider.getSize("x"), 5000);
    std::vector<unsigned char> out(5000);
    EXPECT_EQ(provider.readData("x", 0, out.data(), 5000), 5000);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
    EXPECT_EQ(provider.readData("x", 4990, out.data(), 10), 10);
    EXPECT_EQ(out[0], bytes[4990]);

    SoundResourceProviderFile copy(provider);
    EXPECT_EQ(copy.getSize("x"), 5000);
}

TEST_F(FileProviderTest, AShortFileEndsTheReadLoop)
{
    m_dir.write("short.wav", std::string(10, 'a'));
    SoundResourceProviderFile provider((m_dir.str() + "/short.wav").c_str());
    std::vector<unsigned char> out(100);
    // A read that brings nothing ends the loop, and the count so far is the answer, not an error.
    EXPECT_EQ(provider.readData("x", 0, out.data(), 100), 10);
    std::vector<std::uint8_t> whole(100);
    EXPECT_EQ(readWholeResource(provider, "x", whole.data(), 100), 10);
}

TEST_F(FileProviderTest, MissingAndInvalidPathsFail)
{
    SoundResourceProviderFile missing((m_dir.str() + "/nothing.ogg").c_str());
    std::vector<unsigned char> out(4);
    EXPECT_EQ(missing.getSize("x"), -1);
    EXPECT_EQ(missing.readData("x", 0, out.data(), 4), -1);
    // C0 AF is an overlong encoding of '/', which UTF-8 forbids.
    const std::string badUtf8 = m_dir.str() + "/\xc0\xaf.ogg";
    EXPECT_EQ(SoundResourceProviderFile(badUtf8.c_str()).getSize("x"), -1);
    EXPECT_EQ(SoundResourceProviderFile(std::string(600, 'a').c_str()).getSize("x"), -1);
    EXPECT_EQ(SoundResourceProviderFile(nullptr).getSize("x"), -1);
}

TEST(SoundPath, NormalisesSeparators)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "sound//bgm/x.ogg", "sound/bgm/x.ogg" },
        { "sound\\bgm\\\\x.ogg", "sound/bgm/x.ogg" },
        { "//server/share", "//server/share" }, // a leading pair survives
        { "a///b", "a/b" },
        { "/abs/../x", "/abs/../x" },
        { "m\xc3\xbasica/\xe6\x9b\xb2.ogg", "m\xc3\xbasica/\xe6\x9b\xb2.ogg" },
    };
    for (const auto& [in, expected] : cases) {
        // Room for the longest accepted path, 512 bytes, and its terminator.
        char out[513];
        ASSERT_TRUE(normaliseSoundPath(in.c_str(), out)) << in;
        EXPECT_EQ(std::string(out), expected) << in;
    }
    char out[513];
    // In turn: a byte UTF-8 never uses, a sequence cut short, the surrogate U+D800, an overlong
    // zero, and U+110000, just past the last code point.
    for (const char* bad : { "\xff", "\xe6\x9b", "\xed\xa0\x80", "\xc0\x80", "\xf4\x90\x80\x80" })
        EXPECT_FALSE(normaliseSoundPath(bad, out)) << bad;
    EXPECT_TRUE(normaliseSoundPath(std::string(512, 'a').c_str(), out));
    EXPECT_FALSE(normaliseSoundPath(std::string(513, 'a').c_str(), out));
}

// Hooks that read a file in 7-byte steps and log what they were asked.
std::string g_hookLog;
// The flags and mode asked for are only logged; the file itself is opened read-only.
int hookOpen(const char* path, int flags, int mode)
{
    g_hookLog += "open " + std::string(path) + " " + std::to_string(flags) + " " + std::to_string(mode) + ";";
    return ::open(path, O_RDONLY);
}
// Short reads force the provider to loop: 30 bytes arrive as 7 + 7 + 7 + 7 + 2.
int hookRead(int fd, char* buffer, int length)
{
    return static_cast<int>(::read(fd, buffer, std::min(length, 7)));
}
void hookClose(int fd)
{
    g_hookLog += "close;";
    ::close(fd);
}
long long hookSeek(int fd, long long offset, int whence)
{
    return ::lseek(fd, offset, whence);
}
int failingRead(int, char*, int)
{
    return -5;
}

TEST_F(FileProviderTest, HooksReplaceTheSystemCalls)
{
    m_dir.write("hooked.ogg", std::string(30, 'h'));
    const std::string path = m_dir.str() + "/hooked.ogg";
    setOpenHook(hookOpen);
    setReadHook(hookRead);
    setCloseHook(hookClose);
    setSeekHook(hookSeek);
    g_hookLog.clear();
    SoundResourceProviderFile provider(path.c_str());
    EXPECT_EQ(provider.getSize("x"), 30);
    std::vector<unsigned char> out(30);
    EXPECT_EQ(provider.readData("x", 0, out.data(), 30), 30);
    // Two open/close pairs, one for getSize and one for readData: no descriptor stays open between
    // calls.
    EXPECT_EQ(g_hookLog, "open " + path + " 32768 511;close;open " + path + " 32768 511;close;");

    // The provider already exists, so this works only because the hook is looked up at the time of
    // the read. Its negative result reaches the caller unchanged.
    setReadHook(failingRead);
    EXPECT_EQ(provider.readData("x", 0, out.data(), 30), -5);
}

// A provider that hands out a few bytes per call, then nothing.
class TricklingProvider : public ISoundResourceProvider {
public:
    explicit TricklingProvider(int available)
        : m_available(available)
    {
    }
    // Promises 100 bytes whatever is available, so a caller cannot rely on the size to know when
    // to stop.
    int getSize(const SoundResourceId&) override { return 100; }
    int readData(const SoundResourceId&, int offset, unsigned char* buffer, int length) override
    {
        ++calls;
        // The outer max turns an offset past the available bytes into 0 instead of a negative
        // count.
        const int n = std::max(0, std::min({ length, 3, m_available - offset }));
        std::fill(buffer, buffer + n, static_cast<unsigned char>(offset));
        return n;
    }
    int calls = 0;

private:
    int m_available;
};

TEST(ReadWholeResource, AsksAgainUntilCompleteOrDry)
{
    std::vector<std::uint8_t> buffer(100);
    TricklingProvider full(100);
    EXPECT_EQ(readWholeResource(full, "x", buffer.data(), 100), 100);
    // Each call fills its bytes with its own offset: 33 calls of 3 bytes reach offset 99, and the
    // last call writes one byte of value 99.
    EXPECT_EQ(buffer[99], 99);
    TricklingProvider dry(10);
    EXPECT_EQ(readWholeResource(dry, "x", buffer.data(), 100), 10);
    EXPECT_EQ(dry.calls, 5); // 3 + 3 + 3 + 1, then one answer of nothing
}

} // namespace
} // namespace vk::sound
