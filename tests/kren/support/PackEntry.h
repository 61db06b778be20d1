#pragma once
// Compiles one entry of the game's own content/ folder (by its output path, as the manifest names
// it) to <root>/resource/<output>, so a test reads the pack's real data from a temporary folder.

#include "content/ContentCompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace krentest {

inline void compilePackEntry(const std::filesystem::path& root, const std::string& output)
{
    const std::filesystem::path contentDir = std::filesystem::path(QV_SOURCE_DIR) / "content";
    std::string error;
    const auto entries = content::readManifest(contentDir / "manifest.json", error);
    ASSERT_TRUE(entries) << error;
    for (const content::ResourceEntry& entry : *entries) {
        if (entry.output == output) {
            const std::filesystem::path target = root / "resource" / output;
            std::filesystem::create_directories(target.parent_path());
            ASSERT_EQ(content::compileEntry(entry, contentDir, target), "") << output;
            return;
        }
    }
    FAIL() << "no pack entry " << output;
}

} // namespace krentest
