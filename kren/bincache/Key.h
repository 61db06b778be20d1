#pragma once

// The 16 bytes that name one blob of the binary cache: four tag bytes, then
// three unsigned 32-bit values, big-endian. The game server announces keys in
// a 37-character text form:
//
//   TTTT_vvvvvvvvvv_vvvvvvvvvv_vvvvvvvvvv
//
// (the tag as characters, each value in decimal right-aligned in 10 columns,
// filled on the left with '_').

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bincache {

struct Key {
    static constexpr std::size_t kBytes = 16;
    static constexpr std::size_t kTextLength = 37;

    std::array<std::uint8_t, kBytes> bytes {};

    Key() = default;
    // A key read by `parse`; all zero when the text is not a key.
    explicit Key(std::string_view text);

    // False, and the key unchanged, when the text is shorter than 37
    // characters or a value does not fit 32 bits.
    bool parse(std::string_view text);
    void assign(
        const std::array<char, 4>& tag, std::uint32_t first, std::uint32_t second, std::uint32_t third);
    std::string toString() const;

    // Value 0, 1 or 2 (first, second, third).
    std::uint32_t value(int index) const;

    friend bool operator==(const Key&, const Key&) = default;
};

// Within columns [from, to) of `text`: the digits from the first '1' to '9'
// up to the next non-digit (or the range's end); "0" when the range holds no
// '1' to '9'. Leading zeros and fill characters are thus skipped.
std::string extractDigits(std::string_view text, std::size_t from, std::size_t to);

} // namespace bincache
