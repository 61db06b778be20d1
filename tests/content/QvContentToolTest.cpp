// The content compiler as the build runs it: one entry per call, exit status
// 0 with the file written, 1 with a message and no file on bad input, 2 on a
// wrong command line.

#include "engine/util/Database.h"

#include "RunTool.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

int runTool(std::vector<std::string> arguments)
{
    return qvtest::runTool(QV_CONTENT, std::move(arguments));
}

TEST(QvContentToolTest, BuildsOneEntryFromItsSource)
{
    qvtest::TempDir dir;
    dir.write("content/system/font.json", R"({"tables": {"font": {"rows": [{"font": 0, "file": "ipag"}]}}})");
    const std::string output = dir.str() + "/resource/system/textstyle.db";
    ASSERT_EQ(runTool({ "build", "table", dir.str() + "/content", output, "system/font.json" }), 0);
    zek::util::Database database(output);
    const auto rows = database.prepare("select font, file from font");
    ASSERT_TRUE(rows && rows->step());
    EXPECT_STREQ(rows->getText(1), "ipag");
}

TEST(QvContentToolTest, BadSourcesAndCommandLinesFail)
{
    qvtest::TempDir dir;
    dir.write("content/bad.json", R"({"tables": {"font": {"rows": [{"font": 0}]}}})");
    const std::string output = dir.str() + "/resource/out.db";
    EXPECT_EQ(runTool({ "build", "table", dir.str() + "/content", output, "bad.json" }), 1);
    EXPECT_EQ(runTool({ "build", "table", dir.str() + "/content", output, "missing.json" }), 1);
    EXPECT_EQ(runTool({ "build", "bake", dir.str() + "/content", output, "bad.json" }), 1);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(runTool({}), 2);
    EXPECT_EQ(runTool({ "build", "table" }), 2);
    EXPECT_EQ(runTool({ "all", dir.str() + "/manifest.json" }), 2);
    EXPECT_EQ(runTool({ "all", dir.str() + "/missing-manifest.json", dir.str() + "/out" }), 1);
}

} // namespace
