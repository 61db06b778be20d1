// The whole pack compiled again into a fresh folder, to the same bytes as the build's, with exactly
// the manifest's outputs and no partly written file left behind. The sanitized builds compile a
// seeded sample of it instead (tests/content/ResourcePackTest.cpp).

#include "../CompiledPack.h"
#include "content/ContentCompiler.h"

#include "engine/file/FileFunctions.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvtest::pack::builtResource;
using qvtest::pack::manifest;

TEST(ResourcePackFull, TheWholePackCompilesIntoAFreshFolderToTheSameBytes)
{
    qvtest::TempDir fresh;
    const fs::path resource = fresh.path() / "resource";
    ASSERT_EQ(content::compileManifest(manifest, resource), "");
    std::string error;
    const auto entries = content::readManifest(manifest, error);
    ASSERT_TRUE(entries) << error;
    for (const content::ResourceEntry& entry : *entries) {
        std::vector<std::uint8_t> again;
        std::vector<std::uint8_t> built;
        ASSERT_TRUE(zek::file::readAll((resource / entry.output).string(), again)) << entry.output;
        ASSERT_TRUE(zek::file::readAll((builtResource / entry.output).string(), built)) << entry.output;
        EXPECT_TRUE(again == built) << entry.output << " differs from the build's copy";
    }
    // Exactly the manifest's outputs, no partly written file left behind.
    std::set<std::string> expected;
    for (const content::ResourceEntry& entry : *entries)
        expected.insert(entry.output);
    std::set<std::string> written;
    for (const auto& file : fs::recursive_directory_iterator(resource)) {
        if (file.is_regular_file())
            written.insert(fs::relative(file.path(), resource).string());
    }
    EXPECT_EQ(written, expected);
}

} // namespace
