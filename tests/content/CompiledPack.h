#pragma once

// Compiling entries of the content manifest again, into a fresh folder, and comparing each file with
// the copy the build compiled (the qv_resource step, which the pack tests depend on), so that what
// the other pack tests read is what the compiler writes.

#include "content/ContentCompiler.h"

#include "engine/file/FileFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qvtest::pack {

inline const std::filesystem::path manifest = std::filesystem::path(QV_SOURCE_DIR) / "content/manifest.json";
// The build's own pack.
inline const std::filesystem::path builtResource = std::filesystem::path(QV_BINARY_DIR) / "resource";

// A seeded choice from the manifest's entries: of each kind at least one, and about `share` of its
// entries, so that every compiler runs whatever the seed picks.
inline std::vector<content::ResourceEntry> sample(
    const std::vector<content::ResourceEntry>& entries, std::uint32_t seed, double share)
{
    std::map<std::string, std::vector<const content::ResourceEntry*>> byKind;
    for (const content::ResourceEntry& entry : entries) {
        byKind[entry.kind].push_back(&entry);
    }
    std::mt19937 random(seed);
    std::vector<content::ResourceEntry> chosen;
    for (auto& [kind, ofKind] : byKind) {
        std::shuffle(ofKind.begin(), ofKind.end(), random);
        const auto count = std::max<std::size_t>(1, static_cast<std::size_t>(ofKind.size() * share));
        for (std::size_t i = 0; i < count; ++i) {
            chosen.push_back(*ofKind[i]);
        }
    }
    return chosen;
}

// Compiles each entry into `fresh` with the compiler's own per-entry step and checks that it
// compiled and that its bytes are the build's.
inline void expectSameBytes(
    const std::vector<content::ResourceEntry>& entries, const std::filesystem::path& fresh)
{
    for (const content::ResourceEntry& entry : entries) {
        SCOPED_TRACE(entry.output);
        ASSERT_EQ(content::compileEntry(entry, manifest.parent_path(), fresh / entry.output), "");
        std::vector<std::uint8_t> again;
        std::vector<std::uint8_t> built;
        ASSERT_TRUE(zek::file::readAll((fresh / entry.output).string(), again));
        ASSERT_TRUE(zek::file::readAll((builtResource / entry.output).string(), built));
        EXPECT_TRUE(again == built) << entry.output << " differs from the build's copy";
    }
}

} // namespace qvtest::pack
