// The game's text manager over real SQLite tables written by the content
// toolkit: styles with their margins, texts by id in the Japanese column,
// fonts loaded from the style table, and missing content.

#include "TextTables.h"

#include "kren/framework/AreaInfo.h"
#include "kren/text/TextManager.h"
#include "kren/text/TextRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace krentest;
using kren::text::TextManager;

TEST(TextManagerTest, StylesTakeTheirRowAndMarginsFollowOutlineAndUnderline)
{
    TextTables tables;
    tables.addFont("sans", kDejaVuSans);
    ASSERT_TRUE(tables.writeStyles({ { 7, "sans" } },
        {
            { 1, 7, 24, 2, 0, 0.8, 10.5, 30 },
            { 2, 7, 20, 0, 2, 1.0, 0.0, 0 },
            { 3, 7, 18, 0, 0, 1.0, 0.0, 0 },
            { 4, 7, 16, 2, 3, 1.0, 0.0, 0 },
        }));
    ASSERT_TRUE(tables.writeTexts({}));
    const auto manager = tables.load();

    struct Case {
        int32_t id;
        int32_t marginX;
        int32_t marginY;
    };
    const Case cases[] = {
        { 1, 3, 3 }, // outline 2: both margins outline + 1
        { 2, 0, 3 }, // underline only: no side margin
        { 3, 0, 0 }, // neither
        { 4, 3, 6 }, // outline + underline + 1 below and above
    };
    for (const Case& c : cases) {
        const auto style = manager->getStyle(c.id);
        ASSERT_TRUE(style) << c.id;
        EXPECT_EQ(style->marginX, c.marginX) << c.id;
        EXPECT_EQ(style->marginY, c.marginY) << c.id;
    }
    const auto first = manager->getStyle(1);
    EXPECT_EQ(first->font, 7);
    EXPECT_EQ(first->size, 24);
    EXPECT_EQ(first->outline, 2);
    EXPECT_EQ(first->height, 30);
    // The reals are narrowed to float.
    EXPECT_EQ(first->yscale, 0.8f);
    EXPECT_EQ(first->slant, 10.5f);
    EXPECT_FALSE(manager->getStyle(99));
    // The engine's slot answers the same record.
    EXPECT_EQ(manager->findStyle(1), first);
    EXPECT_EQ(manager->fontCount(), 1u);
    ASSERT_TRUE(manager->findFont(7));
    EXPECT_TRUE(manager->findFont(7)->isLoaded());
    EXPECT_FALSE(manager->findFont(7)->fonts().empty());
}

TEST(TextManagerTest, TextsComeFromTheJapaneseColumnAndALaterRowWins)
{
    TextTables tables;
    ASSERT_TRUE(tables.writeStyles({}, {}));
    ASSERT_TRUE(tables.writeTexts({
        { 10, "東" },
        { 11, "南<br>{1}" },
        { 10, "西" }, // the same id again
        { 0xF1234567, "large id" }, // a hash above the signed range
        { 12, "'); drop table text; --" },
    }));
    const auto manager = tables.load();
    EXPECT_EQ(manager->getText(10), "西");
    EXPECT_EQ(manager->getText(11), "南<br>{1}");
    EXPECT_EQ(manager->getText(0xF1234567u), "large id");
    EXPECT_EQ(manager->getText(12), "'); drop table text; --");
    EXPECT_EQ(manager->getText(13), "");
    EXPECT_EQ(manager->textCount(), 4u);
    EXPECT_EQ(kren::text::columnName(kren::text::Language::japanese), "ja");
}

TEST(TextManagerTest, AreaNamesAreTheTextsOfTheirRows)
{
    const kren::framework::AreaInfo& area = kren::framework::getAreaInfo(3);
    TextTables tables;
    ASSERT_TRUE(tables.writeStyles({}, {}));
    ASSERT_TRUE(tables.writeTexts({ { area.nameTextId, "三番" } }));
    EXPECT_EQ(tables.load()->getAreaName(3), "三番");
}

TEST(TextManagerTest, MissingTablesAreNotCreatedAndLeaveTheManagerEmpty)
{
    TextTables tables;
    const std::string system = tables.systemFolder();
    const auto manager = tables.load();
    EXPECT_EQ(manager->textCount(), 0u);
    EXPECT_EQ(manager->styleCount(), 0u);
    EXPECT_EQ(manager->getText(1), "");
    EXPECT_FALSE(std::filesystem::exists(system + "/text.db"));
    EXPECT_FALSE(std::filesystem::exists(system + "/textstyle.db"));
}

TEST(TextManagerTest, AFileWithoutItsTablesGivesNothing)
{
    TextTables tables;
    // A style file holding only the text table, and a text file without a "ja" column.
    {
        content::TableWriter writer(tables.systemFolder() + "/textstyle.db");
        writer.table(content::schema::text({ "ja" }));
        ASSERT_TRUE(writer.finish());
    }
    {
        content::TableWriter writer(tables.systemFolder() + "/text.db");
        writer.table(content::schema::text({ "en" }));
        writer.row({ int64_t { 1 }, std::string("one") });
        ASSERT_TRUE(writer.finish());
    }
    const auto manager = tables.load();
    EXPECT_EQ(manager->styleCount(), 0u);
    EXPECT_EQ(manager->fontCount(), 0u);
    EXPECT_EQ(manager->getText(1), "");
}

TEST(TextManagerTest, MissingOrUnsafeFontFilesLeaveEmptyEntriesWhoseStylesDrawNothing)
{
    TextTables tables;
    tables.addFont("sans", kDejaVuSans);
    // A stem reaching out of the font folder is not opened even where a font lies there.
    tables.addFont("../system/escape", kDejaVuSans);
    ASSERT_TRUE(tables.writeStyles(
        { { 1, "sans" }, { 2, "absent" }, { 3, "../system/escape" }, { 4, "sans" }, { 4, "absent" } },
        { { 10, 1, 24, 0, 0, 1.0, 0.0, 0 }, { 20, 2, 24, 0, 0, 1.0, 0.0, 0 },
            { 30, 3, 24, 0, 0, 1.0, 0.0, 0 }, { 40, 4, 24, 0, 0, 1.0, 0.0, 0 } }));
    ASSERT_TRUE(tables.writeTexts({}));
    const auto manager = tables.load();
    EXPECT_EQ(manager->fontCount(), 4u);
    EXPECT_TRUE(manager->findFont(1));
    EXPECT_FALSE(manager->findFont(2));
    EXPECT_FALSE(manager->findFont(3));
    EXPECT_FALSE(manager->findFont(4)); // the later row replaced the loaded font

    EXPECT_TRUE(manager->renderText(10, "A"));
    for (const int32_t style : { 20, 30, 40 }) {
        EXPECT_FALSE(manager->renderText(style, "A")) << style;
    }
    // An unknown style id, and id 0, get the engine's default style, which names no font.
    EXPECT_FALSE(manager->renderText(99, "A"));
    EXPECT_FALSE(manager->renderText(0, "A"));
}

// The context's factory slot, not a test's replacement.
class TablesContext : public TestContext {
public:
    std::unique_ptr<zek::text::TextManager> createTextManager() override
    {
        return kren::framework::Context::createTextManager();
    }
};

TEST(TextManagerTest, TheContextMakesTheGameManagerInJapanese)
{
    TextTables tables;
    ASSERT_TRUE(tables.writeStyles({}, {}));
    ASSERT_TRUE(tables.writeTexts({ { 5, "五" } }));
    auto context = std::make_shared<TablesContext>();
    context->getFileManager().setRootDirectory(tables.dir.str() + "/");
    auto* manager = dynamic_cast<TextManager*>(&context->getTextManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(context->getText(5), "五");
    EXPECT_TRUE(manager->createTextRenderer());
}
