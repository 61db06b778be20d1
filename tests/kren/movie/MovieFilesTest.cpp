// The file operations the movie library reads through, over real files in a temporary folder.

#include "kren/movie/MovieFiles.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace kren::movie;

namespace {

const std::string content = "0123456789abcdef";

} // namespace

TEST(MovieFiles, ReadsSeeksAndTellsInBytes)
{
    qvtest::TempDir dir;
    const auto path = dir.write("movie/a.ogv", content + std::string("\r\n\0z", 4)).string();
    const vk::movie::MovieDataCallbacks callbacks = movieFileCallbacks();
    ASSERT_EQ(callbacks.open, &openMovieFile);
    void* handle = callbacks.open(path.c_str(), "rb");
    ASSERT_NE(handle, nullptr);

    char buffer[32] = {};
    EXPECT_EQ(callbacks.read(buffer, 1, 4, handle), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(callbacks.read(buffer, 2, 3, handle), 6) << "size x count bytes";
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(callbacks.tell(handle), 10);

    struct Case {
        int offset;
        int origin;
        int position;
    };
    const Case cases[] = {
        { 3, 0, 3 }, // from the start
        { 2, 1, 5 }, // from the current position
        { -4, 2, 16 }, // from the end
        { 1, 7, 17 }, // any other origin counts from the current position
    };
    for (const Case& c : cases) {
        EXPECT_EQ(callbacks.seek(handle, c.offset, c.origin), c.position) << c.offset << " " << c.origin;
        EXPECT_EQ(callbacks.tell(handle), c.position);
    }
    // Byte mode: line ends and zero bytes come through as they are; a read past the end gives what
    // there was and the stream still seeks afterwards.
    EXPECT_EQ(callbacks.seek(handle, 16, 0), 16);
    EXPECT_EQ(callbacks.read(buffer, 1, 32, handle), 4);
    EXPECT_EQ(std::string(buffer, 4), std::string("\r\n\0z", 4));
    EXPECT_EQ(callbacks.read(buffer, 1, 4, handle), 0);
    EXPECT_EQ(callbacks.seek(handle, 0, 0), 0);
    EXPECT_EQ(callbacks.read(buffer, 1, 2, handle), 2);
    EXPECT_EQ(callbacks.close(handle), 0);
}

TEST(MovieFiles, FilesThatCannotBeReadGiveNoHandle)
{
    qvtest::TempDir dir;
    const std::string missing = (dir.path() / "none.ogv").string();
    EXPECT_EQ(openMovieFile(missing.c_str(), "rb"), nullptr);
    EXPECT_EQ(openMovieFile(nullptr, "rb"), nullptr);
    // A path that is not UTF-8 is refused before it reaches the file system.
    dir.write("bad\xff.ogv", content);
    const std::string invalid = (dir.path() / "bad\xff.ogv").string();
    EXPECT_EQ(openMovieFile(invalid.c_str(), "rb"), nullptr);
}

TEST(MovieFiles, ANullHandleAnswersZero)
{
    char buffer[4];
    EXPECT_EQ(readMovieFile(buffer, 1, 4, nullptr), 0);
    EXPECT_EQ(seekMovieFile(nullptr, 3, 0), 0);
    EXPECT_EQ(tellMovieFile(nullptr), 0);
    EXPECT_EQ(closeMovieFile(nullptr), 0);
}
