#pragma once

// Writes level files (".tmlvlx") exactly as zek::level::Level reads them. A
// node is an archive: its chunk list (visible flag, locator, anchor, extent,
// cluster model and animations) first, then references and child nodes in the
// order they were added. The root node is the level itself.

#include "content/ArchiveWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace content {

class LevelWriter {
public:
    static constexpr std::uint32_t kLevel = 0x3d95b502;
    static constexpr std::uint32_t kGroup = 0x236e2bd3;
    static constexpr std::uint32_t kNode = 0x2f93aa87;
    static constexpr std::uint32_t kCluster = 0x0abaea4e;
    static constexpr std::uint32_t kLevelReference = 0x3d95b502;
    static constexpr std::uint32_t kClusterReference = 0x5ef7cbeb;

    struct Locator {
        std::array<float, 3> position { 0, 0, 0 };
        std::array<float, 4> rotation { 0, 0, 0, 1 }; // x, y, z, w
        std::array<float, 3> scale { 1, 1, 1 };
        float uniformScale = 1.0f;
    };

    // The node's type tag (kLevel for the root) and id (the key of its entry).
    explicit LevelWriter(std::uint32_t type = kLevel, std::uint32_t id = 0);

    LevelWriter& visible(bool visible);
    LevelWriter& locator(const Locator& locator);
    LevelWriter& anchor(std::array<float, 3> anchor);
    LevelWriter& extent(std::array<float, 3> extent);
    LevelWriter& model(std::uint32_t modelId);
    LevelWriter& openAnimation(std::uint32_t animationId);
    LevelWriter& closeAnimation(std::uint32_t animationId);
    // Raw chunk words, for chunks the writer has no setter for.
    LevelWriter& chunk(std::uint32_t id, std::span<const std::uint8_t> payload);

    LevelWriter& child(const LevelWriter& node);
    // A reference entry: a level file path or a cluster name, NUL-terminated.
    LevelWriter& reference(std::uint32_t kind, std::string_view text);
    LevelWriter& entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data);

    std::uint32_t type() const { return m_type; }
    std::uint32_t id() const { return m_id; }
    ArchiveWriter archive() const;
    std::optional<std::vector<std::uint8_t>> build() const { return archive().build(); }

private:
    struct Entry {
        std::uint32_t tag;
        std::uint32_t key;
        std::vector<std::uint8_t> data;
    };

    std::uint32_t m_type;
    std::uint32_t m_id;
    ChunkListWriter m_chunks;
    bool m_hasChunks = false;
    std::vector<Entry> m_entries;
};

} // namespace content
