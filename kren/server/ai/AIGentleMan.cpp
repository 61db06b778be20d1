// The gentleman's record of the table and the readings made from it.

#include "kren/server/ai/AIGentleMan.h"

#include "tov/mj/Game.h"
#include "tov/mj/Mentsu.h"
#include "tov/mj/SeatCode.h"

#include <string_view>

namespace kren::server::ai {

using tov::Command;
using tov::mj::Tile;
using tov::mj::Tiles;

namespace {

// Returns -1 for a missing or unknown tile, so callers must test the range before using the result
// as an array index.
int kindIndex(const Tile* tile)
{
    if (tile == nullptr || tile->isUnknown()) {
        return -1;
    }
    return tile->kind();
}

// Gives 5p, suit 1, the index 1 * 9 + 5 - 1 = 13, and the last honour, 7z, 3 * 9 + 7 - 1 = 33.
// Nothing is range-checked here.
int kindIndex(int suit, int number)
{
    return suit * 9 + number - 1;
}

} // namespace

// The list runs m, s, p, z while the indices run m, p, s, z, so a position in this list is not a
// kind index.
const Tiles& allKinds()
{
    static const Tiles kinds("1m2m3m4m5m6m7m8m9m1s2s3s4s5s6s7s8s9s1p2p3p4p5p6p7p8p9p1z2z3z4z5z6z7z");
    return kinds;
}

const Tiles& honourKinds()
{
    static const Tiles kinds("1z2z3z4z5z6z7z");
    return kinds;
}

AIGentleMan::AIGentleMan(std::shared_ptr<tov::mj::Player> player)
    : AIBot(std::move(player))
{
}

AIGentleMan::~AIGentleMan() = default;

// Folds every code outside seats 0 to 3 into -1, so one sign test is enough before the per-seat
// arrays are indexed.
int AIGentleMan::seatOf(const Command& command)
{
    const int seat = tov::mj::seatFromCode(command.getArg(0));
    return seat >= 0 && seat < kSeats ? seat : -1;
}

int AIGentleMan::ownSeat() const
{
    return m_player->seatIndex();
}

// Caps the count at the size of the per-seat arrays and gives 0 without a game, so loops over the
// result stay inside the record.
int AIGentleMan::tableSeats() const
{
    const std::shared_ptr<tov::mj::Game> game = m_player->game();
    const int count = game != nullptr ? game->seatCount() : 0;
    return count < kSeats ? count : kSeats;
}

int AIGentleMan::held(const Tile* tile) const
{
    return m_player->concealedTiles().count(tile);
}

int AIGentleMan::seen(const Tile* tile) const
{
    const int kind = kindIndex(tile);
    return kind >= 0 && kind < kKinds ? m_seen[static_cast<std::size_t>(kind)] : 0;
}

int AIGentleMan::afterRiichi(const Tile* tile) const
{
    const int kind = kindIndex(tile);
    return kind >= 0 && kind < kKinds ? m_afterRiichi[static_cast<std::size_t>(kind)] : 0;
}

int AIGentleMan::discardsOf(int seat, const Tile* tile) const
{
    const int kind = kindIndex(tile);
    if (seat < 0 || seat >= kSeats || kind < 0 || kind >= kKinds) {
        return 0;
    }
    return m_discardsBySeat[static_cast<std::size_t>(seat)][static_cast<std::size_t>(kind)];
}

// ---- the record ----

void AIGentleMan::resetDeal()
{
    // Clears what belongs to one deal. The points and the strategy are left alone, so they carry
    // over from deal to deal.
    m_seen.fill(0);
    m_afterRiichi.fill(0);
    m_dangerKinds.fill(false);
    for (int seat = 0; seat < kSeats; ++seat) {
        m_discardsBySeat[static_cast<std::size_t>(seat)].fill(0);
        m_discardOrder[static_cast<std::size_t>(seat)].clear();
    }
    m_turnCount = 0;
    m_riichiCount = 0;
    m_defensive = false;
    m_riichiSinceDiscard = false;
}

void AIGentleMan::countSeen(const Tiles& tiles)
{
    for (const Tile* tile : tiles) {
        const int kind = kindIndex(tile);
        if (kind >= 0 && kind < kKinds) {
            ++m_seen[static_cast<std::size_t>(kind)];
        }
    }
}

void AIGentleMan::onKyokuStart(const Command& /*command*/)
{
    resetDeal();
}

void AIGentleMan::onTileShown(const Command& command)
{
    // Argument 1 is the indicator, the tile that lies face up.
    Tiles shown;
    if (const Tile* tile = tov::mj::parseTile(command.getArg(1))) {
        shown.add(tile);
    }
    countSeen(shown);
}

void AIGentleMan::onHaipai(const Command& command)
{
    // The sign test matters because seatOf gives -1 for an unusable code, which would otherwise
    // match an own seat of -1.
    if (seatOf(command) >= 0 && seatOf(command) == ownSeat()) {
        countSeen(Tiles(command.getArg(1)));
    }
}

void AIGentleMan::onTsumo(const Command& command)
{
    // Own tiles are counted as they are drawn; onSutehai relies on this and does not count them
    // again.
    if (seatOf(command) >= 0 && seatOf(command) == ownSeat()) {
        countSeen(Tiles(command.getArg(2)));
    }
}

void AIGentleMan::onSutehai(const Command& command)
{
    const int seat = seatOf(command);
    const int kind = kindIndex(tov::mj::parseTile(command.getArg(1)));
    if (seat < 0 || kind < 0 || kind >= kKinds) {
        return;
    }
    const auto k = static_cast<std::size_t>(kind);
    // An own discard was already counted when it was dealt or drawn; counting it again would make
    // a kind look exhausted too early.
    if (seat != ownSeat()) {
        ++m_seen[k];
    }
    // Own discards count here too, since this record covers every tile let go while at least one
    // riichi stands.
    if (m_riichiCount > 0) {
        ++m_afterRiichi[k];
    }
    ++m_discardsBySeat[static_cast<std::size_t>(seat)][k];
    m_discardOrder[static_cast<std::size_t>(seat)].push_back(kind);
}

void AIGentleMan::onRichi(const Command& /*command*/)
{
    ++m_riichiCount;
    m_riichiSinceDiscard = true;
}

void AIGentleMan::onOpen(const Command& command)
{
    const int seat = seatOf(command);
    const std::string& text = command.getArg(1);
    std::string_view rest(text);
    Tiles shown;
    // Skips text until an opening bracket, reads the tiles after it, then continues behind the
    // group, so several melds in one argument are all collected. Each pass removes at least one
    // character, which ends the loop.
    while (!rest.empty()) {
        const char c = rest.front();
        rest.remove_prefix(1);
        if (c != '(' && c != '<' && c != '[') {
            continue;
        }
        const std::size_t read = shown.parseAppend(rest);
        rest.remove_prefix(read);
        if (!rest.empty()) {
            rest.remove_prefix(1); // the character that ended the group
        }
    }
    // Own melds are left out because their tiles were counted when dealt, drawn or discarded by
    // another seat.
    if (seat >= 0 && seat != ownSeat()) {
        countSeen(shown);
    }
}

void AIGentleMan::onPoint(const Command& command)
{
    const int seat = seatOf(command);
    std::string_view amount(command.getArg(1));
    // An amount with a plus or minus sign is a change, not a standing total, and must not
    // overwrite the tracked points.
    if (seat < 0 || amount.empty() || amount.front() == '+' || amount.front() == '-') {
        return;
    }
    // Standing points come as "=25000"; a bare number is read the same way.
    if (amount.front() == '=') {
        amount.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < amount.size() && amount[digits] >= '0' && amount[digits] <= '9') {
        ++digits;
    }
    m_points[static_cast<std::size_t>(seat)] = tov::Bignum(amount.substr(0, digits));
}

// ---- readings ----

bool AIGentleMan::isDora(const Tile* tile) const
{
    const std::shared_ptr<tov::mj::Game> game = m_player->game();
    return game != nullptr && game->dora().contains(tile);
}

// Adds dora and red tiles separately, so a red tile that is also dora once counts 2. Without a
// game only the red tiles count.
int AIGentleMan::doraInMelds() const
{
    const std::shared_ptr<tov::mj::Game> game = m_player->game();
    int total = 0;
    for (int i = 0; i < m_player->meldCount(); ++i) {
        const std::shared_ptr<tov::mj::Mentsu> meld = m_player->meld(i);
        if (meld == nullptr) {
            continue;
        }
        for (const Tile* tile : meld->tiles()) {
            total += game != nullptr ? game->dora().count(tile) : 0;
            total += tile->isRed() ? 1 : 0;
        }
    }
    return total;
}

// Judges a number tile by the two-sided waits that could take it: once all four copies of a needed
// neighbour are seen, that wait cannot exist. Honours form no runs, so they get false here.
bool AIGentleMan::isWallSafe(const Tile* tile) const
{
    if (tile == nullptr || tile->isHonor() || tile->isUnknown()) {
        return false;
    }
    const int n = tile->number();
    auto exhausted = [&](int number) {
        if (number < 1 || number > 9) {
            return false;
        }
        return m_seen[static_cast<std::size_t>(kindIndex(tile->suit(), number))] > 3;
    };
    switch (n) {
    case 1:
        return exhausted(2) || exhausted(3);
    case 2:
    case 3:
        // A two-sided wait on 2 is 3-4 and on 3 is 4-5, so the next higher number blocks it; 7 and
        // 8 mirror this downward.
        return exhausted(n + 1);
    case 7:
    case 8:
        return exhausted(n - 1);
    case 9:
        return exhausted(8) || exhausted(7);
    default:
        // Middle tiles can be waited on from both sides, and both must be blocked. For 5, one of 3
        // and 4 and one of 6 and 7 must be exhausted.
        return (exhausted(n - 1) || exhausted(n - 2)) && (exhausted(n + 1) || exhausted(n + 2));
    }
}

// Uses the tiles let go after a riichi: a 3-4 wait wins on 2 and 5, so a passed 2 speaks against
// that wait on 5.
bool AIGentleMan::isSujiSafe(const Tile* tile) const
{
    if (tile == nullptr || tile->isHonor() || tile->isUnknown()) {
        return false;
    }
    const int n = tile->number();
    auto counted = [&](int number) {
        return m_afterRiichi[static_cast<std::size_t>(kindIndex(tile->suit(), number))] > 0;
    };
    if (n <= 3) {
        return counted(n + 3);
    }
    if (n <= 6) {
        // A 4, 5 or 6 has a two-sided wait on each side, so 5 needs both 2 and 8; one alone leaves
        // the other wait open.
        return counted(n - 3) && counted(n + 3);
    }
    return counted(n - 3);
}

bool AIGentleMan::hasDangerPattern(const Tile* tile) const
{
    if (tile == nullptr || tile->isHonor() || tile->isUnknown()) {
        return false;
    }
    // Indexed directly by tile number, with an empty entry for 0. For a 5, a discard of 1, 4, 6 or
    // 9 in the same suit by any other seat is a match.
    static const std::vector<int> kPatterns[10] = {
        {},
        { 5 },
        { 1, 6 },
        { 2, 7 },
        { 3, 5, 8 },
        { 1, 4, 6, 9 },
        { 2, 5, 7 },
        { 3, 8 },
        { 4, 9 },
        { 5 },
    };
    const int seats = tableSeats();
    for (int seat = 0; seat < seats; ++seat) {
        if (seat == ownSeat()) {
            continue;
        }
        for (int number : kPatterns[tile->number()]) {
            const int kind = kindIndex(tile->suit(), number);
            if (m_discardsBySeat[static_cast<std::size_t>(seat)][static_cast<std::size_t>(kind)] > 0) {
                return true;
            }
        }
    }
    return false;
}

bool AIGentleMan::isSafeByDiscards(const Tile* tile) const
{
    if (m_strategy != kShapeStrategy || tile == nullptr || tile->isUnknown()) {
        return false;
    }
    const std::shared_ptr<tov::mj::Game> game = m_player->game();
    // The kind discarded last passes without looking at the counts.
    if (game != nullptr && game->lastDiscard() != nullptr && tile->sameKind(game->lastDiscard()->tile)) {
        return true;
    }
    const int seats = tableSeats();
    int discarders = 0;
    for (int seat = 0; seat < seats; ++seat) {
        if (seat != ownSeat() && discardsOf(seat, tile) > 0) {
            ++discarders;
        }
    }
    const int seatCount = game != nullptr ? game->seatCount() : 0;
    if (discarders >= seatCount - 1) {
        return true;
    }
    // With three or more copies seen at most one is left, too few for another player to hold a
    // pair of this kind.
    if (seen(tile) <= 2) {
        return false;
    }
    if (tile->isTerminalOrHonor()) {
        static const Tiles kOrder("1m9m1p9p1s9s1z2z3z4z5z6z7z");
        for (const Tile* other : kOrder) {
            // Thirteen orphans needs every terminal and honour kind, so another such kind with all
            // four copies seen rules that hand out. An honour then passes, while a terminal must
            // still be safe by the wall.
            if (!other->sameKind(tile) && seen(other) > 3) {
                return tile->isHonor() ? true : isWallSafe(tile);
            }
        }
        return false;
    }
    return isWallSafe(tile);
}

bool AIGentleMan::discardedAfterRiichi(const Tile* tile) const
{
    return afterRiichi(tile) > 0;
}

// Reads the flags as updateDangerKinds last left them, and only under the shape strategy.
bool AIGentleMan::inDangerKinds(const Tile* tile) const
{
    const int kind = kindIndex(tile);
    return m_strategy == kShapeStrategy && kind >= 0 && kind < kKinds
        && m_dangerKinds[static_cast<std::size_t>(kind)];
}

// The order decides: dora, red tiles and discard patterns make a tile dangerous even when a safety
// reading would clear it. A tile that no reading settles counts as dangerous.
bool AIGentleMan::isDangerous(const Tile* tile) const
{
    if (tile == nullptr) {
        return false;
    }
    if (isDora(tile) || tile->isRed() || hasDangerPattern(tile)) {
        return true;
    }
    if (discardedAfterRiichi(tile) || isSafeByDiscards(tile) || isWallSafe(tile) || isSujiSafe(tile)) {
        return false;
    }
    // An honour with two copies seen leaves at most two unseen, and is let through; other tiles
    // reaching this line are dangerous.
    return !(tile->isHonor() && seen(tile) >= 2);
}

// Last means every other seat is strictly ahead: at a table of four, three seats must have more
// points, so a tie for the lowest place is not last. While defensive the answer is false.
bool AIGentleMan::isLast() const
{
    if (m_defensive) {
        return false;
    }
    const int own = ownSeat();
    if (own < 0 || own >= kSeats) {
        return false;
    }
    const int seats = tableSeats();
    int ahead = 0;
    for (int seat = 0; seat < seats; ++seat) {
        if (m_points[static_cast<std::size_t>(seat)] > m_points[static_cast<std::size_t>(own)]) {
            ++ahead;
        }
    }
    const std::shared_ptr<tov::mj::Game> game = m_player->game();
    return game != nullptr && ahead >= game->seatCount() - 1;
}

// Compares the player's own points with the tracked points of the other seats; a tie for first
// place is not top.
bool AIGentleMan::isTop() const
{
    const tov::Bignum& own = m_player->points();
    const int seats = tableSeats();
    for (int seat = 0; seat < seats; ++seat) {
        if (seat != ownSeat() && m_points[static_cast<std::size_t>(seat)] >= own) {
            return false;
        }
    }
    return true;
}

bool AIGentleMan::turnPlayerInRiichi() const
{
    const std::shared_ptr<tov::mj::Game> game = m_player->game();
    if (game == nullptr) {
        return false;
    }
    for (int seat = 0; seat < game->seatCount(); ++seat) {
        const std::shared_ptr<tov::mj::Player> other = game->player(seat);
        // Matches the turn against each player's own seat index rather than the loop position.
        if (other != nullptr && game->turn() == other->seatIndex()) {
            return other->isRiichi();
        }
    }
    return false;
}

// Builds a grid of suspect kinds for each opponent and joins the grids, so one suspicious seat is
// enough to mark a kind. Honours are not marked by either test.
void AIGentleMan::updateDangerKinds()
{
    KindFlags marked {};
    const int seats = tableSeats();
    for (int seat = 0; seat < seats; ++seat) {
        if (seat == ownSeat()) {
            continue;
        }
        KindFlags grid {};
        std::array<int, 10> byNumber {};
        std::array<int, 3> bySuit {};
        for (int kind : m_discardOrder[static_cast<std::size_t>(seat)]) {
            const int suit = kind / 9;
            if (suit < 3) {
                ++byNumber[static_cast<std::size_t>(kind % 9 + 1)];
                ++bySuit[static_cast<std::size_t>(suit)];
            }
        }
        // One suit hardly discarded while the other two are: a flush may be on.
        int thin = -1;
        int thinCount = 0;
        int thick = 0;
        for (int suit = 0; suit < 3; ++suit) {
            if (bySuit[static_cast<std::size_t>(suit)] <= 2) {
                thin = suit;
                ++thinCount;
            } else {
                ++thick;
            }
        }
        // Needs exactly one suit with at most two discards and two suits with three or more.
        // Discards of 1, 5 and 4 in m, p and s mark all nine kinds of m.
        if (thinCount == 1 && thick == 2) {
            for (int number = 1; number <= 9; ++number) {
                grid[static_cast<std::size_t>(kindIndex(thin, number))] = true;
            }
        }
        // Three numbers hardly discarded in any suit: the waits may be there.
        for (int c = 1; c <= 6; ++c) {
            const std::size_t i = static_cast<std::size_t>(c);
            // Totals are taken over all three suits. If numbers 1 to 3 have three discards and 2
            // to 4 have two, then 2, 3 and 4 are marked in each suit.
            if (byNumber[i] + byNumber[i + 1] + byNumber[i + 2] <= 2) {
                for (int suit = 0; suit < 3; ++suit) {
                    for (int number = c; number < c + 3; ++number) {
                        grid[static_cast<std::size_t>(kindIndex(suit, number))] = true;
                    }
                }
                // Only the first thin run of numbers is marked, so low numbers take precedence.
                break;
            }
        }
        // Runs after both tests to take back kinds this seat discarded itself, since a player
        // cannot win by ron on a kind among their own discards. Another seat's grid may still mark
        // them.
        for (int kind : m_discardOrder[static_cast<std::size_t>(seat)]) {
            grid[static_cast<std::size_t>(kind)] = false;
        }
        for (std::size_t k = 0; k < marked.size(); ++k) {
            marked[k] = marked[k] || grid[k];
        }
    }
    for (const Tile* kind : allKinds()) {
        m_dangerKinds[static_cast<std::size_t>(kind->kind())]
            = marked[static_cast<std::size_t>(kind->kind())];
    }
}

// Accepts dragons and the player's round and seat winds, the honours whose triplet alone gives a
// yaku.
bool AIGentleMan::isValueHonour(const Tile* tile) const
{
    if (tile == nullptr || !tile->isHonor()) {
        return false;
    }
    return tile->isDragon() || tile->sameKind(m_player->roundWind()) || tile->sameKind(m_player->seatWind());
}

} // namespace kren::server::ai
