// The game's text manager over the game's own content: the font, style and
// text tables compiled from content/ by the content compiler, as the build
// packs them. Every style draws with the pack's Japanese font and every text
// of the table lays out with glyphs the font has.

#include "TextTables.h"

#include "content/ContentCompiler.h"
#include "engine/util/Database.h"
#include "engine/util/Utf8.h"
#include "kren/text/Markup.h"
#include "kren/text/TextManager.h"
#include "kren/text/TextRenderer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace krentest;

namespace {

const std::filesystem::path kContent = std::filesystem::path(QV_SOURCE_DIR) / "content";

class ContentPackTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        const auto entries = content::readManifest(kContent / "manifest.json", error);
        ASSERT_TRUE(entries) << error;
        const std::set<std::string> wanted = { "font/ipag.ttf", "system/textstyle.db", "system/text.db" };
        size_t compiled = 0;
        for (const content::ResourceEntry& entry : *entries) {
            if (wanted.count(entry.output) == 0) {
                continue;
            }
            const std::filesystem::path output = tables.dir.path() / "resource" / entry.output;
            std::filesystem::create_directories(output.parent_path());
            ASSERT_EQ(content::compileEntry(entry, kContent, output), "") << entry.output;
            ++compiled;
        }
        ASSERT_EQ(compiled, wanted.size());
        manager = tables.load();
    }

    TextTables tables;
    std::shared_ptr<kren::text::TextManager> manager;
};

} // namespace

TEST_F(ContentPackTextTest, EveryStyleDrawsWithThePacksFont)
{
    ASSERT_GT(manager->styleCount(), 0u);
    ASSERT_GT(manager->textCount(), 0u);
    for (int32_t id = 0; id < 64; ++id) {
        const auto style = manager->getStyle(id);
        if (!style) {
            continue;
        }
        const auto font = manager->findFont(style->font);
        ASSERT_TRUE(font) << "style " << id;
        const auto bitmap = manager->renderText(id, "東南西北 12<万>");
        ASSERT_TRUE(bitmap) << "style " << id;
        EXPECT_GT(bitmap->height(), style->size / 2) << "style " << id;
    }
}

TEST_F(ContentPackTextTest, EveryTextLaysOutWithGlyphsTheFontHas)
{
    const auto style = manager->getStyle(1);
    ASSERT_TRUE(style);
    const zek::text::FontFace& face = *manager->findFont(style->font)->fonts().front();
    kren::text::TextRenderer renderer(manager.get());
    size_t drawn = 0;
    // Text ids are hashes; walk the table through the manager's own look-up.
    zek::util::Database database((tables.dir.path() / "resource/system/text.db").string());
    const auto ids = database.prepare("select id from text");
    ASSERT_TRUE(ids);
    while (ids->step()) {
        const auto id = static_cast<uint32_t>(ids->getInt(0));
        const std::string text = manager->getText(id);
        if (text.empty()) {
            continue;
        }
        // Placeholders filled with digits, as the screens fill them.
        const std::string filled = kren::text::formatPlaceholders(text, { "1", "2", "3", "4", "5", "6" });
        ASSERT_TRUE(renderer.renderStyled(*style, filled)) << id << ": " << text;
        for (const auto& glyph : renderer.glyphs()) {
            if (glyph.codePoint >= 0x20) {
                EXPECT_NE(face.findGlyph(static_cast<uint32_t>(glyph.codePoint)), 0)
                    << "text " << id << " has U+" << std::hex << glyph.codePoint;
            }
        }
        ++drawn;
    }
    EXPECT_GT(drawn, 10u);
}
