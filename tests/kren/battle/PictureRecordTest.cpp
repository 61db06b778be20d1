// The seat picture record read from the binary store: big-endian focus point, a skipped word, then
// a JPEG that is decoded only when its header declares a bounded picture.

#include "kren/battle/PictureRecord.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using kren::battle::readPictureRecord;

// A plain picture of one colour. JPEG is lossy, so the tests check sizes and pixel type, never
// colours.
std::vector<std::uint8_t> jpeg(int width, int height)
{
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(40, 90, 200));
    std::vector<std::uint8_t> bytes;
    cv::imencode(".jpg", picture, bytes);
    return bytes;
}

// A valid picture in the wrong format: OpenCV could decode it, so a refusal must come from the
// check for a JPEG.
std::vector<std::uint8_t> png(int width, int height)
{
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(1, 2, 3));
    std::vector<std::uint8_t> bytes;
    cv::imencode(".png", picture, bytes);
    return bytes;
}

// The JPEG with its frame header's height and width replaced.
std::vector<std::uint8_t> withDeclaredSize(std::vector<std::uint8_t> bytes, int width, int height)
{
    // Starts after the two-byte start marker. The bound keeps i + 8, the last byte written, inside
    // the data.
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // After the marker come two length bytes and one precision byte, so height is at
            // offset 5 and width at 7, both big-endian. A width of 1025 is written as 04 01. The
            // compressed data stays as it was; only the declared size changes.
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            return bytes;
        }
    }
    // Records a failure without leaving the function, which a fatal assertion could not do here
    // because a value is returned.
    ADD_FAILURE() << "no baseline frame header";
    return bytes;
}

// The head is taken by value, so appending leaves the caller's bytes unchanged for the next case.
std::vector<std::uint8_t> record(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& picture)
{
    head.insert(head.end(), picture.begin(), picture.end());
    return head;
}

TEST(PictureRecord, Table)
{
    const std::vector<std::uint8_t> focus10x5 { 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 0 };
    // Same focus as above but with a filled third word; the outcome must be identical.
    const std::vector<std::uint8_t> flagged { 0, 0, 0, 10, 0, 0, 0, 5, 0xA1, 0xB2, 0xC3, 0xD4 };
    // (-3, 1000): clamped into a 32 x 24 picture.
    const std::vector<std::uint8_t> outside { 0xFF, 0xFF, 0xFF, 0xFD, 0, 0, 0x03, 0xE8, 0, 0, 0, 0 };
    // (0x7FFFFFFF, 0x80000000).
    const std::vector<std::uint8_t> extreme { 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0 };
    std::vector<std::uint8_t> truncated = jpeg(32, 24);
    // Twenty bytes are used up by the start marker (2) and a usual JFIF segment (18), so the frame
    // header is cut off.
    truncated.resize(20);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // A record needs at least one byte after its twelve-byte head. With that byte present it
        // counts as a record even if the picture is refused.
        bool isRecord;
        glm::ivec2 size; // 0 x 0: no picture
        glm::ivec2 focus;
    };
    // Focus values are signed and clamped to 0 through size - 1: -3 becomes 0, 1000 becomes 23 in
    // a height of 24, and 0x80000000 is negative and becomes 0. A width of 1024 is accepted and
    // 1025 refused.
    const Case cases[] = {
        { "empty", {}, false, { 0, 0 }, { 0, 0 } },
        { "head only", focus10x5, false, { 0, 0 }, { 0, 0 } },
        { "good", record(focus10x5, jpeg(32, 24)), true, { 32, 24 }, { 10, 5 } },
        { "flag word skipped", record(flagged, jpeg(32, 24)), true, { 32, 24 }, { 10, 5 } },
        { "focus clamped", record(outside, jpeg(32, 24)), true, { 32, 24 }, { 0, 23 } },
        { "extreme focus clamped", record(extreme, jpeg(32, 24)), true, { 32, 24 }, { 31, 0 } },
        { "one byte of picture", record(focus10x5, { 0xFF }), true, { 0, 0 }, { 0, 0 } },
        { "not a JPEG", record(focus10x5, png(32, 24)), true, { 0, 0 }, { 0, 0 } },
        { "JPEG cut before its frame header", record(focus10x5, truncated), true, { 0, 0 }, { 0, 0 } },
        { "declared too wide", record(focus10x5, withDeclaredSize(jpeg(32, 24), 1025, 24)), true, { 0, 0 },
            { 0, 0 } },
        { "declared too tall", record(focus10x5, withDeclaredSize(jpeg(32, 24), 32, 60000)), true, { 0, 0 },
            { 0, 0 } },
        { "declared empty", record(focus10x5, withDeclaredSize(jpeg(32, 24), 0, 24)), true, { 0, 0 },
            { 0, 0 } },
        { "largest side", record(focus10x5, jpeg(1024, 8)), true, { 1024, 8 }, { 10, 5 } },
    };
    for (const Case& c : cases) {
        const std::optional<kren::battle::PictureRecord> read = readPictureRecord(c.bytes);
        ASSERT_EQ(read.has_value(), c.isRecord) << c.what;
        if (!read) {
            continue;
        }
        EXPECT_EQ(read->picture.cols, c.size.x) << c.what;
        EXPECT_EQ(read->picture.rows, c.size.y) << c.what;
        // Without a picture there is no range to clamp to, and the focus is (0, 0) even though the
        // head says (10, 5).
        EXPECT_EQ(read->focus, c.focus) << c.what;
        if (!read->picture.empty()) {
            EXPECT_EQ(read->picture.type(), CV_8UC3) << c.what;
        }
    }
}

TEST(PictureRecord, JpegSizeFromTheFrameHeader)
{
    const std::vector<std::uint8_t> good = jpeg(40, 30);
    const auto size = kren::battle::jpegSize(good.data(), good.size());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, glm::ivec2(40, 30));

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // A segment's length counts its own two bytes, so 1 is impossible and could stall a walk from
    // segment to segment. A length of 0x4000 reaches far beyond the two bytes left, and a frame
    // header of length 4 ends before its height and width are complete.
    const Case none[] = {
        { "no start marker", { 0x00, 0xD8, 0xFF, 0xC0, 0, 17 } },
        { "segment longer than the bytes", { 0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 1, 2 } },
        { "segment length below two", { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0 } },
        { "scan before a frame header", { 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02 } },
        { "end of picture at once", { 0xFF, 0xD8, 0xFF, 0xD9 } },
        { "frame header too short", { 0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x04, 0x08, 0x00 } },
        { "not a marker", { 0xFF, 0xD8, 0x12, 0x34, 0x00, 0x02 } },
    };
    for (const Case& c : none) {
        EXPECT_FALSE(kren::battle::jpegSize(c.bytes.data(), c.bytes.size()).has_value()) << c.what;
    }
}

} // namespace
