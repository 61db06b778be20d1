/*
 * Checks a font file's tables and glyph outlines against the reads stb_truetype makes, because
 * that library trusts the offsets and counts it finds. findFaceOffsets lists where the faces
 * begin; checkFace takes one such offset, checks the directory, the tables and the character map,
 * lets the library initialise, and then has GlyphCheck walk the outlines. The order matters, since
 * each raw read relies on a range check made earlier. A bad table refuses the whole face, while a
 * bad glyph only gets a 0 in the face's drawable list.
 */
#include "engine/text/FontCheck.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zek::text {

namespace {

// Keeps every offset inside the library's int arithmetic.
constexpr size_t kMaxFontBytes = size_t { 1 } << 30;
// The library parses composite glyphs by recursion, one level per nesting.
constexpr int kMaxCompositeDepth = 16;
// Vertices of one glyph's outline, components included.
constexpr uint64_t kMaxGlyphVertices = uint64_t { 1 } << 18;
// The library stores transformed component coordinates as 16-bit values.
constexpr double kMaxCoordinate = 32767.0;

// Big-endian reads over the file's bytes; every caller checks `has` first.
class BigEndian {
public:
    explicit BigEndian(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    uint64_t size() const { return m_bytes.size(); }
    bool has(uint64_t offset, uint64_t length) const
    {
        // Subtracting instead of adding keeps a huge length from wrapping. With 100 bytes, offset
        // 96 and length 8 fail because only 4 bytes remain.
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    uint8_t u8(uint64_t at) const
    {
        assert(has(at, 1));
        return m_bytes[at];
    }
    uint16_t u16(uint64_t at) const
    {
        assert(has(at, 2));
        return static_cast<uint16_t>(m_bytes[at] << 8 | m_bytes[at + 1]);
    }
    int16_t s16(uint64_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(uint64_t at) const
    {
        assert(has(at, 4));
        return uint32_t { m_bytes[at] } << 24 | uint32_t { m_bytes[at + 1] } << 16
            | uint32_t { m_bytes[at + 2] } << 8 | uint32_t { m_bytes[at + 3] };
    }
    bool tagIs(uint64_t at, const char* tag) const
    {
        return has(at, 4) && std::memcmp(m_bytes.data() + at, tag, 4) == 0;
    }

private:
    std::span<const uint8_t> m_bytes;
};

bool isSingleFont(const BigEndian& view)
{
    static constexpr uint8_t trueType1[4] = { '1', 0, 0, 0 };
    static constexpr uint8_t openType1[4] = { 0, 1, 0, 0 };
    if (!view.has(0, 4)) {
        return false;
    }
    const auto matches = [&](const uint8_t* tag) {
        return view.u8(0) == tag[0] && view.u8(1) == tag[1] && view.u8(2) == tag[2] && view.u8(3) == tag[3];
    };
    return matches(trueType1) || matches(openType1) || view.tagIs(0, "typ1") || view.tagIs(0, "OTTO")
        || view.tagIs(0, "true");
}

struct Table {
    uint32_t offset = 0; // 0 = absent, as the library reads it
    uint32_t length = 0;
    // Widened before adding: offset 0xFFFFFFF0 with length 0x20 ends at 0x100000010 instead of
    // wrapping to 0x10.
    uint64_t end() const { return uint64_t { offset } + length; }
};

// The first directory entry with the tag, as the library searches; the
// directory itself was checked by the caller.
Table findTable(const BigEndian& view, uint32_t face, const char* tag)
{
    const uint16_t count = view.u16(face + 4);
    for (uint32_t i = 0; i < count; ++i) {
        // Entries of 16 bytes follow a 12-byte header. For a face at 0, entry 2 starts at 44, with
        // its table's offset at 52 and length at 56.
        const uint64_t entry = uint64_t { face } + 12 + 16 * i;
        if (view.tagIs(entry, tag)) {
            return { view.u32(entry + 8), view.u32(entry + 12) };
        }
    }
    return {};
}

// The subtable the library picks: the last record for Unicode (platform 0)
// or for Microsoft Unicode (platform 3, encoding 1 or 10). 0 when none.
uint64_t chooseCharacterMap(const BigEndian& view, const Table& cmap)
{
    uint64_t chosen = 0;
    const uint16_t records = view.u16(cmap.offset + 2);
    for (uint32_t i = 0; i < records; ++i) {
        const uint64_t record = uint64_t { cmap.offset } + 4 + 8 * i;
        const uint16_t platform = view.u16(record);
        const uint16_t encoding = view.u16(record + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
            // No break here, so a later match replaces an earlier one. The sum is not
            // range-checked yet; checkCharacterMap does that before reading through it.
            chosen = uint64_t { cmap.offset } + view.u32(record + 4);
        }
    }
    return chosen;
}

// Every read the library's glyph lookup can make in this subtable lies
// before `end` (the end of the cmap table).
bool checkCharacterMap(const BigEndian& view, uint64_t start, uint64_t end)
{
    const auto inside = [&](uint64_t offset, uint64_t length) {
        return offset >= start && offset <= end && length <= end - offset;
    };
    if (!inside(start, 4)) {
        return false;
    }
    switch (view.u16(start)) {
    case 0: {
        const uint16_t bytes = view.u16(start + 2);
        // The glyph bytes start after a 6-byte header, so a declared length of 6 or less leaves
        // the lookup nothing to read. A length of 262 covers 256 codes.
        return bytes <= 6 || inside(start, bytes);
    }
    case 6: {
        if (!inside(start, 10)) {
            return false;
        }
        // Two-byte glyph ids follow a 10-byte header: a count of 100 needs 210 bytes.
        return inside(start, 10 + 2 * uint64_t { view.u16(start + 8) });
    }
    case 4: {
        if (!inside(start, 14)) {
            return false;
        }
        // The file stores these three doubled, hence the shifts. Stored values 10, 8 and 2 give 5
        // segments, a search range of 4 and a shift of 1, which passes since 1 + 4 is not above 5.
        // The size test covers 16 fixed bytes and four 2-byte arrays with one item per segment.
        const uint32_t segments = view.u16(start + 6) >> 1;
        const uint32_t searchRange = view.u16(start + 8) >> 1;
        const uint32_t rangeShift = view.u16(start + 12) >> 1;
        // The binary search starts at rangeShift and adds less than
        // searchRange: both must keep it among the segments.
        if (segments == 0 || rangeShift + std::max<uint32_t>(searchRange, 1) > segments
            || !inside(start, 16 + 8 * uint64_t { segments })) {
            return false;
        }
        for (uint32_t k = 0; k < segments; ++k) {
            const uint16_t last = view.u16(start + 14 + 2 * k);
            const uint16_t first = view.u16(start + 16 + 2 * segments + 2 * k);
            const uint64_t rangeOffsetAt = start + 16 + 6 * uint64_t { segments } + 2 * k;
            const uint16_t rangeOffset = view.u16(rangeOffsetAt);
            // A non-zero range offset counts from its own position in the file, and one 2-byte
            // glyph id per code follows there. Codes 65 to 90 need 2 * 25 + 2 = 52 bytes. With a
            // zero offset the library computes the glyph from a delta and reads no id.
            if (rangeOffset != 0 && first <= last
                && !inside(rangeOffsetAt + rangeOffset, 2 * static_cast<uint64_t>(last - first) + 2)) {
                return false;
            }
        }
        return true;
    }
    case 12:
    case 13: {
        if (!inside(start, 16)) {
            return false;
        }
        // Groups of 12 bytes follow a 16-byte header. The 64-bit product keeps a count near 2^32
        // from wrapping to a small size.
        return inside(start, 16 + 12 * uint64_t { view.u32(start + 12) });
    }
    default:
        // The library asserts on every other format.
        return false;
    }
}

// Walks glyph outlines the way the library parses them.
class GlyphCheck {
public:
    GlyphCheck(
        const BigEndian& view, const Table& glyf, const Table& loca, int locaFormat, uint32_t glyphCount)
        : m_view(view)
        , m_glyf(glyf)
        , m_loca(loca)
        , m_longLoca(locaFormat == 1)
        , m_states(glyphCount)
    {
    }

    std::vector<uint8_t> run()
    {
        std::vector<uint8_t> drawable(m_states.size());
        for (uint32_t glyph = 0; glyph < m_states.size(); ++glyph) {
            drawable[glyph] = check(glyph, 0) ? 1 : 0;
        }
        return drawable;
    }

private:
    // A glyph goes from unknown to visiting to good or bad, and the last two are final. Meeting a
    // visiting glyph again means a composite contains itself.
    enum class Status : uint8_t { unknown, visiting, good, bad };
    struct State {
        Status status = Status::unknown;
        // 0 also marks a glyph that draws nothing, which walkComposite then leaves out of its
        // bounds.
        uint32_t vertices = 0;
        double extent = 0; // largest coordinate magnitude of the outline
        int height = 0; // composite levels below this glyph, as the library recurses
    };

    bool check(uint32_t glyph, int depth)
    {
        State& state = m_states[glyph];
        // Each glyph is walked once, however many composites use it. The status becomes visiting
        // before the walk so that a cycle shows up inside walkComposite instead of recursing
        // without end.
        if (state.status == Status::unknown) {
            state.status = Status::visiting;
            state.status = walk(glyph, depth, state) ? Status::good : Status::bad;
        }
        return state.status == Status::good;
    }

    bool locate(uint32_t glyph, uint64_t& start, uint64_t& length) const
    {
        uint64_t first = 0;
        uint64_t next = 0;
        if (m_longLoca) {
            // Entry glyph + 1 marks the end of this glyph. It exists for the last glyph too,
            // because checkFace requires one entry more than there are glyphs.
            first = m_view.u32(m_loca.offset + 4 * uint64_t { glyph });
            next = m_view.u32(m_loca.offset + 4 * uint64_t { glyph } + 4);
        } else {
            // The short format stores halved offsets: entries 50 and 80 mean bytes 100 to 160, a
            // length of 60.
            first = 2 * uint64_t { m_view.u16(m_loca.offset + 2 * uint64_t { glyph }) };
            next = 2 * uint64_t { m_view.u16(m_loca.offset + 2 * uint64_t { glyph } + 2) };
        }
        if (first > next || next > m_glyf.length) {
            return false;
        }
        start = m_glyf.offset + first;
        length = next - first;
        return true;
    }

    bool walk(uint32_t glyph, int depth, State& state)
    {
        uint64_t start = 0;
        uint64_t length = 0;
        if (!locate(glyph, start, length)) {
            return false;
        }
        if (length == 0) {
            return true; // an empty glyph, such as the space
        }
        if (length < 10) {
            return false;
        }
        // The sign picks the form: positive is a count of simple contours, negative a composite.
        // Zero passes as a glyph without vertices.
        const int16_t contours = m_view.s16(start);
        if (contours > 0) {
            return walkSimple(start, length, static_cast<uint32_t>(contours), state);
        }
        if (contours < 0) {
            return walkComposite(start, length, depth, state);
        }
        return true;
    }

    bool walkSimple(uint64_t start, uint64_t length, uint32_t contours, State& state)
    {
        // The 10-byte glyph header and one 2-byte end index per contour come first, then the
        // instruction length and the instructions. With 2 contours and 30 instruction bytes,
        // header is 14 and the flags begin at 14 + 2 + 30 = 46.
        const uint64_t header = 10 + 2 * uint64_t { contours };
        if (length < header + 2) {
            return false;
        }
        uint64_t at = header + 2 + m_view.u16(start + header);
        if (at > length) {
            return false;
        }
        // The last contour's end index is the last point's index, so one more is the point count,
        // at most 65536.
        const uint32_t points = 1u + m_view.u16(start + header - 2);
        const auto byteAt = [&](uint8_t& out) {
            if (at >= length) {
                return false;
            }
            out = m_view.u8(start + at++);
            return true;
        };

        // One buffer can serve all glyphs because walkSimple never recurses.
        m_flags.resize(points);
        uint8_t flags = 0;
        uint8_t repeat = 0;
        for (uint32_t i = 0; i < points; ++i) {
            if (repeat == 0) {
                // Flag bit 8 announces a repeat count in the next byte: a count of 3 makes this
                // flag cover four points in all.
                if (!byteAt(flags) || ((flags & 8) != 0 && !byteAt(repeat))) {
                    return false;
                }
            } else {
                --repeat;
            }
            m_flags[i] = flags;
        }

        int32_t extent = 0;
        // x coordinates use flag bits 1 and 4, y coordinates bits 2 and 5.
        struct Axis {
            uint8_t shortBit;
            uint8_t sameBit;
        };
        // All x deltas are stored before the y deltas, so `at` runs on from one axis to the next
        // while value restarts at 0.
        for (const Axis axis : { Axis { 2, 16 }, Axis { 4, 32 } }) {
            const uint8_t shortBit = axis.shortBit;
            const uint8_t sameBit = axis.sameBit;
            // 32 bits suffice for the sum: 65536 points at -32768 each reach exactly -2^31.
            int32_t value = 0;
            for (uint32_t i = 0; i < points; ++i) {
                // With the short bit, one byte holds the size and the other bit its sign: for x,
                // flags 18 and byte 40 add 40, flags 2 subtract 40. Without it, the other bit
                // means an unchanged coordinate, and its absence a signed 2-byte delta.
                if ((m_flags[i] & shortBit) != 0) {
                    uint8_t delta = 0;
                    if (!byteAt(delta)) {
                        return false;
                    }
                    value += (m_flags[i] & sameBit) != 0 ? delta : -int32_t { delta };
                } else if ((m_flags[i] & sameBit) == 0) {
                    if (at + 2 > length) {
                        return false;
                    }
                    value += m_view.s16(start + at);
                    at += 2;
                }
                // Stored as 16 bits, as the library stores it.
                extent = std::max(extent, std::abs(int32_t { static_cast<int16_t>(value) }));
            }
        }

        // Contour starts: an off-curve start looks at the point after it.
        uint32_t nextStart = 0;
        uint32_t contour = 0;
        for (uint32_t i = 0; i < points; ++i) {
            if (nextStart != i) {
                continue;
            }
            if ((m_flags[i] & 1) == 0) {
                if (i + 1 >= points) {
                    return false;
                }
                // An on-curve second point serves as the start, and the library consumes it along
                // with the first, so this walk steps over it too.
                if ((m_flags[i + 1] & 1) != 0) {
                    ++i;
                }
            }
            if (contour >= contours) {
                return false;
            }
            // End indices 3 and 9 put contour starts at 0 and 4; the next start, 10, equals the
            // point count and ends the walk.
            nextStart = 1u + m_view.u16(start + 10 + 2 * uint64_t { contour });
            ++contour;
        }

        // The library reserves two extra vertices per contour. The largest simple glyph gives
        // 65536 + 2 * 32767 = 131070, so the limit really bites on composites.
        state.vertices = points + 2 * contours;
        state.extent = extent;
        return state.vertices <= kMaxGlyphVertices;
    }

    bool walkComposite(uint64_t start, uint64_t length, int depth, State& state)
    {
        uint64_t at = 10;
        uint64_t vertices = 0;
        double extent = 0;
        int height = 1;
        bool more = true;
        while (more) {
            if (at + 4 > length) {
                return false;
            }
            const uint16_t flags = m_view.u16(start + at);
            const uint16_t component = m_view.u16(start + at + 2);
            at += 4;
            if ((flags & 2) == 0) {
                return false; // point matching: the library asserts
            }
            // Starts as the identity: items 0 to 3 are the 2x2 part, 4 and 5 the x and y offset.
            double mtx[6] = { 1, 0, 0, 1, 0, 0 };
            const auto take = [&](uint64_t bytes) { return at + bytes <= length; };
            if ((flags & 1) != 0) {
                if (!take(4)) {
                    return false;
                }
                mtx[4] = m_view.s16(start + at);
                mtx[5] = m_view.s16(start + at + 2);
                at += 4;
            } else {
                if (!take(2)) {
                    return false;
                }
                mtx[4] = static_cast<int8_t>(m_view.u8(start + at));
                mtx[5] = static_cast<int8_t>(m_view.u8(start + at + 1));
                at += 2;
            }
            // Signed fixed point with 14 fraction bits: 0x4000 reads as 1.0 and 0x6000 as 1.5.
            // `at` is captured by reference, so each branch must read before it advances.
            const auto f2dot14 = [&](uint64_t offset) { return m_view.s16(start + at + offset) / 16384.0; };
            // The forms exclude each other and are tried in this order: one scale for both axes,
            // one for each, or a full 2x2 matrix. Their sizes of 2, 4 and 8 bytes decide where the
            // next component record starts.
            if ((flags & 8) != 0) {
                if (!take(2)) {
                    return false;
                }
                mtx[0] = mtx[3] = f2dot14(0);
                at += 2;
            } else if ((flags & 64) != 0) {
                if (!take(4)) {
                    return false;
                }
                mtx[0] = f2dot14(0);
                mtx[3] = f2dot14(2);
                at += 4;
            } else if ((flags & 128) != 0) {
                if (!take(8)) {
                    return false;
                }
                mtx[0] = f2dot14(0);
                mtx[1] = f2dot14(2);
                mtx[2] = f2dot14(4);
                mtx[3] = f2dot14(6);
                at += 8;
            }
            // Set before the `continue` statements below, so a skipped component still leads on to
            // the next record, or ends the loop if it was the last.
            more = (flags & 32) != 0;

            if (component >= m_states.size()) {
                continue; // the library draws nothing for it
            }
            // A component still being visited is this glyph or one that contains it. One bad
            // component refuses the whole composite.
            if (depth + 1 > kMaxCompositeDepth || m_states[component].status == Status::visiting
                || !check(component, depth + 1)) {
                return false;
            }
            const State& part = m_states[component];
            // Depth alone misses levels below a component that was checked earlier and is not
            // walked again; its stored height supplies them. A part of height 16 would make 17
            // here and is refused.
            height = std::max(height, part.height + 1);
            if (height > kMaxCompositeDepth) {
                return false;
            }
            if (part.vertices == 0) {
                continue;
            }
            // Mirrors the library, which applies the matrix and offset and then multiplies by the
            // length of the matrix row. For extent 1000, a uniform scale of 0.5 and an x offset of
            // 200, boundX is 0.5 * (500 + 0 + 200) = 350.
            const double scaleX = std::sqrt(mtx[0] * mtx[0] + mtx[1] * mtx[1]);
            const double scaleY = std::sqrt(mtx[2] * mtx[2] + mtx[3] * mtx[3]);
            const double boundX = scaleX
                * (std::abs(mtx[0]) * part.extent + std::abs(mtx[2]) * part.extent + std::abs(mtx[4]));
            const double boundY = scaleY
                * (std::abs(mtx[1]) * part.extent + std::abs(mtx[3]) * part.extent + std::abs(mtx[5]));
            // A little room for the library's float rounding.
            const double bound = std::max(boundX, boundY) * 1.0001 + 1.0;
            // Counted per use, not per distinct glyph: a part of 1000 vertices used 300 times
            // makes 300000, over the limit of 262144, although it was walked once.
            vertices += part.vertices;
            if (bound > kMaxCoordinate || vertices > kMaxGlyphVertices) {
                return false;
            }
            extent = std::max(extent, bound);
        }
        state.vertices = static_cast<uint32_t>(vertices);
        state.extent = extent;
        state.height = height;
        return true;
    }

    const BigEndian& m_view;
    Table m_glyf;
    Table m_loca;
    bool m_longLoca;
    // Never resized after construction, so the State references held across the recursion in check
    // and walkComposite stay valid.
    std::vector<State> m_states;
    std::vector<uint8_t> m_flags; // scratch: the point flags of one simple glyph
};

} // namespace

std::vector<uint32_t> findFaceOffsets(std::span<const uint8_t> bytes)
{
    const BigEndian view(bytes);
    if (bytes.size() > kMaxFontBytes) {
        return {};
    }
    if (isSingleFont(view)) {
        return { 0 };
    }
    if (!view.tagIs(0, "ttcf") || !view.has(0, 12)) {
        return {};
    }
    const uint32_t version = view.u32(4);
    // Read as signed, so a count of 2^31 or more turns negative and is refused with zero.
    const auto count = static_cast<int32_t>(view.u32(8));
    if ((version != 0x10000 && version != 0x20000) || count < 1 || !view.has(12, 4 * uint64_t(count))) {
        return {};
    }
    // The range check above caps the count by the file's size, so this allocation cannot outgrow
    // the file. The offsets go out unchecked; checkFace tests the one it is given.
    std::vector<uint32_t> offsets(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        offsets[i] = view.u32(12 + 4 * uint64_t(i));
    }
    return offsets;
}

std::optional<CheckedFace> checkFace(std::span<const uint8_t> bytes, uint32_t offset, stbtt_fontinfo& info)
{
    const BigEndian view(bytes);
    // The header must be in range before its table count at offset + 4 is read; findTable then
    // relies on the whole directory being there.
    if (bytes.size() > kMaxFontBytes || !view.has(offset, 12)
        || !view.has(uint64_t { offset } + 12, 16 * uint64_t { view.u16(offset + 4) })) {
        return {};
    }
    const Table cmap = findTable(view, offset, "cmap");
    const Table head = findTable(view, offset, "head");
    const Table hhea = findTable(view, offset, "hhea");
    const Table hmtx = findTable(view, offset, "hmtx");
    const Table glyf = findTable(view, offset, "glyf");
    const Table loca = findTable(view, offset, "loca");
    const Table maxp = findTable(view, offset, "maxp");
    // Without glyf the library reads CFF outlines, which it does not bound.
    for (const Table* table : { &cmap, &head, &hhea, &hmtx, &glyf, &loca }) {
        if (table->offset == 0 || !view.has(table->offset, table->length)) {
            return {};
        }
    }
    // Minimum sizes for the fixed fields read here and by the library, such as the metric count in
    // bytes 34 and 35 of hhea. maxp may be missing, but if present it must reach its glyph count,
    // which ends at byte 6.
    if ((maxp.offset != 0 && (!view.has(maxp.offset, maxp.length) || maxp.length < 6)) || head.length < 54
        || hhea.length < 36 || cmap.length < 4) {
        return {};
    }
    const uint16_t longMetrics = view.u16(hhea.offset + 34);
    // Glyphs past the long metrics reuse the last record's advance, so zero records would leave
    // nothing to reuse. The cmap test covers the 8-byte records that chooseCharacterMap reads
    // without checks of its own.
    if (longMetrics == 0 || hmtx.length < 4 * uint64_t { longMetrics }
        || cmap.length < 4 + 8 * uint64_t { view.u16(cmap.offset + 2) }) {
        return {};
    }
    const uint64_t characterMap = chooseCharacterMap(view, cmap);
    if (characterMap == 0 || !checkCharacterMap(view, characterMap, cmap.end())) {
        return {};
    }

    // The library reads the tables during initialisation, so this comes after their checks.
    // Comparing index_map confirms that it picked the very subtable checked above.
    if (stbtt_InitFont(&info, bytes.data(), static_cast<int>(offset)) == 0
        || static_cast<uint64_t>(info.index_map) != characterMap) {
        return {};
    }
    const auto glyphCount = static_cast<uint32_t>(info.numGlyphs);
    const int locaFormat = info.indexToLocFormat;
    // One entry more than glyphs: 100 glyphs need 202 bytes in the short format and 404 in the
    // long one.
    if (locaFormat > 1 || loca.length < (uint64_t { glyphCount } + 1) * (locaFormat == 1 ? 4 : 2)) {
        return {};
    }

    CheckedFace face;
    face.ascent = view.s16(hhea.offset + 4);
    face.descent = view.s16(hhea.offset + 6);
    face.lineGap = view.s16(hhea.offset + 8);
    // The library divides by this difference when scaling to a pixel height. Ascent 800 and
    // descent -200 give 1000; zero or less is refused.
    if (face.ascent - face.descent <= 0) {
        return {};
    }
    face.glyphCount = glyphCount;
    face.drawable = GlyphCheck(view, glyf, loca, locaFormat, glyphCount).run();
    return face;
}

} // namespace zek::text
