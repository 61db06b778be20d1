#pragma once

// Writes a model's texture description entry: four sampling words
// (magnification linear, minification linear, clamp S, clamp T) and the
// texture's name, NUL-terminated.

#include <cstdint>
#include <string_view>
#include <vector>

namespace content {

struct TextureDescription {
    bool magLinear = true;
    bool minLinear = true;
    bool clampS = false;
    bool clampT = false;
};

std::vector<std::uint8_t> textureDescriptionBytes(const TextureDescription& description, std::string_view name);

} // namespace content
