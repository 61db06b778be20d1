/*
 * Checks the path helpers the tools share: cutting and joining path text, replacing %NAME% with
 * environment values, creating folders, and naming the settings file, the report and the program's
 * own folder. The text helpers run over tables of input and expected output, and the folder checks
 * work inside a temporary folder. Variables are set through ScopedEnvironment objects declared
 * ahead of the calls that read them, so the order of those lines matters.
 */
#include "tools/common/Paths.h"

#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "kren/framework/Option.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace vosk::tools {
namespace {

namespace fs = std::filesystem;

using qvtest::ScopedEnvironment;

TEST(PathsTest, PartsOfPaths)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* fileName;
    };
    // The file name is whatever follows the last slash, so it is empty for "/a/b/". One slash at
    // the end is passed over before the directory is cut, which turns "/a/b/" into "/a/" and
    // leaves nothing for "dir/". Doubled slashes are kept as they are.
    const Case cases[] = {
        { "/a/b/report.txt", "/a/b/", "report.txt" }, { "/a/b/", "/a/", "" },
        { "/report.txt", "/", "report.txt" }, { "/", "", "" }, { "report.txt", "", "report.txt" },
        { "dir/", "", "" }, { "a/b", "a/", "b" }, { "", "", "" }, { "/a//b", "/a//", "b" },
        { "C:\\x\\y.txt", "", "C:\\x\\y.txt" }, // a backslash is a name's character here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(directoryPart(c.path), c.directory);
        EXPECT_EQ(fileNamePart(c.path), c.fileName);
    }
    EXPECT_EQ(joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
    // An empty folder adds no separator, since "/b" would be an absolute path.
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(withTrailingSeparator(""), "");
    EXPECT_EQ(withTrailingSeparator("/"), "/");
}

TEST(PathsTest, PercentNamesAreExpandedFromTheEnvironment)
{
    ScopedEnvironment set("QV_TEST_PLACE", std::string("/home/雀"));
    ScopedEnvironment unset("QV_TEST_UNSET", std::nullopt);
    ScopedEnvironment empty("QV_TEST_EMPTY", std::string(""));
    struct Case {
        const char* text;
        const char* expanded;
    };
    // An unset name keeps its percent signs, while a variable set to nothing is replaced by
    // nothing. The closing percent of an unset name is used up: in "%QV_TEST_UNSET%QV_TEST_PLACE%"
    // the rest has no opening percent and stays as text.
    const Case cases[] = {
        { "%QV_TEST_PLACE%/r.txt", "/home/雀/r.txt" },
        { "a%QV_TEST_PLACE%b%QV_TEST_PLACE%", "a/home/雀b/home/雀" },
        { "%QV_TEST_UNSET%/r.txt", "%QV_TEST_UNSET%/r.txt" },
        { "%QV_TEST_EMPTY%x", "x" },
        { "100%", "100%" },
        { "%%", "%%" },
        { "%QV_TEST_UNSET%QV_TEST_PLACE%", "%QV_TEST_UNSET%QV_TEST_PLACE%" },
        { "%QV_TEST_UNSET%%QV_TEST_PLACE%", "%QV_TEST_UNSET%/home/雀" },
        { "$HOME", "$HOME" },
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(expandEnvironment(c.text), c.expanded);
    }
    // The limit applies to the whole result. A value of exactly kMaxExpandedBytes passes, and one
    // more character in front gives an empty string, not a shortened one.
    ScopedEnvironment big("QV_TEST_BIG", std::string(kMaxExpandedBytes, 'x'));
    EXPECT_EQ(expandEnvironment("%QV_TEST_BIG%"), std::string(kMaxExpandedBytes, 'x'));
    EXPECT_EQ(expandEnvironment("/%QV_TEST_BIG%"), "");
}

TEST(PathsTest, FoldersAreMadeFromTheOutermostMissingOne)
{
    qvtest::TempDir dir;
    const std::string deep = (dir.path() / "a" / "b" / "c").string();
    EXPECT_TRUE(makeDirectories(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(makeDirectories(deep)); // already there
    EXPECT_TRUE(makeParentDirectories((dir.path() / "x" / "y" / "file.txt").string()));
    EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y"));
    EXPECT_FALSE(fs::exists(dir.path() / "x" / "y" / "file.txt"));

    // A plain file cannot serve as a folder, neither as the target itself nor as a parent of it.
    const fs::path file = dir.write("plain", "");
    EXPECT_FALSE(makeDirectories(file.string()));
    EXPECT_FALSE(makeDirectories((file / "below").string()));
    EXPECT_FALSE(makeDirectories(""));
}

TEST(PathsTest, TheReportNamesTheFileTheGamesSettingsStoreWrites)
{
    qvtest::TempDir home;
    ScopedEnvironment config("XDG_CONFIG_HOME", home.str() + "/config");
    ScopedEnvironment data("XDG_DATA_HOME", home.str() + "/data");
    const std::string expected = home.str() + "/config/vosk/Quorvane/com.vosk.Quorvane";
    EXPECT_EQ(getSaveDataFile(), expected);
    EXPECT_EQ(defaultReportPath(), home.str() + "/data/vosk/Quorvane/temp/QuorvaneReport.txt");

    // The game's own settings store, made as the game makes it, saves there.
    const auto option = kren::framework::createOption();
    option->windowWidth = 1600;
    ASSERT_TRUE(option->save());
    EXPECT_TRUE(fs::is_regular_file(getSaveDataFile()));
    // Takes whichever entry the folder lists first, so a file saved under another name shows up as
    // a mismatch.
    EXPECT_EQ(
        fs::directory_iterator(home.path() / "config" / "vosk" / "Quorvane")->path().string(), expected);
}

TEST(PathsTest, TheModuleFolderIsTheTestProgramsFolder)
{
    const std::string folder = getModuleDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::is_directory(folder));
    // The link /proc/self/exe leads to the running program, whose name must be found in the
    // reported folder.
    EXPECT_TRUE(fs::exists(folder + fileNamePart(fs::read_symlink("/proc/self/exe").string())));
}

} // namespace
} // namespace vosk::tools
