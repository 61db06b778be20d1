/*
 * Splits a stored seat picture record into focus point and JPEG, and decodes the JPEG only after a
 * walk over its markers has found acceptable dimensions. A bad picture still gives a record, with
 * an empty picture and the focus at 0, 0; only a record too short to hold a picture gives none.
 */
#include "kren/battle/PictureRecord.h"

#include "kren/render/ImageBridge.h"
#include "kren/server/BigEndian.h"

#include <algorithm>

namespace kren::battle {

namespace {

// The focus point's coordinates are signed.
std::int32_t readSigned32(const std::uint8_t* bytes)
{
    std::uint32_t value = 0;
    server::readBE32(bytes, value);
    return static_cast<std::int32_t>(value);
}

bool isFrameHeader(std::uint8_t marker)
{
    // SOF0 to SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

std::optional<glm::ivec2> jpegSize(const std::uint8_t* bytes, std::size_t length)
{
    if (length < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at + 4 <= length) {
        if (bytes[at] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            // One byte only: the next 0xFF may itself be the prefix of the real marker.
            ++at; // fill byte
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return std::nullopt; // end of picture or scan data before any frame header
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        // The length counts its own two bytes but not the marker, so less than 2 is malformed. A
        // length of 16 moves the walk on by 18 bytes.
        const std::size_t segment = (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        if (segment < 2 || at + 2 + segment > length) {
            return std::nullopt;
        }
        if (isFrameHeader(marker)) {
            // Length (2), precision (1), height (2) and width (2) make 7 bytes; the last one read
            // is at + 8.
            if (segment < 7) {
                return std::nullopt;
            }
            const int height = (bytes[at + 5] << 8) | bytes[at + 6];
            const int width = (bytes[at + 7] << 8) | bytes[at + 8];
            return glm::ivec2(width, height);
        }
        at += 2 + segment;
    }
    return std::nullopt;
}

std::optional<PictureRecord> readPictureRecord(const std::vector<std::uint8_t>& record)
{
    if (record.size() <= pictureRecordHead) {
        return std::nullopt;
    }
    PictureRecord out;
    const glm::ivec2 focus(readSigned32(record.data()), readSigned32(record.data() + 4));
    const std::uint8_t* picture = record.data() + pictureRecordHead;
    const std::size_t length = record.size() - pictureRecordHead;
    const std::optional<glm::ivec2> size = jpegSize(picture, length);
    // Checked before decoding, so that a small file declaring a huge picture never makes the
    // decoder allocate it.
    if (size && size->x > 0 && size->y > 0 && size->x <= maxPictureSide && size->y <= maxPictureSide) {
        out.picture = render::decodeColourImage(picture, length);
        // The decoder must agree with the header that passed the bound.
        if (!out.picture.empty() && (out.picture.cols != size->x || out.picture.rows != size->y)) {
            out.picture = cv::Mat();
        }
    }
    if (!out.picture.empty()) {
        // The last valid pixel is size - 1: in a picture 200 wide, a focus x of 500 becomes 199
        // and -5 becomes 0.
        out.focus = glm::ivec2(
            std::clamp(focus.x, 0, out.picture.cols - 1), std::clamp(focus.y, 0, out.picture.rows - 1));
    }
    return out;
}

} // namespace kren::battle
