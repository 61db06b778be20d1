#pragma once

// The value of one reading of a complete hand: the groups it was read as,
// the yaku credited by row, han, fu, dora, points and the limit name. A plain
// value: the seat keeps its last one, the parser keeps the best and builds
// candidates.
//
// Points follow the table's own rule: the base value fu x 2^(han + 4) (han
// counting dora), capped at 8000 with the limit names above it, with no
// dealer multiple and no rounding, the same for every seat. Yakuman count
// 32000 each and stack.

#include "tov/bignum.h"
#include "tov/mj/Mentsu.h"
#include "tov/mj/Tile.h"
#include "tov/mj/Yaku.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tov::mj {

class Game;
class Player;

// What evaluating a reading reads of the seat and its game. Nothing of it
// changes while one hand is parsed, so a parser reads it once for all its
// readings instead of once per reading.
struct AgariSeat {
    AgariSeat() = default;
    explicit AgariSeat(const Player& seat) { read(seat); }
    void read(const Player& seat);
    // Lets go of the game, so that a kept object does not keep it alive.
    void release();

    // Value-tile entries of the kind: the dragons, then the round and seat
    // winds when set (a seat whose wind is the round's holds it twice).
    int valueEntriesOf(const Tile* tile) const { return tile == nullptr ? 0 : valueEntries[tile->kind()]; }

    const Player* seat = nullptr;
    std::shared_ptr<Game> game;
    std::uint32_t marks = 0;
    bool dealer = false;
    bool wallEmpty = false;
    bool hasRules = false;
    std::uint64_t disabledYaku = 0;
    // `valueEntriesOf` by kind.
    std::array<std::uint8_t, Tile::kKindCount> valueEntries {};
    // The dora and red tiles of every reading evaluated, when a parser that
    // only evaluates readings of the same tiles (the hand and the table
    // groups) has counted them once; -1 (what `read` sets) counts them in
    // each reading's groups.
    int sharedDora = -1;
};

struct AgariResult {
    static constexpr std::uint32_t kYakumanFlag = 1;

    // Empties everything but the disabled set.
    void clear();
    bool hasYaku() const { return han > 0; }
    bool isYakuman() const { return (flags & kYakumanFlag) != 0; }
    // A group was taken from another seat's discard.
    bool isOpen() const;
    std::int32_t hanOf(Yaku yaku) const { return hanTable[static_cast<std::size_t>(yaku)]; }

    // Credits one row of the yaku table; a row outside 0-40 throws
    // std::out_of_range. The first yakuman drops every ordinary yaku, and
    // ordinary rows are ignored after it.
    void addYaku(int row);
    void addYaku(Yaku yaku) { addYaku(static_cast<int>(yaku)); }
    // Fills the yaku, dora, fu, points and name of these groups for the seat
    // (its marks, winds and game). No groups means thirteen orphans.
    void evaluate(const Player& seat);
    void evaluate(const AgariSeat& seat);
    // All `evaluate` fills but the points and the limit name, which
    // `isWorseThan` does not read: what a parser needs to order readings.
    // `applyPoints` on the kept one completes it. `open` is `isOpen`, which
    // the caller knows (every reading of one hand has the same called groups).
    void evaluateForOrder(const AgariSeat& seat, bool open);
    // Copies every field but the groups, the points and the limit name (the
    // parser moves the best reading's groups over once, and gives it points
    // at the end).
    void assignScore(const AgariResult& other);
    // The ordering that keeps the best reading: yakuman count, then han with
    // dora, then raw fu; ties are not worse.
    bool isWorseThan(const AgariResult& other) const;
    // Fu, points and limit name from the credited yaku and dora.
    void applyLimit(const Player& seat);
    void applyLimit(const AgariSeat& seat);
    // The points and limit name of the han, dora and fu already set: what
    // `applyLimit` adds to a result that `evaluateForOrder` filled.
    void applyPoints();

    std::uint32_t flags = 0;
    // Bit i stops row i; copied from the game's rules at each evaluation.
    std::uint64_t disabledYaku = 0;
    // The seat's table groups, then the pair, then the concealed groups.
    std::vector<Mentsu> groups;
    // The tile taken by ron; none for a self-drawn win.
    const Tile* winningTile = nullptr;
    std::array<std::int32_t, kYakuCount> hanTable {};
    // Sum of the han table; for a yakuman, the number of yakuman.
    std::int32_t han = 0;
    // Rounded up to a multiple of 10, or 25 for seven pairs.
    std::int32_t fu = 0;
    std::int32_t rawFu = 0;
    std::int32_t dora = 0;
    Bignum points;
    std::string limitName;

private:
    // Han table, han, fu, dora and points back to zero; the flags stay.
    void clearScore();
    // The same but the points.
    void clearCounts();
    // `open`: `isOpen`, which the caller has read; `groupFu`: what the
    // groups add (their own fu, and the value-tile pairs'). A yakuman has none.
    void computeFu(bool open, int groupFu);
    // The yaku and dora of `evaluate`; gives what the groups add to the fu.
    int creditYaku(const AgariSeat& seat, bool open);
    // `addYaku` for a result whose openness the caller has read.
    void credit(int row, bool open);
};

} // namespace tov::mj
