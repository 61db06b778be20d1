#include "engine/file/Path.h"

#include <gtest/gtest.h>

namespace zek::file {
namespace {

struct PathCase {
    const char* path;
    const char* directory;
    const char* fileName;
    const char* stem;
    const char* extension;
};

TEST(PathTest, TakesPathsApart)
{
    const PathCase cases[] = {
        // path, directory, file name, stem, extension
        { "resource/ui/album/image_mask_1.bin", "resource/ui/album", "image_mask_1.bin", "image_mask_1",
            ".bin" },
        { "resource/ui/logo/logo.tmlvlx", "resource/ui/logo", "logo.tmlvlx", "logo", ".tmlvlx" },
        // Backslashes come back as slashes wherever a function normalises.
        { "resource\\ui\\logo\\logo.tmlvlx", "resource/ui/logo", "resource\\ui\\logo\\logo.tmlvlx", "logo",
            ".tmlvlx" },
        // Only '.' is in a directory name: the extension runs across the slash.
        { "dir.d/file", "dir.d", "file", "file", ".d/file" },
        // No '.' and no '/'.
        { "plain", "", "plain", "plain", "" },
        // Two dots: the stem keeps the first one.
        { "a/b.tar.gz", "a", "b.tar.gz", "b.tar", ".gz" },
        // A name that begins with its only '.' has an empty stem.
        { "home/.profile", "home", ".profile", "", ".profile" },
        // Upper case comes back upper case.
        { "x/IMAGE.BIN", "x", "IMAGE.BIN", "IMAGE", ".BIN" },
        { "", "", "", "", "" },
        { "trailing/", "trailing", "", "", "" },
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(directoryOf(c.path), c.directory);
        EXPECT_EQ(fileNameOf(c.path), c.fileName);
        EXPECT_EQ(fileStem(c.path), c.stem);
        EXPECT_EQ(extensionOf(c.path), c.extension);
    }
}

TEST(PathTest, JoinInsertsNoSeparatorAndNormalisesBothParts)
{
    EXPECT_EQ(joinPath("root", "file.bin"), "rootfile.bin");
    EXPECT_EQ(joinPath("C:\\game\\", "resource\\a.bin"), "C:/game/resource/a.bin");
    EXPECT_EQ(joinPath("", "a/b"), "a/b");
    EXPECT_EQ(joinPath("root/", ""), "root/");
}

TEST(PathTest, NormalizeSeparatorsTakesTextsAndCStrings)
{
    EXPECT_EQ(normalizeSeparators(std::string_view("a\\b\\\\c/d")), "a/b//c/d");
    EXPECT_EQ(normalizeSeparators("x\\y"), "x/y");
    EXPECT_EQ(normalizeSeparators(static_cast<const char*>(nullptr)), "");
}

} // namespace
} // namespace zek::file
