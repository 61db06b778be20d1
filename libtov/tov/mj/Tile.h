#pragma once

// One immutable record per tile face, owned by a fixed table that is built
// at compile time and never changes. Tiles are always handled as
// `const Tile*`; the absence of a tile is a null pointer, and two pointers
// name the same tile exactly when they point at the same record. The hidden
// tile ("xx") stands for a face the client does not know.

#include <cstdint>
#include <string>
#include <string_view>

namespace tov::mj {

class Tile {
public:
    // Suit numbers; the letter of suit s is "mpsz"[s].
    static constexpr std::int32_t kCharacters = 0;
    static constexpr std::int32_t kCircles = 1;
    static constexpr std::int32_t kBamboo = 2;
    static constexpr std::int32_t kHonors = 3;
    static constexpr std::int32_t kHidden = 5;

    static constexpr std::uint32_t kRedFlag = 1;

    // Kind numbers (suit and number, red or not) index small per-kind arrays:
    // suit * 9 + number - 1 for the table records, kHiddenKind for "xx".
    static constexpr int kHiddenKind = 36;
    static constexpr int kKindCount = 37;
    // The kinds of real faces come first: 0 to 33 (honours take numbers 1-7).
    static constexpr int kFaceKinds = 34;

    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    std::int32_t suit() const { return m_suit; }
    std::int32_t number() const { return m_number; }
    std::uint32_t flags() const { return m_flags; }
    // Dense index of the tile's kind, 0 to kKindCount - 1.
    int kind() const { return m_kind; }

    // The red / plain record of the same suit and number; none for the hidden tile.
    const Tile* red() const;
    const Tile* plain() const;

    // exact: the same record; otherwise `other` is present and of the same kind.
    bool equals(const Tile* other, bool exact) const { return exact ? other == this : sameKind(other); }
    // Same suit and number; the kind index encodes exactly that.
    bool sameKind(const Tile* other) const { return other != nullptr && other->m_kind == m_kind; }
    bool isSame(const Tile* other) const { return other == this; }

    bool isRed() const { return (m_flags & kRedFlag) != 0; }
    bool isHonor() const { return m_suit == kHonors; }
    bool isDragon() const { return m_suit == kHonors && m_number > 4; }
    bool isTerminalOrHonor() const { return m_suit == kHonors || m_number == 1 || m_number == 9; }
    bool isGreen() const
    {
        if (m_suit == kBamboo) {
            return m_number == 2 || m_number == 3 || m_number == 4 || m_number == 6 || m_number == 8;
        }
        return m_suit == kHonors && m_number == 6;
    }
    bool isUnknown() const { return m_suit == kHidden; }

    // The plain record n numbers away in the same number suit, or none when
    // that leaves 1-9; honours and the hidden tile give none.
    const Tile* next(int n) const;

    // Two characters: digit and suit letter, the letter upper-case for a red tile.
    std::string_view text() const { return std::string_view(m_text, 2); }
    const char* c_str() const { return m_text; }

private:
    friend class TileTable;
    constexpr Tile() = default;

    std::int32_t m_suit = 0;
    std::int32_t m_number = 0;
    std::uint32_t m_flags = 0;
    int m_kind = 0;
    char m_text[3] = {};
};

// Owns every record, in tile order with the hidden tile last, so that a
// record's position is a one-byte code that sorts as the records do. Built
// at compile time and never changed.
class TileTable {
public:
    static constexpr int kNumbersPerSuit = 9;
    static constexpr int kRecordCount = 4 * kNumbersPerSuit * 2 + 1;
    static constexpr int kHiddenCode = kRecordCount - 1;

    static const Tile* records() { return s_table.m_records; }
    static constexpr int code(std::int32_t suit, std::int32_t number, bool red)
    {
        return (suit * kNumbersPerSuit + (number - 1)) * 2 + (red ? 1 : 0);
    }

private:
    constexpr TileTable();

    Tile m_records[kRecordCount];
    static const TileTable s_table;
};

// Lists keep a record as its table code; none is kNoTileCode, which sorts
// after every record as a missing tile does.
inline constexpr std::uint8_t kNoTileCode = 0xff;

inline std::uint8_t tileCode(const Tile* tile)
{
    return tile == nullptr ? kNoTileCode : static_cast<std::uint8_t>(tile - TileTable::records());
}

inline const Tile* tileOfCode(std::uint8_t code)
{
    return code == kNoTileCode ? nullptr : TileTable::records() + code;
}

// The plain or red record of a kind: a record's code is its kind times two,
// plus one for red. The hidden kind has its plain record only.
inline const Tile* kindRecord(int kind, bool red = false)
{
    return TileTable::records() + kind * 2 + (red ? 1 : 0);
}

// What hot loops read of a kind without touching a record: the same
// answers as the records' own tests, from the kind number alone.
struct KindFacts {
    std::int32_t suit = 0;
    std::int32_t number = 0;
    bool honour = false;
    bool terminalOrHonour = false;
    bool green = false;
};

constexpr KindFacts kindFacts(int kind)
{
    KindFacts facts;
    if (kind == Tile::kHiddenKind) {
        facts.suit = Tile::kHidden;
        return facts;
    }
    facts.suit = kind / 9;
    facts.number = kind % 9 + 1;
    facts.honour = facts.suit == Tile::kHonors;
    facts.terminalOrHonour = facts.honour || facts.number == 1 || facts.number == 9;
    const int n = facts.number;
    facts.green = facts.suit == Tile::kBamboo ? (n == 2 || n == 3 || n == 4 || n == 6 || n == 8)
                                              : facts.honour && n == 6;
    return facts;
}

// Tile order used by every sort: suit, then number, then plain before red.
// Equal records are not ordered; the hidden tile sorts after every honour and
// a missing tile after everything.
inline bool tileLess(const Tile* a, const Tile* b)
{
    if (a == nullptr || b == nullptr) {
        return a != nullptr && b == nullptr;
    }
    if (a->suit() != b->suit()) {
        return a->suit() < b->suit();
    }
    if (a->number() != b->number()) {
        return a->number() < b->number();
    }
    return !a->isRed() && b->isRed();
}

struct TileOrder {
    bool operator()(const Tile* a, const Tile* b) const { return tileLess(a, b); }
};

// The record of (suit, number, red): suits 0-2 take numbers 1-9, suit 3
// takes 1-7; anything else gives none.
const Tile* getTile(std::int32_t suit, std::int32_t number, bool red);

// Reads the first two characters of a tile text ("5m", "5M" red, "xx" hidden);
// none when they are not a tile.
const Tile* parseTile(std::string_view text);
const Tile* parseTile(const char* text);
inline const Tile* parseTile(const std::string& text)
{
    return parseTile(std::string_view(text));
}

const Tile* unknownTile();

} // namespace tov::mj
