/*
 * Fills a constant table of tile records and turns suits, numbers or short texts into pointers
 * into it. Text goes through parseTile to getTile, which checks the ranges, and on to recordAt,
 * which only does the index arithmetic. The methods of a tile make their own checks before that
 * same last step. Bad input comes back as a null pointer, so callers must test the result before
 * using it.
 */
#include "tov/mj/Tile.h"

namespace tov::mj {

namespace {

constexpr std::string_view kSuitLetters = "mpsz";
constexpr int kNumbersPerSuit = TileTable::kNumbersPerSuit;

} // namespace

constexpr TileTable::TileTable()
{
    // Honours get records for numbers 8 and 9 too, so that every suit spans 18 codes and the code
    // formula needs no special case; getTile refuses those numbers.
    for (std::int32_t suit = 0; suit < 4; ++suit) {
        for (std::int32_t number = 1; number <= kNumbersPerSuit; ++number) {
            for (int red = 0; red < 2; ++red) {
                Tile& t = m_records[code(suit, number, red != 0)];
                t.m_suit = suit;
                t.m_number = number;
                t.m_flags = red ? Tile::kRedFlag : 0;
                t.m_kind = suit * kNumbersPerSuit + number - 1;
                char letter = kSuitLetters[static_cast<std::size_t>(suit)];
                t.m_text[0] = static_cast<char>('0' + number);
                t.m_text[1] = red ? static_cast<char>(letter - 'a' + 'A') : letter;
                t.m_text[2] = '\0';
            }
        }
    }
    Tile& hidden = m_records[kHiddenCode];
    hidden.m_suit = Tile::kHidden;
    hidden.m_number = 0;
    hidden.m_flags = 0;
    hidden.m_kind = Tile::kHiddenKind;
    hidden.m_text[0] = 'x';
    hidden.m_text[1] = 'x';
    hidden.m_text[2] = '\0';
}

// Constant-initialised: no start-up order to respect, no lock on first use.
constinit const TileTable TileTable::s_table;

namespace {

// Checks nothing: the arguments must name a record in the table.
const Tile* recordAt(std::int32_t suit, std::int32_t number, bool red)
{
    return TileTable::records() + TileTable::code(suit, number, red);
}

} // namespace

const Tile* Tile::red() const
{
    // The hidden tile has suit 5 and number 0, which would give code 89, past the 73 records.
    if (isUnknown()) {
        return nullptr;
    }
    return recordAt(m_suit, m_number, true);
}

const Tile* Tile::plain() const
{
    if (isUnknown()) {
        return nullptr;
    }
    return recordAt(m_suit, m_number, false);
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
    // A red tile steps to plain ones too, so next(0) on a red five gives the plain five.
    return recordAt(m_suit, number, false);
}

const Tile* getTile(std::int32_t suit, std::int32_t number, bool red)
{
    if (suit < Tile::kCharacters || suit > Tile::kHonors || number < 1) {
        return nullptr;
    }
    if (number > (suit == Tile::kHonors ? 7 : kNumbersPerSuit)) {
        return nullptr;
    }
    return recordAt(suit, number, red);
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
    // A first character that is no digit gives a number outside 1-9, which getTile turns down.
    // "5M" becomes suit 0, number 5, red: code 9.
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
    return TileTable::records() + TileTable::kHiddenCode;
}

} // namespace tov::mj
