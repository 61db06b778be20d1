#include "tov/mj/Tile.h"

#include <cstring>

namespace tov::mj {

namespace {

constexpr std::string_view kSuitLetters = "mpsz";
constexpr int kNumbersPerSuit = 9;
constexpr int kTableSize = 4 * kNumbersPerSuit * 2;

constexpr int tableIndex(std::int32_t suit, std::int32_t number, bool red)
{
    return (suit * kNumbersPerSuit + (number - 1)) * 2 + (red ? 1 : 0);
}

} // namespace

// Owns every record. Built once on first use (a function-local static, so the
// initialisation is thread-safe) and read-only afterwards.
class TileTable {
public:
    static const TileTable& instance()
    {
        static const TileTable table;
        return table;
    }

    const Tile* at(std::int32_t suit, std::int32_t number, bool red) const
    {
        return &m_records[tableIndex(suit, number, red)];
    }
    const Tile* hidden() const { return &m_hidden; }

private:
    TileTable()
    {
        for (std::int32_t suit = 0; suit < 4; ++suit) {
            for (std::int32_t number = 1; number <= kNumbersPerSuit; ++number) {
                for (int red = 0; red < 2; ++red) {
                    Tile& t = m_records[tableIndex(suit, number, red != 0)];
                    t.m_suit = suit;
                    t.m_number = number;
                    t.m_flags = red ? Tile::kRedFlag : 0;
                    t.m_kind = suit * kNumbersPerSuit + number - 1;
                    char letter = kSuitLetters[suit];
                    t.m_text[0] = static_cast<char>('0' + number);
                    t.m_text[1] = red ? static_cast<char>(letter - 'a' + 'A') : letter;
                    t.m_text[2] = '\0';
                }
            }
        }
        m_hidden.m_suit = Tile::kHidden;
        m_hidden.m_number = 0;
        m_hidden.m_flags = 0;
        m_hidden.m_kind = Tile::kHiddenKind;
        std::memcpy(m_hidden.m_text, "xx", 3);
    }

    Tile m_records[kTableSize];
    Tile m_hidden;
};

const Tile* Tile::red() const
{
    if (isUnknown()) {
        return nullptr;
    }
    return TileTable::instance().at(m_suit, m_number, true);
}

const Tile* Tile::plain() const
{
    if (isUnknown()) {
        return nullptr;
    }
    return TileTable::instance().at(m_suit, m_number, false);
}

const Tile* Tile::next(int n) const
{
    if (m_suit < kCharacters || m_suit > kBamboo) {
        return nullptr;
    }
    std::int32_t number = m_number + n;
    if (number < 1 || number > kNumbersPerSuit) {
        return nullptr;
    }
    return TileTable::instance().at(m_suit, number, false);
}

const Tile* getTile(std::int32_t suit, std::int32_t number, bool red)
{
    if (suit < Tile::kCharacters || suit > Tile::kHonors || number < 1) {
        return nullptr;
    }
    if (number > (suit == Tile::kHonors ? 7 : kNumbersPerSuit)) {
        return nullptr;
    }
    return TileTable::instance().at(suit, number, red);
}

const Tile* parseTile(std::string_view text)
{
    if (text.size() < 2) {
        return nullptr;
    }
    if (text[0] == 'x' && text[1] == 'x') {
        return unknownTile();
    }
    char letter = text[1];
    bool red = letter >= 'A' && letter <= 'Z';
    if (red) {
        letter = static_cast<char>(letter - 'A' + 'a');
    }
    std::size_t suit = kSuitLetters.find(letter);
    if (suit == std::string_view::npos) {
        return nullptr;
    }
    return getTile(static_cast<std::int32_t>(suit), text[0] - '0', red);
}

const Tile* parseTile(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    // Only the first two characters count; never read past a shorter text.
    std::size_t length = text[0] == '\0' ? 0 : (text[1] == '\0' ? 1 : 2);
    return parseTile(std::string_view(text, length));
}

const Tile* unknownTile()
{
    return TileTable::instance().hidden();
}

} // namespace tov::mj
