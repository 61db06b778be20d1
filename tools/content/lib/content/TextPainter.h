#pragma once

// Draws text with a TrueType font through the engine's own font face, for the
// pack's generated pictures (the logo movie's frames, tile faces): the result
// is the glyphs' coverage, 0 to 255, in a box just large enough for the text.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zek::text {
class FontFace;
}

namespace content {

struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values; // rows top to bottom

    std::uint8_t at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0
                                                           : values[static_cast<std::size_t>(y) * width + x];
    }
};

class TextPainter {
public:
    // The first face of the font bytes (kept alive by the painter); ok() is
    // false when the engine's font check refuses them.
    explicit TextPainter(std::vector<std::uint8_t> fontBytes);
    ~TextPainter();

    bool ok() const { return m_face != nullptr; }
    // One line of UTF-8 text `pixels` high; empty for an empty text or when it cannot be drawn.
    Coverage draw(std::string_view text, int pixels) const;

private:
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
    std::shared_ptr<zek::text::FontFace> m_face;
};

} // namespace content
