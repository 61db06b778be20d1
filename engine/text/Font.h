#pragma once
// A font face that draws one line of styled text into an RGBA bitmap.

#include <memory>
#include <string_view>

namespace zek::render {
class Bitmap;
}

namespace zek::text {

struct TextStyle;

class Font {
public:
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // White text whose alpha is the glyph coverage; empty when nothing can be
    // drawn with the style.
    virtual std::shared_ptr<render::Bitmap> render(const TextStyle& style, std::string_view text) = 0;
    virtual ~Font();
};

} // namespace zek::text
