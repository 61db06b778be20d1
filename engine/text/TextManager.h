#pragma once
// The engine's text service: style and text look-ups and the choice of the
// renderer that draws styled text into bitmaps. The context owns one and
// replaces it on request; the game derives its own, which answers styles and
// texts from its tables and renders over its own font faces.
//
// Threads: text meshes render while they are drawn, on the window thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zek::render {
class Bitmap;
}

namespace zek::text {

class TextRenderer;
struct TextStyle;

class TextManager {
public:
    TextManager() = default;
    virtual ~TextManager();
    TextManager(const TextManager&) = delete;
    TextManager& operator=(const TextManager&) = delete;

    // The style of that id; empty in the engine's manager.
    virtual std::shared_ptr<TextStyle> findStyle(int32_t styleId);
    // The text of that id; empty in the engine's manager.
    virtual std::string getText(uint32_t textId);
    // Draws with a fresh renderer from createRenderer; empty without one.
    virtual std::shared_ptr<render::Bitmap> render(const TextStyle& style, std::string_view text);
    // A new renderer bound to this manager: the window toolkit's by default.
    virtual std::shared_ptr<TextRenderer> createRenderer();

    // What text meshes call: renders with the style of that id, or with the
    // default style when the id is 0 (never looked up) or unknown.
    std::shared_ptr<render::Bitmap> renderText(int32_t styleId, std::string_view text);
};

} // namespace zek::text
