#pragma once
// The game's text service: every text the game shows, by 32-bit text id, from
// the text table, every style by id from the style table, and the fonts those
// styles name. Everything is loaded once, in the constructor; the maps never
// change afterwards, so look-ups take no lock.
//
// The context makes it on first use (its createTextManager slot) and keeps it
// for the run. Made and used on the frame thread; the window thread reaches it
// while it builds text mesh textures.
//
// Tables (SQLite, paths below the data root):
// - "resource/system/textstyle.db": `font` (font, file) with each font's file
//   stem under "resource/font/", and `style` (style, font, size, outline,
//   underline, yscale, slant, height);
// - "resource/system/text.db": `text` with `id` and one column per language.
// A table file that is missing opens nothing (it is never created); its
// texts or styles are then absent and one line on standard error says so.

#include "engine/text/FontResource.h"
#include "engine/text/TextManager.h"
#include "kren/text/TextStyle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kren::framework {
class Context;
}

namespace kren::text {

class TextRenderer;

// The text table's language columns the game reads. The column name comes
// from here, never from outside text.
enum class Language { japanese };
std::string_view columnName(Language language);

class TextManager : public zek::text::TextManager {
public:
    TextManager(const std::shared_ptr<framework::Context>& context, Language language);
    ~TextManager() override;

    // The style of that id, empty when the table lacks it.
    std::shared_ptr<TextStyle> getStyle(int32_t styleId) const;
    // A copy of the text of that id; the empty text when the table lacks it.
    std::string getText(uint32_t textId) override;
    // A new renderer bound to this manager.
    std::shared_ptr<TextRenderer> createTextRenderer();
    // The name of a play area: the text of its row's name text id.
    std::string getAreaName(uint32_t areaId);

    // The font of that id; empty when the table lacks it or its file was missing.
    std::shared_ptr<zek::text::FontResource> findFont(int32_t fontId) const;
    size_t styleCount() const { return m_styles.size(); }
    size_t textCount() const { return m_texts.size(); }
    size_t fontCount() const { return m_fonts.size(); }

    // --- the engine's slots, answered from the tables
    std::shared_ptr<zek::text::TextStyle> findStyle(int32_t styleId) override;
    std::shared_ptr<zek::text::TextRenderer> createRenderer() override;

private:
    void loadStyleTable(const std::string& path);
    void loadTextTable(const std::string& path, Language language);

    std::weak_ptr<framework::Context> m_context;
    std::map<int32_t, std::shared_ptr<zek::text::FontResource>> m_fonts;
    std::map<int32_t, std::shared_ptr<TextStyle>> m_styles;
    std::map<uint32_t, std::string> m_texts; // UTF-8
};

} // namespace kren::text
