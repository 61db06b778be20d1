/*
 * Checks which font bytes the text engine accepts: finding the faces in a file, validating one
 * face's tables and glyphs, then drawing with what passed. DejaVu stands for a sound font, and a
 * tiny generated font carries structures written out glyph by glyph. Most damage is a big-endian
 * field overwritten in a copy through the fixture helpers, after which checkFace must return a
 * value or none. Two levels of refusal are kept apart: broken tables reject the whole face, while
 * a bad glyph just gets a 0 in the face's drawable list.
 */
#include "FontFixtures.h"

#include "engine/text/FontCheck.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextStyle.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zektest;
using zek::text::checkFace;
using zek::text::findFaceOffsets;
using zek::text::FontFace;

namespace {

// The count is written as given and not taken from the offsets, so a header can claim more faces
// than it lists: count 3 with two offsets makes 12 + 8 = 20 bytes where 24 are needed. Padding
// adds zero bytes, so a case can be refused for its content and not for being short.
Bytes collectionHeader(uint32_t version, int32_t count, std::vector<uint32_t> offsets, size_t padding = 0)
{
    Bytes out { 't', 't', 'c', 'f' };
    put32(out, version);
    put32(out, static_cast<uint32_t>(count));
    for (const uint32_t offset : offsets) {
        put32(out, offset);
    }
    out.resize(out.size() + padding, 0);
    return out;
}

class DejaVu : public ::testing::Test {
protected:
    void SetUp() override
    {
        font = readFile(kDejaVuSans);
        // readFile gives an empty vector when the file can't be opened, so the size shows a
        // missing font. A fatal failure in SetUp also keeps the test body from running and
        // indexing into empty bytes.
        ASSERT_GT(font.size(), 100000u) << "fonts-dejavu-core is not installed";
    }
    Bytes font;
};

} // namespace

TEST(FontFaceOffsets, SignaturesAndCollectionHeaders)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<uint32_t> expected;
    };
    // The offsets themselves are not judged here: "version 1" is 20 bytes long, yet 20 and 40 are
    // returned, and it is left to FontFace::create to refuse them. For the huge count, 12 + 4 *
    // 0x3FFFFFFF wraps to 8 in 32 bits, which would seem to fit the 16-byte file, so the size has
    // to be compared without overflow.
    const Case cases[] = {
        // Single fonts: the signature alone decides.
        { "TrueType 1", { 0, 1, 0, 0, 0, 0 }, { 0 } },
        { "OpenType CFF", { 'O', 'T', 'T', 'O' }, { 0 } },
        { "Apple true", { 't', 'r', 'u', 'e' }, { 0 } },
        { "digit one", { '1', 0, 0, 0 }, { 0 } },
        { "no signature", { 'w', 'O', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0 }, {} },
        { "three bytes", { 0, 1, 0 }, {} },
        { "empty", {}, {} },
        // Collections: version, count and the offset table inside the file.
        { "version 1", collectionHeader(0x10000, 2, { 20, 40 }), { 20, 40 } },
        { "version 2", collectionHeader(0x20000, 1, { 16 }), { 16 } },
        { "version 3", collectionHeader(0x30000, 1, { 16 }), {} },
        { "no faces", collectionHeader(0x10000, 0, {}, 8), {} },
        { "negative count", collectionHeader(0x10000, -1, { 16 }), {} },
        { "count past the end", collectionHeader(0x10000, 3, { 20, 40 }), {} },
        { "huge count", collectionHeader(0x10000, 0x3FFFFFFF, { 20 }), {} },
        { "cut header", { 't', 't', 'c', 'f', 0, 1, 0, 0, 0, 0 }, {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findFaceOffsets(c.bytes), c.expected) << c.what;
    }
}

TEST_F(DejaVu, FacePassesWithEveryGlyphDrawable)
{
    stbtt_fontinfo info {};
    const auto face = checkFace(font, 0, info);
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(face->glyphCount, get16(font, tableOffset(font, "maxp") + 4));
    // Glyphs without an outline, such as the space, have to count as drawable too, or the sum
    // would fall short of the glyph count.
    EXPECT_EQ(std::count(face->drawable.begin(), face->drawable.end(), 1), face->glyphCount);
    const uint32_t hhea = tableOffset(font, "hhea");
    // The three hhea fields are signed, but get16 returns them unsigned. Without the cast a stored
    // 0xFF00 would compare as 65280 instead of -256.
    EXPECT_EQ(face->ascent, static_cast<int16_t>(get16(font, hhea + 4)));
    EXPECT_EQ(face->descent, static_cast<int16_t>(get16(font, hhea + 6)));
    EXPECT_EQ(face->lineGap, static_cast<int16_t>(get16(font, hhea + 8)));
    EXPECT_LT(face->descent, 0);
}

TEST_F(DejaVu, CollectionFacesShareTheTables)
{
    const Bytes collection = collectionOf(font, 2);
    const auto offsets = findFaceOffsets(collection);
    ASSERT_EQ(offsets.size(), 2u);
    for (const uint32_t offset : offsets) {
        EXPECT_TRUE(FontFace::create(collection, offset)) << offset;
    }
    // A face offset outside the file, or one leaving no room for the directory.
    EXPECT_FALSE(FontFace::create(collection, static_cast<uint32_t>(collection.size())));
    // Eight bytes are left here, fewer than the 12 that come before the first directory entry.
    EXPECT_FALSE(FontFace::create(collection, static_cast<uint32_t>(collection.size() - 8)));
    // Adding the 12-byte header and one 16-byte entry to this offset in 32 bits wraps to 12, a
    // place inside the file, so the range check must not be done that way.
    EXPECT_FALSE(FontFace::create(collection, 0xFFFFFFF0u));
}

TEST_F(DejaVu, BrokenTablesRejectTheFace)
{
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
    };
    // In a directory entry the table's offset is at + 8 and its length at + 12. The other fields
    // are the metric count at hhea + 34, the glyph count at maxp + 4, the loca format at head + 50
    // (0 or 1) and the record count at cmap + 2. "No height" copies the ascent over the descent,
    // so their difference, by which a pixel height is divided to get the scale, becomes 0.
    const Case cases[] = {
        { "glyf offset past the end",
            [](Bytes& f) { set32(f, tableEntry(f, "glyf") + 8, static_cast<uint32_t>(f.size())); } },
        { "loca longer than the file",
            [](Bytes& f) { set32(f, tableEntry(f, "loca") + 12, static_cast<uint32_t>(f.size())); } },
        { "table directory past the end", [](Bytes& f) { set16(f, 4, 0xFFFF); } },
        { "no horizontal metrics", [](Bytes& f) { set16(f, tableOffset(f, "hhea") + 34, 0); } },
        { "more metrics than hmtx holds", [](Bytes& f) { set16(f, tableOffset(f, "hhea") + 34, 0xFFFF); } },
        { "more glyphs than loca holds", [](Bytes& f) { set16(f, tableOffset(f, "maxp") + 4, 0xFFFF); } },
        { "no height",
            [](Bytes& f) { set16(f, tableOffset(f, "hhea") + 6, get16(f, tableOffset(f, "hhea") + 4)); } },
        { "unknown loca format", [](Bytes& f) { set16(f, tableOffset(f, "head") + 50, 2); } },
        { "cmap records past the table", [](Bytes& f) { set16(f, tableOffset(f, "cmap") + 2, 0x7FFF); } },
        { "no glyf table (outlines would be CFF)",
            [](Bytes& f) { std::memcpy(&f[tableEntry(f, "glyf")], "xxxx", 4); } },
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that a refusal comes from this one change and not from an
        // earlier one.
        Bytes damaged = font;
        c.damage(damaged);
        stbtt_fontinfo info {};
        EXPECT_FALSE(checkFace(damaged, 0, info).has_value()) << c.what;
    }
}

TEST(TinyFont, CharacterMapFieldsMustStayInsideTheTable)
{
    const Bytes font = tinyFont({ squareGlyph(0, 0, 400), squareGlyph(0, 0, 400) });
    // The tiny font's format 4 map: 12 bytes into cmap; two segments.
    const size_t map = tableOffset(font, "cmap") + 12;
    struct Case {
        const char* what;
        size_t at;
        uint16_t value;
        bool passes;
    };
    // With two segments the map takes 16 + 4 * 4 = 32 bytes, and its segment field, which counts
    // bytes, holds 4. A rangeShift of 4 would start the search at map + 14 + 4, just past both end
    // codes. Glyph array offsets count from their own field: 2 at map + 28 gives map + 30, the
    // last word, while 0xFFF0 gives map + 65548. The first case rewrites the value already there
    // and shows that the font passes unharmed.
    const Case cases[] = {
        { "as written", map + 12, 0, true },
        { "rangeShift as large as the segments", map + 12, 4, false },
        { "searchRange beyond the segments", map + 8, 8, false },
        { "no segments", map + 6, 0, false },
        { "segments beyond the table", map + 6, 40, false },
        { "glyph array offset far outside", map + 28, 0xFFF0, false },
        { "glyph array offset inside (onto the last word)", map + 28, 2, true },
        { "format 2, which the library does not read", map, 2, false },
    };
    for (const Case& c : cases) {
        Bytes damaged = font;
        set16(damaged, c.at, c.value);
        stbtt_fontinfo info {};
        EXPECT_EQ(checkFace(damaged, 0, info).has_value(), c.passes) << c.what;
    }
}

TEST_F(DejaVu, FormatTwelveGroupsMustFitTheTable)
{
    // DejaVu's last Unicode record (3, 10) is the one the library reads.
    const uint32_t cmap = tableOffset(font, "cmap");
    const uint16_t records = get16(font, cmap + 2);
    // Records of 8 bytes follow the 4-byte cmap header, and the last four bytes of a record hold
    // the map's offset, counted from the start of cmap.
    const uint32_t map = cmap + get32(font, cmap + 4 + 8 * (records - 1) + 4);
    ASSERT_EQ(get16(font, map), 12);
    Bytes damaged = font;
    // The group count is at map + 12 and a group takes 12 bytes, so 2000 more groups claim 24000
    // bytes more than the map has.
    set32(damaged, map + 12, get32(font, map + 12) + 2000);
    stbtt_fontinfo info {};
    EXPECT_FALSE(checkFace(damaged, 0, info).has_value());
}

TEST_F(DejaVu, EveryTruncationIsRejectedOrReadsInside)
{
    // Cut points through the directory and every table start; ASan sees any
    // read beyond the copy.
    std::vector<size_t> cuts = { 0, 4, 11, 12, 40 };
    // Entries are 16 bytes from byte 12 on. Cutting at a table's start and a little after it
    // leaves the table absent or with just its first fields.
    for (size_t i = 0; i < get16(font, 4); ++i) {
        const uint32_t start = get32(font, 12 + 16 * i + 8);
        for (const size_t extra : { 0, 1, 20, 60 }) {
            cuts.push_back(start + extra);
        }
    }
    for (const size_t cut : cuts) {
        if (cut > font.size()) {
            continue;
        }
        // A new vector of the cut length, not a shrunken copy, whose spare capacity could hide a
        // read past the cut.
        const Bytes cutFont(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(cut));
        for (const uint32_t offset : findFaceOffsets(cutFont)) {
            // Either outcome is fine for a cut, but a face that was accepted must also render.
            if (const auto face = FontFace::create(cutFont, offset)) {
                EXPECT_NE(face->render({}, "Quorvane"), nullptr);
            }
        }
    }
}

TEST(TinyFont, HostileGlyphsAreNotDrawableButTheFaceIs)
{
    // Glyph 1: fine. 2: refers to itself. 3: loops through 4. 4: refers to 3.
    // 5: one contour of a single off-curve point (the library would read the
    // point after the last). 6: composite shifted out of 16-bit range.
    // 7: flags run past the glyph. 8: a square (grown by the change below).
    // 9: its loca entry lies after the next, so it runs backwards. 10: a
    // composite with a component beyond the glyphs, which draws nothing.
    Bytes truncated = squareGlyph(0, 0, 500);
    // 14 bytes hold the 10-byte glyph header, one contour end and the instruction length, so the
    // flags would begin exactly where the glyph ends.
    truncated.resize(14);
    std::vector<Bytes> glyphs = {
        squareGlyph(0, 0, 400),
        squareGlyph(50, 0, 400),
        compositeGlyph({ 2 }),
        compositeGlyph({ 4 }),
        compositeGlyph({ 3 }),
        simpleGlyph({ { { 10, 10, false } } }, 0, 0, 10, 10),
        compositeGlyph({ 1 }, 32700, 0),
        truncated,
        squareGlyph(0, 0, 100),
        squareGlyph(0, 0, 100),
        compositeGlyph({ 1, 100 }, 10, 10),
    };
    Bytes font = tinyFont(glyphs);
    const uint32_t loca = tableOffset(font, "loca");
    // A glyph runs from its own loca entry to the next one. Moving entry 9 to 4 bytes past entry
    // 10 therefore changes two glyphs: 8 now ends later but stays readable, and 9 ends before it
    // starts.
    set32(font, loca + 4 * 9, get32(font, loca + 4 * 10) + 4);

    stbtt_fontinfo info {};
    const auto checked = checkFace(font, 0, info);
    ASSERT_TRUE(checked.has_value());
    // Glyph 6 moves glyph 1, which spans 50 to 450, by 32700, so its right edge would be 33150,
    // above 32767. Glyph 10 stays drawable because a missing component is left out and doesn't
    // spoil the rest.
    const std::vector<uint8_t> expected = { 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1 };
    EXPECT_EQ(checked->drawable, expected);

    // Drawing every glyph stays within the bytes; the bad ones give no box.
    const auto face = FontFace::create(font, 0);
    ASSERT_TRUE(face);
    std::string all;
    for (char c = 'A'; c < 'A' + 11; ++c) {
        all += c;
    }
    const auto bitmap = face->render({ 0, 40, 1, 1 }, all);
    ASSERT_TRUE(bitmap);
    for (const int32_t glyph : { 2, 3, 4, 5, 6, 7, 9 }) {
        const zek::text::GlyphBox box = face->glyphBox(glyph, 0.04f, 0.04f);
        EXPECT_EQ(box.x1 - box.x0, 0) << glyph;
    }
    EXPECT_EQ(face->glyphBox(1, 0.04f, 0.04f).x1, 18); // 450 units
    zek::render::CoverageBitmap target(8, 8);
    // Glyph 10 is accepted in spite of its missing component, while glyph 3, marked 0 above, must
    // be reported as a failure and not as an empty success.
    EXPECT_TRUE(face->rasterize(target, 0, 0, 8, 8, 0.04f, 0.04f, 10));
    EXPECT_FALSE(face->rasterize(target, 0, 0, 8, 8, 0.04f, 0.04f, 3));
}

TEST(TinyFont, CompositeNestingDeeperThanTheLimitIsNotDrawable)
{
    std::vector<Bytes> glyphs = { squareGlyph(0, 0, 400), squareGlyph(0, 0, 400) };
    // Glyph k + 1 holds glyph k: a chain of 20 composites over glyph 1.
    for (uint16_t k = 1; k <= 20; ++k) {
        glyphs.push_back(compositeGlyph({ k }));
    }
    const Bytes font = tinyFont(glyphs);
    stbtt_fontinfo info {};
    const auto checked = checkFace(font, 0, info);
    ASSERT_TRUE(checked.has_value());
    // Glyph g nests g - 1 composites, so 17 and 18 stand on either side of the limit of sixteen.
    // The face itself still passes.
    EXPECT_EQ(checked->drawable[2], 1); // one level
    EXPECT_EQ(checked->drawable[17], 1); // sixteen levels
    EXPECT_EQ(checked->drawable[18], 0); // seventeen
    EXPECT_EQ(checked->drawable[21], 0);
}
