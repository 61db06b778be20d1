// Something that finds the clip archive of a clip id for scripted playback. The engine keeps a
// list of sources but fills none; a game that scripts clips adds its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace zek::animation {

class ClipSource {
public:
    struct Archive {
        std::span<const std::uint8_t> bytes; // a chunk archive holding the clip entry
        std::shared_ptr<const void> keepAlive; // keeps the bytes valid, may be empty
    };

    virtual ~ClipSource() = default;
    // The archive of the clip, or none.
    virtual std::optional<Archive> findClipArchive(std::uint32_t clipId) = 0;
};

} // namespace zek::animation
