#include "tov/mj/AgariParser.h"

#include "tov/mj/ClearArray.h"
#include "tov/mj/Game.h"
#include "tov/mj/Player.h"
#include "tov/mj/Shanten.h"
#include "tov/mj/SuitShapes.h"

#include <algorithm>
#include <array>
#include <bit>

namespace tov::mj {

namespace {

constexpr std::size_t kCompleteHand = 14;
constexpr std::size_t kOrphanKinds = 13;
constexpr std::size_t kPairsInSevenPairs = 7;
constexpr std::size_t kTableKinds = Tile::kFaceKinds;

// A hand's tiles per suit, counted in one word: 8 bits per suit (a parsed
// hand holds at most Shanten::kMaxTiles tiles), kind k / 9 being the suit
// and the hidden kind taking a field of its own.
constexpr std::size_t kSuitFieldBits = 8;
static_assert(Shanten::kMaxTiles < 256);
constexpr std::array<std::uint64_t, Tile::kKindCount> kSuitTileSteps = [] {
    std::array<std::uint64_t, Tile::kKindCount> steps {};
    for (std::size_t k = 0; k < steps.size(); ++k) {
        steps[k] = std::uint64_t { 1 } << (kSuitFieldBits * (k / SuitShapes::kNumbers));
    }
    return steps;
}();

// Bit k set where kind k is a terminal or honour.
constexpr std::uint64_t kOrphanKindSet = [] {
    std::uint64_t set = 0;
    for (int kind = 0; kind < Tile::kKindCount; ++kind) {
        set |= kindFacts(kind).terminalOrHonour ? std::uint64_t { 1 } << kind : 0;
    }
    return set;
}();

// A number suit's counts split into groups when, reading its numbers from
// the lowest, each count covers the sequences begun one and two numbers
// below and what it has left over (mod 3) begins new ones, none at 8 or 9.
// Three equal sequences hold the tiles of three triplets, so when any split
// exists one with at most two sequences from each number does, and then the
// lowest number left fixes how many start there. The state is how many
// sequences run into the next number and the one after (3 x 3), plus one
// for a count too small; a step reads three numbers at once.
constexpr int kRunStates = 9;
constexpr std::uint8_t kBroken = kRunStates;
constexpr int kThreeCounts = 125; // base 5, counts 0-4
constexpr std::size_t kSuitStepCount = (kRunStates + 1) * kThreeCounts;

constexpr std::array<std::uint8_t, kSuitStepCount> kSuitSteps = [] {
    std::array<std::uint8_t, kSuitStepCount> steps {};
    for (int state = 0; state <= kRunStates; ++state) {
        for (int key = 0; key < kThreeCounts; ++key) {
            int twoBelow = state / 3;
            int oneBelow = state % 3;
            bool broken = state == kBroken;
            for (int count : { key / 25, key / 5 % 5, key % 5 }) {
                const int left = count - twoBelow - oneBelow;
                broken = broken || left < 0;
                twoBelow = oneBelow;
                oneBelow = broken ? 0 : left % 3;
            }
            steps[static_cast<std::size_t>(state * kThreeCounts + key)]
                = broken ? kBroken : static_cast<std::uint8_t>(twoBelow * 3 + oneBelow);
        }
    }
    return steps;
}();

inline bool splitsIntoGroups(const std::uint8_t* counts)
{
    // Sequences still running past the ninth number never close.
    std::size_t state = 0;
    for (int n = 0; n < SuitShapes::kNumbers; n += 3) {
        const int key = counts[n] * 25 + counts[n + 1] * 5 + counts[n + 2];
        state = kSuitSteps[state * kThreeCounts + static_cast<std::size_t>(key)];
    }
    return state == 0;
}

// Whether the group holds a tile of the kind. A classified group's kind
// and first tile tell its other tiles (which are never missing).
bool holdsKind(const Mentsu& group, int kind)
{
    const Tiles& tiles = group.tiles();
    switch (group.kind()) {
    case Mentsu::Kind::Pair:
    case Mentsu::Kind::Triplet:
    case Mentsu::Kind::Quad:
        return tiles[0]->kind() == kind;
    case Mentsu::Kind::Sequence:
        return kind - tiles[0]->kind() >= 0 && kind - tiles[0]->kind() <= 2;
    case Mentsu::Kind::None:
        break;
    }
    return std::any_of(
        tiles.begin(), tiles.end(), [kind](const Tile* t) { return t != nullptr && t->kind() == kind; });
}

} // namespace

bool AgariParser::numbersInGroups(const std::uint8_t* counts)
{
    return splitsIntoGroups(counts);
}

AgariParser::AgariParser(const Player& seat)
    : m_seat(&seat)
{
}

const AgariResult& AgariParser::parse(const Tile* tile)
{
    // The hand is the concealed tiles, plus the tile for a ron check.
    const Tiles& concealed = m_seat->concealedTiles();
    if (tile != nullptr) {
        m_ron = kRonFlag;
        m_winningTile = tile;
    } else {
        m_ron = 0;
        m_winningTile = m_seat->drawnTile();
    }
    const std::size_t handSize = concealed.size() + (tile != nullptr ? 1 : 0);
    // Each parse starts from an empty result, the rules' disabled set included.
    m_best.clear();
    m_best.disabledYaku = 0;
    m_hasBest = false;
    // The division search grows exponentially with the hand: a hand past any
    // legal size is no win and is never divided.
    if (handSize > Shanten::kMaxTiles) {
        reset(Tiles {});
        return m_best;
    }
    // Red tiles stay as they are: they count as dora. The readings below
    // work from per-kind counts; the sorted division is built only for a
    // reading that needs it (seven pairs, a derived parser's own stages).
    resetDeferred(concealed, tile);
    readHand(concealed, tile);
    // A parser kept between checks must not keep the seat's game alive.
    struct Release {
        AgariSeat& facts;
        ~Release() { facts.release(); }
    } release { m_facts };
    m_facts.read(*m_seat);
    m_facts.sharedDora = doraOfHand();
    // Every reading holds the table groups, and only they can be called.
    m_open = !m_seat->isConcealed();
    return readAll(tile, handSize);
}

const AgariResult& AgariParser::readAll(const Tile* tile, std::size_t handSize)
{
    if (!m_open && m_handTiles == kCompleteHand) {
        if (handSize == kCompleteHand && m_kindsHeld == kOrphanKinds && m_orphansOnly) {
            m_best.winningTile = isRon() ? tile : nullptr;
            m_best.evaluate(m_facts);
            return m_best;
        }
        // Seven kinds filling fourteen tiles in even counts hold two each.
        if (handSize == kCompleteHand && m_kindsHeld == kPairsInSevenPairs && m_evenCountsOnly) {
            trySevenPairs();
        }
    }
    readStandard();
    // Readings are ordered without their points; the kept one gets them
    // here, from the fu its evaluation found.
    if (m_hasBest) {
        m_best.applyPoints();
    }
    return m_best;
}

void AgariParser::readHand(const Tiles& hand, const Tile* extra)
{
    clearArray(m_left);
    clearArray(m_plainHeld);
    // Locals, so that the byte counts written per tile do not make the
    // compiler store these after each one.
    std::size_t tiles = 0;
    std::size_t reds = 0;
    bool overfull = false;
    std::uint64_t held = 0;
    std::uint64_t odd = 0;
    std::uint64_t suits = 0;
    const auto read = [&](const Tile* t) {
        // The division leaves missing tiles out, and so does every reading.
        if (t == nullptr) {
            return;
        }
        ++tiles;
        const auto k = static_cast<std::size_t>(t->kind());
        const int count = ++m_left[k];
        overfull = overfull || count > SuitShapes::kMaxCopies;
        held |= std::uint64_t { 1 } << k;
        odd ^= std::uint64_t { 1 } << k;
        const bool red = t->isRed();
        reds += red ? 1 : 0;
        m_plainHeld[k] += red ? 0 : 1;
        suits += kSuitTileSteps[k];
    };
    for (const Tile* t : hand) {
        read(t);
    }
    read(extra);
    for (std::size_t suit = 0; suit < m_suitTiles.size(); ++suit) {
        m_suitTiles[suit] = static_cast<int>(suits >> (kSuitFieldBits * suit) & 0xffu);
    }
    m_handTiles = tiles;
    m_redTiles = reds;
    m_orphansOnly = (held & ~kOrphanKindSet) == 0;
    m_heldSet = held;
    m_kindsHeld = static_cast<std::size_t>(std::popcount(held));
    m_evenCountsOnly = odd == 0;
    // The tables cover the table kinds up to four times each, fourteen tiles in all.
    m_pastTables = m_handTiles > kCompleteHand || overfull || (held >> kTableKinds) != 0;
}

int AgariParser::doraOfHand() const
{
    // Every reading places each tile of the hand and of the table groups.
    const Game* game = m_facts.game.get();
    const Tiles* doraTiles = game != nullptr && !game->dora().empty() ? &game->dora() : nullptr;
    int dora = static_cast<int>(m_redTiles);
    for (const std::shared_ptr<Mentsu>& group : m_seat->groups()) {
        for (const Tile* t : group->tiles()) {
            dora += t->isRed() ? 1 : 0;
            dora += doraTiles != nullptr ? doraTiles->count(t) : 0;
        }
    }
    if (doraTiles != nullptr) {
        for (const Tile* indicated : *doraTiles) {
            dora += indicated != nullptr ? m_left[static_cast<std::size_t>(indicated->kind())] : 0;
        }
    }
    return dora;
}

void AgariParser::moveBestTo(AgariResult& out)
{
    out.flags = m_best.flags;
    out.disabledYaku = m_best.disabledYaku;
    out.groups.swap(m_best.groups);
    // The groups given up are the next parse's buffer; fetch them while the
    // caller goes on.
    const char* given = reinterpret_cast<const char*>(m_best.groups.data());
    const std::size_t bytes = m_best.groups.size() * sizeof(Mentsu);
    for (std::size_t offset = 0; offset < bytes; offset += 64) {
        __builtin_prefetch(given + offset, 1);
    }
    out.winningTile = m_best.winningTile;
    out.hanTable = m_best.hanTable;
    out.han = m_best.han;
    out.fu = m_best.fu;
    out.rawFu = m_best.rawFu;
    out.dora = m_best.dora;
    // The best result's points go back to zero, as the next parse wants them.
    out.points = std::move(m_best.points);
    out.limitName.swap(m_best.limitName);
}

void AgariParser::trySevenPairs()
{
    AgariResult& candidate = freshCandidate();
    // The sorted tiles hold each kind twice, plain before red.
    for (std::size_t i = 0; i < kCompleteHand; i += 2) {
        candidate.groups.emplace_back(Mentsu::InOrder {}, Mentsu::Kind::Pair, get(i), get(i + 1));
    }
    tryWinningTile(candidate);
}

AgariResult& AgariParser::freshCandidate()
{
    // One result reused for every reading keeps its buffers. Its score is
    // only read after `evaluate` has set all of it.
    m_candidate.flags = 0;
    m_candidate.disabledYaku = 0;
    m_candidate.groups.clear();
    m_candidate.winningTile = nullptr;
    return m_candidate;
}

void AgariParser::onPairChosen()
{
    divideMelds(0);
}

void AgariParser::readStandard()
{
    m_pairKinds = pairKindsToTry();
    if (m_pairKinds == 0) {
        return;
    }
    // The groups are placed from the kinds the hand holds, in tile order.
    m_heldCount = 0;
    for (std::uint64_t rest = m_heldSet; rest != 0; rest &= rest - 1) {
        m_heldKinds[m_heldCount++] = static_cast<std::uint8_t>(std::countr_zero(rest));
    }
    // Kinds in tile order, as the division chooses its pairs.
    constexpr std::uint64_t kKinds = (std::uint64_t { 1 } << Tile::kKindCount) - 1;
    for (std::uint64_t rest = m_pairKinds & kKinds; rest != 0; rest &= rest - 1) {
        const int k = std::countr_zero(rest);
        std::uint8_t& left = m_left[static_cast<std::size_t>(k)];
        if (left < 2) {
            continue;
        }
        left -= 2;
        m_pairKind = k;
        m_blockCount = 0;
        readGroups(0);
        left += 2;
    }
}

void AgariParser::readGroups(std::size_t from)
{
    // The lowest tile left begins a triplet, then a sequence: the order in
    // which the division places them. Any tile it passes over would stay
    // unplaced, so no other choice completes the hand. Every kind before
    // `from` in the held list is used up.
    const auto at = [&](int kind) -> std::uint8_t& { return m_left[static_cast<std::size_t>(kind)]; };
    std::size_t i = from;
    while (i < m_heldCount && at(m_heldKinds[i]) == 0) {
        ++i;
    }
    if (i == m_heldCount) {
        tryStandardReading();
        return;
    }
    const int k = m_heldKinds[i];
    if (at(k) >= 3) {
        at(k) -= 3;
        m_blocks[m_blockCount++] = { k, true };
        readGroups(i);
        --m_blockCount;
        at(k) += 3;
    }
    const bool number = k < Tile::kHonors * SuitShapes::kNumbers && k % SuitShapes::kNumbers <= 6;
    if (number && at(k + 1) > 0 && at(k + 2) > 0) {
        --at(k);
        --at(k + 1);
        --at(k + 2);
        m_blocks[m_blockCount++] = { k, false };
        readGroups(i);
        --m_blockCount;
        ++at(k);
        ++at(k + 1);
        ++at(k + 2);
    }
}

void AgariParser::tryStandardReading()
{
    // The division takes a kind's tiles in tile order (plain records first),
    // the pair before the groups, so each group gets the records it would,
    // already in tile order.
    std::array<std::uint8_t, Tile::kKindCount> taken;
    clearArray(taken);
    const auto record = [&](int kind) {
        const auto k = static_cast<std::size_t>(kind);
        return kindRecord(kind, taken[k]++ >= m_plainHeld[k]);
    };
    AgariResult& candidate = freshCandidate();
    candidate.groups.reserve(m_seat->groups().size() + 1 + m_blockCount);
    for (const std::shared_ptr<Mentsu>& group : m_seat->groups()) {
        candidate.groups.push_back(*group);
    }
    const Tile* pairFirst = record(m_pairKind);
    const Tile* pairSecond = record(m_pairKind);
    candidate.groups.emplace_back(Mentsu::InOrder {}, Mentsu::Kind::Pair, pairFirst, pairSecond);
    for (std::size_t b = 0; b < m_blockCount; ++b) {
        const Block& block = m_blocks[b];
        const Tile* first = record(block.kind);
        const Tile* second = record(block.triplet ? block.kind : block.kind + 1);
        const Tile* third = record(block.triplet ? block.kind : block.kind + 2);
        candidate.groups.emplace_back(Mentsu::InOrder {},
            block.triplet ? Mentsu::Kind::Triplet : Mentsu::Kind::Sequence, first, second, third);
    }
    tryWinningTile(candidate);
}

std::uint64_t AgariParser::pairKindsToTry()
{
    constexpr std::uint64_t kEveryKind = ~std::uint64_t { 0 };
    if (m_pastTables) {
        return kEveryKind; // past the tables: every pair is divided
    }
    // The table kinds' counts, in kind order; a pair tried is put back.
    std::uint8_t* counts = m_left.data();
    // Every suit but the pair's splits into groups alone, and the pair's
    // suit does once the pair is out.
    auto complete = [&](std::size_t suit) {
        const std::uint8_t* c = &counts[suit * SuitShapes::kNumbers];
        if (suit == Tile::kHonors) {
            return std::all_of(c, c + SuitShapes::kHonours, [](std::uint8_t n) { return n == 0 || n == 3; });
        }
        return splitsIntoGroups(c);
    };
    std::size_t pairSuit = 4;
    for (std::size_t suit = 0; suit < 4; ++suit) {
        const int tiles = m_suitTiles[suit];
        const unsigned rest = static_cast<unsigned>(tiles) % 3u;
        if (rest == 1 || (rest == 2 && pairSuit != 4)) {
            return 0;
        }
        if (rest == 2) {
            pairSuit = suit;
        } else if (tiles != 0 && !complete(suit)) {
            return 0;
        }
    }
    if (pairSuit == 4) {
        return 0;
    }
    // A sequence from number n and a triplet of it add 3n + 3 and 3n to the
    // sum of the suit's numbers, so what is left after the groups, the pair
    // of n, adds 2n: only numbers n with 2n = sum (mod 3), n = 2 sum (mod 3),
    // can be the pair.
    const std::size_t base = pairSuit * SuitShapes::kNumbers;
    std::size_t pairNumbers = 0;
    if (pairSuit != Tile::kHonors) {
        int sum = 0;
        for (int n = 0; n < SuitShapes::kNumbers; ++n) {
            sum += n * counts[base + static_cast<std::size_t>(n)];
        }
        pairNumbers = static_cast<std::size_t>(2 * sum % 3);
    }
    const std::size_t step = pairSuit == Tile::kHonors ? 1 : 3;
    std::uint64_t kinds = 0;
    for (std::size_t n = pairNumbers; n < SuitShapes::kNumbers; n += step) {
        std::uint8_t& held = counts[base + n];
        if (held >= 2) {
            held -= 2;
            if (complete(pairSuit)) {
                kinds |= std::uint64_t { 1 } << (base + n);
            }
            held += 2;
        }
    }
    return kinds;
}

void AgariParser::onMeldsDone()
{
    if (size() != 0) {
        return;
    }
    AgariResult& candidate = freshCandidate();
    for (const std::shared_ptr<Mentsu>& group : m_seat->groups()) {
        candidate.groups.push_back(*group);
    }
    candidate.groups.emplace_back(pair());
    candidate.groups.insert(candidate.groups.end(), melds().begin(), melds().end());
    tryWinningTile(candidate);
}

void AgariParser::tryWinningTile(AgariResult& candidate)
{
    candidate.winningTile = isRon() ? m_winningTile : nullptr;
    if (m_winningTile == nullptr) {
        return; // no group holds a missing tile
    }
    const int winning = m_winningTile->kind();
    // The best placement's score is kept as it is found; its groups move
    // over once, at the end, with the winning tile placed again.
    std::size_t kept = candidate.groups.size();
    for (std::size_t i = 0; i < candidate.groups.size(); ++i) {
        Mentsu& group = candidate.groups[i];
        if (!group.isConcealed() || !holdsKind(group, winning)) {
            continue;
        }
        group.setWinning(m_winningTile, isRon());
        candidate.evaluateForOrder(m_facts, m_open);
        if (m_best.isWorseThan(candidate)) {
            m_best.assignScore(candidate);
            kept = i;
        }
        group.clearWinning();
    }
    if (kept != candidate.groups.size()) {
        candidate.groups[kept].setWinning(m_winningTile, isRon());
        // The candidate's next reading starts from empty groups anyway.
        m_best.groups.swap(candidate.groups);
        m_hasBest = true;
    }
}

} // namespace tov::mj
