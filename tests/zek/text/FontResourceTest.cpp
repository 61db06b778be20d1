/*
 * Checks how a font file on disk becomes a FontResource with a list of faces. The tests write
 * sound, joined or damaged copies of one installed font into a temporary folder, load them with
 * loadNow through the fixture's file manager, and then look at the face count, the log, the
 * metrics or a rendered bitmap. loadNow answers a finished resource, so no loader thread or frame
 * step is needed here. A readable file gives a resource even when it holds no faces; a missing one
 * gives null.
 */
#include "FontFixtures.h"

#include "TempDir.h"

#include "engine/file/FileManager.h"
#include "engine/render/Bitmap.h"
#include "engine/text/FontResource.h"
#include "engine/text/TextStyle.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zektest;
using zek::text::FontResource;

namespace {

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.setRootDirectory(dir.path().string() + "/");
        dejaVu = readFile(kDejaVuSans);
        ASSERT_FALSE(dejaVu.empty()) << "fonts-dejavu-core is not installed";
    }
    void write(const std::string& name, const Bytes& bytes)
    {
        // The length is passed along because font data contains zero bytes, and a view made from
        // the pointer alone would end at the first of them.
        dir.write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Declared before the file manager so that it is destroyed after it.
    qvtest::TempDir dir;
    zek::file::FileManager files { nullptr };
    Bytes dejaVu;
};

} // namespace

TEST_F(FontFiles, LoadNowParsesEveryFaceInFileOrder)
{
    write("sans.ttf", dejaVu);
    write("pair.ttc", collectionOf(dejaVu, 2));
    write("v3.ttc", collectionOf(dejaVu, 1, 0x30000));
    write("text.ttf", Bytes { 'h', 'e', 'l', 'l', 'o', '\n' });

    struct Case {
        const char* name;
        size_t faces;
    };
    for (const Case c :
        { Case { "sans.ttf", 1 }, Case { "pair.ttc", 2 }, Case { "v3.ttc", 0 }, Case { "text.ttf", 0 } }) {
        const auto font = FontResource::loadNow(files, c.name);
        ASSERT_TRUE(font) << c.name;
        EXPECT_TRUE(font->isLoaded()) << c.name;
        EXPECT_EQ(font->path(), c.name);
        EXPECT_EQ(font->fonts().size(), c.faces) << c.name;
    }
    EXPECT_EQ(FontResource::loadNow(files, "missing.ttf"), nullptr);
}

TEST_F(FontFiles, ADamagedFontIsNamedInOneLogLine)
{
    // Cut inside its tables, so the face fails the check; a collection whose second face starts
    // inside the first one's tables; no font at all.
    write("cut.ttf", Bytes(dejaVu.begin(), dejaVu.begin() + static_cast<std::ptrdiff_t>(dejaVu.size() / 3)));
    Bytes pair = collectionOf(dejaVu, 2);
    // In a collection header the face offsets start at byte 12, four bytes each, so byte 16 holds
    // the second one. It becomes the first offset plus 1000, while the first face stays whole.
    set32(pair, 16, get32(pair, 12) + 1000);
    write("cutpair.ttc", pair);
    write("text.ttf", Bytes { 'h', 'e', 'l', 'l', 'o', '\n' });
    struct Case {
        const char* name;
        size_t faces;
        const char* says;
    };
    for (const Case c : { Case { "cut.ttf", 0, "1 of its 1 faces" },
             Case { "cutpair.ttc", 1, "1 of its 2 faces" }, Case { "text.ttf", 0, "no faces" } }) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const auto font = FontResource::loadNow(files, c.name);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(font);
        EXPECT_EQ(font->fonts().size(), c.faces);
        // One newline means one log line per file, however many faces failed.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(std::string("font ") + c.name + " is damaged"), std::string::npos) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
    }
    // A sound font says nothing.
    write("sans.ttf", dejaVu);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(FontResource::loadNow(files, "sans.ttf"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(FontFiles, FaceMetricsComeFromTheHorizontalHeader)
{
    write("sans.ttf", dejaVu);
    const auto font = FontResource::loadNow(files, "sans.ttf");
    ASSERT_TRUE(font && font->fonts().size() == 1);
    const auto& face = *font->fonts()[0];
    const uint32_t hhea = tableOffset(dejaVu, "hhea");
    // The cast restores the sign: a stored 0xFF00 is -256, as a descent below the baseline needs.
    EXPECT_EQ(face.ascent(), static_cast<int16_t>(get16(dejaVu, hhea + 4)));
    EXPECT_EQ(face.descent(), static_cast<int16_t>(get16(dejaVu, hhea + 6)));
    EXPECT_EQ(face.lineGap(), static_cast<int16_t>(get16(dejaVu, hhea + 8)));
}

TEST_F(FontFiles, AFaceOutlivesItsResource)
{
    write("sans.ttf", dejaVu);
    // Declared outside the block, so the face is still held when the test's reference to the
    // resource goes.
    std::shared_ptr<FontResource::Font> face;
    {
        const auto font = FontResource::loadNow(files, "sans.ttf");
        ASSERT_TRUE(font && !font->fonts().empty());
        face = font->fonts()[0];
    }
    // ASan would see the face read freed bytes here.
    const auto bitmap = face->render(zek::text::TextStyle {}, "still here");
    ASSERT_TRUE(bitmap);
    EXPECT_GT(bitmap->width(), 20);
}
