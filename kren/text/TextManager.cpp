/*
 * Loads fonts, styles and texts from two SQLite tables into maps when constructed, and answers
 * lookups from those maps afterwards. A missing file or table is logged and leaves its map empty,
 * so loading goes on with the rest. Styles refer to fonts by id only, and `findFont` resolves that
 * id separately. The `find...` and `createRenderer` methods give the same objects as the game's
 * own getters, under the engine's types.
 */
#include "kren/text/TextManager.h"

#include "engine/file/FileManager.h"
#include "engine/util/Database.h"
#include "kren/framework/AreaInfo.h"
#include "kren/framework/Context.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/text/TextRenderer.h"
#include "tov/FormatTime.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace kren::text {

namespace {

// One line on standard error, after the local time stamp.
void logLine(const std::string& line)
{
    std::cerr << tov::formatTime("%F %T") << " text: " << line << '\n';
}

// A table file that is not there is reported, not created: SQLite would
// otherwise make an empty database in its place.
bool tableExists(const std::string& path)
{
    // The error code overload keeps a failing file query from throwing; it then counts as a
    // missing table, as does a directory.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        return true;
    }
    logLine("missing table " + path);
    return false;
}

// A font file stem from the style table names a file directly in the font
// folder: no folder part, nothing hidden, no control characters.
bool isPlainStem(std::string_view stem)
{
    // Refusing a leading dot also rules out "..".
    if (stem.empty() || stem.front() == '.') {
        return false;
    }
    for (const char c : stem) {
        // Without the cast, bytes of UTF-8 names above 0x7F would be negative where char is signed
        // and be taken for control characters.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

std::string fontPath(std::string_view stem)
{
    // The format "resource/font/%s.ttf" with the stem in place of %s.
    const std::string_view format = resource::text::fontFormat;
    // The stem is spliced in, not run through printf, so a "%" in it stays literal. The format
    // must contain "%s"; stem "abc" gives "resource/font/abc.ttf".
    const size_t at = format.find("%s");
    std::string path(format.substr(0, at));
    path += stem;
    path += format.substr(at + 2);
    return path;
}

} // namespace

std::string_view columnName(Language language)
{
    switch (language) {
    case Language::japanese:
        return "ja";
    }
    // Reached only by a value outside the enum. The name goes straight into the SQL text, so it
    // must stay a fixed literal.
    return "ja";
}

TextManager::TextManager(const std::shared_ptr<framework::Context>& context, Language language)
    : m_context(context)
{
    // Without a context the maps stay empty: styles and fonts come back null, texts as empty
    // strings.
    if (!context) {
        return;
    }
    zek::file::FileManager& files = context->getFileManager();
    loadStyleTable(files.fullPath(resource::text::styleTable));
    loadTextTable(files.fullPath(resource::text::textTable), language);
}

TextManager::~TextManager() = default;

void TextManager::loadStyleTable(const std::string& path)
{
    if (!tableExists(path)) {
        return;
    }
    zek::util::Database database(path);
    // Succeeds during construction, because the constructor's caller still holds the context.
    const std::shared_ptr<framework::Context> context = m_context.lock();
    if (const auto fonts = database.prepare("select font, file from font")) {
        while (fonts->step()) {
            const int32_t id = fonts->getInt(0);
            const char* file = fonts->getText(1);
            std::shared_ptr<zek::text::FontResource> font;
            if (file != nullptr && isPlainStem(file)) {
                font = zek::text::FontResource::loadNow(context->getFileManager(), fontPath(file));
            }
            if (!font) {
                logLine("font " + std::to_string(id) + " not loaded");
            }
            // A missing file still takes the id: its styles then draw nothing.
            m_fonts[id] = std::move(font);
        }
    } else {
        logLine("no font table in " + path);
    }
    const auto styles
        = database.prepare("select style, font, size, outline, underline, yscale, slant, height from style");
    if (!styles) {
        logLine("no style table in " + path);
        return;
    }
    // Column numbers follow the select list, not the order of the assignments. A repeated style id
    // replaces the earlier style.
    while (styles->step()) {
        auto style = std::make_shared<TextStyle>();
        style->id = styles->getInt(0);
        style->font = styles->getInt(1);
        style->setOutline(styles->getInt(3));
        style->setUnderline(styles->getInt(4));
        style->yscale = static_cast<float>(styles->getDouble(5));
        style->slant = static_cast<float>(styles->getDouble(6));
        style->height = styles->getInt(7);
        style->size = styles->getInt(2);
        m_styles[style->id] = std::move(style);
    }
}

void TextManager::loadTextTable(const std::string& path, Language language)
{
    if (!tableExists(path)) {
        return;
    }
    zek::util::Database database(path);
    // A column name cannot be a bound parameter in SQL, so the language's column is joined into
    // the query.
    const std::string query = "select id, " + std::string(columnName(language)) + " from text";
    const auto texts = database.prepare(query.c_str());
    if (!texts) {
        logLine("no text table in " + path);
        return;
    }
    while (texts->step()) {
        // Ids are 32-bit hashes; the table holds them as their unsigned value,
        // whose low 32 bits getInt answers.
        const auto id = static_cast<uint32_t>(texts->getInt(0));
        const char* text = texts->getText(1);
        // A NULL text is stored as an empty string, which callers cannot tell from an unknown id.
        m_texts[id] = text != nullptr ? text : "";
    }
}

std::shared_ptr<TextStyle> TextManager::getStyle(int32_t styleId) const
{
    const auto found = m_styles.find(styleId);
    return found == m_styles.end() ? nullptr : found->second;
}

std::string TextManager::getText(uint32_t textId)
{
    const auto found = m_texts.find(textId);
    return found == m_texts.end() ? std::string() : found->second;
}

std::shared_ptr<TextRenderer> TextManager::createTextRenderer()
{
    // The renderer gets a plain pointer, which does not keep this manager alive.
    return std::make_shared<TextRenderer>(this);
}

std::string TextManager::getAreaName(uint32_t areaId)
{
    // Two steps: the area's record gives a text id, which is then looked up in the loaded
    // language.
    return getText(framework::getAreaInfo(areaId).nameTextId);
}

std::shared_ptr<zek::text::FontResource> TextManager::findFont(int32_t fontId) const
{
    const auto found = m_fonts.find(fontId);
    // Null both for an id the table lacks and for a font that failed to load.
    return found == m_fonts.end() ? nullptr : found->second;
}

std::shared_ptr<zek::text::TextStyle> TextManager::findStyle(int32_t styleId)
{
    return getStyle(styleId);
}

std::shared_ptr<zek::text::TextRenderer> TextManager::createRenderer()
{
    return createTextRenderer();
}

} // namespace kren::text
