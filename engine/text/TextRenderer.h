#pragma once
// Turns styled text into bitmaps for a text manager. The engine's default
// draws through the window toolkit (platform/wx); the game lays text out over
// its own font faces.

#include <memory>
#include <string_view>

namespace zek::render {
class Bitmap;
}

namespace zek::text {

class TextManager;
struct TextStyle;

class TextRenderer {
public:
    // The manager is not owned; it made this renderer and outlives it.
    explicit TextRenderer(TextManager* manager);
    virtual ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // An RGBA bitmap of the text, or empty when nothing can be drawn.
    virtual std::shared_ptr<render::Bitmap> render(const TextStyle& style, std::string_view text) = 0;

    TextManager* manager() const { return m_manager; }

private:
    TextManager* m_manager;
};

} // namespace zek::text
