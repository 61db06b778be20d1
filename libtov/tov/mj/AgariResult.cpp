#include "tov/mj/AgariResult.h"

#include "tov/mj/ClearArray.h"

#include "tov/mj/Game.h"
#include "tov/mj/Player.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace tov::mj {

namespace {

constexpr std::int32_t kYakumanPoints = 32000;
constexpr std::int32_t kManganPoints = 8000;

constexpr std::string_view kCountedYakuman = "数え役満";
constexpr std::string_view kSanbaiman = "三倍満";
constexpr std::string_view kBaiman = "倍満";
constexpr std::string_view kHaneman = "跳満";
constexpr std::string_view kMangan = "満貫";

// Bits of the hand summary's category word.
constexpr std::uint32_t kSimples = 1;
constexpr std::uint32_t kTerminals = 2;
constexpr std::uint32_t kHonors = 4;
constexpr std::uint32_t kEveryGroupOutside = 8; // each group holds a terminal or honour
constexpr std::uint32_t kAllGreen = 16;

constexpr std::uint32_t kNumberSuits = 0b111;
constexpr std::uint32_t kHonorSuit = 1u << Tile::kHonors;

// What the summary reads of each tile, by kind: its category bit, its
// suit bit and number, and whether it is green, dragon or wind.
struct SummaryFacts {
    std::uint8_t category = 0;
    std::uint8_t suitBit = 0;
    std::uint8_t number = 0;
    bool green = false;
    bool dragon = false;
    bool wind = false;
    // Of the sequence that begins with the kind (a number up to 7).
    std::uint8_t sequenceCategory = 0;
    bool sequenceGreen = false;
};

constexpr std::array<SummaryFacts, Tile::kKindCount> kSummaryFacts = [] {
    std::array<SummaryFacts, Tile::kKindCount> table {};
    for (int kind = 0; kind < Tile::kKindCount; ++kind) {
        const KindFacts facts = kindFacts(kind);
        SummaryFacts& entry = table[static_cast<std::size_t>(kind)];
        entry.category = facts.honour ? kHonors : facts.terminalOrHonour ? kTerminals : kSimples;
        entry.suitBit = static_cast<std::uint8_t>(1u << facts.suit);
        entry.number = static_cast<std::uint8_t>(facts.number);
        entry.green = facts.green;
        entry.dragon = facts.honour && facts.number >= 5 && facts.number <= 7;
        entry.wind = facts.honour && facts.number >= 1 && facts.number <= 4;
    }
    for (int kind = 0; kind + 2 < Tile::kHonors * 9; ++kind) {
        SummaryFacts& entry = table[static_cast<std::size_t>(kind)];
        const SummaryFacts& second = table[static_cast<std::size_t>(kind + 1)];
        const SummaryFacts& third = table[static_cast<std::size_t>(kind + 2)];
        entry.sequenceCategory = static_cast<std::uint8_t>(entry.category | second.category | third.category);
        entry.sequenceGreen = entry.green && second.green && third.green;
    }
    return table;
}();

const SummaryFacts& factsOf(const Tile* tile)
{
    return kSummaryFacts[static_cast<std::size_t>(tile->kind())];
}

// One pass over the groups gathering what the yaku tests read. A group's
// first tile gives its suit and number.
struct HandSummary {
    HandSummary(const std::vector<Mentsu>& groups, const AgariSeat& seat)
    {
        for (const Mentsu& group : groups) {
            add(group, seat);
        }
    }

    void add(const Mentsu& group, const AgariSeat& seat)
    {
        if (group.tiles().empty()) {
            return;
        }
        const Tile* first = group.tiles()[0];
        const SummaryFacts& head = factsOf(first);
        const std::uint32_t suit = head.suitBit;
        const std::size_t n = head.number;
        // A value tile's triplet is a yaku per entry; its pair has fu.
        const int entries = seat.valueEntries[static_cast<std::size_t>(first->kind())];
        suitMask |= suit;
        const int fu = group.fu();
        noFu = noFu && fu == 0;
        groupFu += fu;
        // A classified group's kind and first tile tell its other tiles.
        std::uint32_t groupCategories = head.category;
        bool green = head.green;
        // 3 for a triplet or quad, 2 for a pair, of each dragon and wind.
        int weight = 0;
        switch (group.kind()) {
        case Mentsu::Kind::Sequence:
            ++sequences;
            identicalSequencePairs += (sequenceToggle[n] & suit) != 0 ? 1 : 0;
            mixedTripleSequences += completesNumberSuits(sequencesOn[n], suit) ? 1 : 0;
            sequencesOn[n] |= suit;
            sequenceToggle[n] ^= suit;
            groupCategories = head.sequenceCategory;
            green = head.sequenceGreen;
            break;
        case Mentsu::Kind::Triplet:
        case Mentsu::Kind::Quad:
            ++triplets;
            concealedTriplets += group.isConcealedTriplet() ? 1 : 0;
            quads += group.isQuad() ? 1 : 0;
            tripleTriplets += completesNumberSuits(tripletsOn[n], suit) ? 1 : 0;
            tripletsOn[n] |= suit;
            valueTriplets += entries;
            weight = 3;
            break;
        case Mentsu::Kind::Pair:
            ++pairs;
            noFu = noFu && entries == 0;
            groupFu += 2 * entries;
            weight = 2;
            break;
        case Mentsu::Kind::None:
            groupCategories = 0;
            green = true;
            for (const Tile* tile : group.tiles()) {
                const SummaryFacts& facts = factsOf(tile);
                green = green && facts.green;
                groupCategories |= facts.category;
            }
            break;
        }
        if (head.dragon) {
            dragonWeight += weight;
        } else if (head.wind) {
            windWeight += weight;
        }
        allGreen = allGreen && green;
        if ((groupCategories & (kTerminals | kHonors)) == 0) {
            category &= ~kEveryGroupOutside;
        }
        category |= groupCategories;
    }

    // Whether a group of `suit` makes the suit bits `on` of its number
    // cover all three number suits.
    static bool completesNumberSuits(std::uint8_t on, std::uint32_t suit)
    {
        return (on & kNumberSuits) != kNumberSuits && ((on | suit) & kNumberSuits) == kNumberSuits;
    }

    // The category word, the all-green bit included.
    std::uint32_t categories() const { return allGreen ? category : category & ~kAllGreen; }

    std::uint32_t category = kEveryGroupOutside | kAllGreen;
    bool allGreen = true;
    std::uint32_t suitMask = 0;
    int sequences = 0;
    int identicalSequencePairs = 0;
    int triplets = 0; // quads included
    int concealedTriplets = 0;
    int quads = 0;
    // Per starting number: suit bits of the sequences, of the triplets and
    // quads (bytes, so that clearing them is a few stores).
    std::array<std::uint8_t, 10> sequencesOn {};
    std::array<std::uint8_t, 10> sequenceToggle {};
    std::array<std::uint8_t, 10> tripletsOn {};
    // Numbers on which the sequences, and the triplets and quads, cover
    // all three number suits.
    int mixedTripleSequences = 0;
    int tripleTriplets = 0;
    bool noFu = true;
    int pairs = 0;
    int dragonWeight = 0;
    int windWeight = 0;
    // Value-tile entries held as triplets or quads.
    int valueTriplets = 0;
    // What the groups add to the fu: each group's own, and 2 for every
    // value-tile entry of a pair's kind (a pair of a double wind adds 4).
    int groupFu = 0;

    // Sequences and triplets with exactly one pair; a quad disqualifies.
    bool isPlainGroups() const { return quads == 0 && sequences + triplets > 0 && pairs == 1; }
};

// Tiles per number, all suits together (read only for a single-suit hand).
std::array<std::uint8_t, 10> tilesPerNumber(const std::vector<Mentsu>& groups)
{
    std::array<std::uint8_t, 10> count {};
    for (const Mentsu& group : groups) {
        for (const Tile* tile : group.tiles()) {
            ++count[factsOf(tile).number];
        }
    }
    return count;
}

// The dora list holds the dora tiles themselves: each counts the tiles of
// its kind in every group. Every red tile adds one.
int doraIn(const std::vector<Mentsu>& groups, const Game* game)
{
    int dora = 0;
    for (const Mentsu& group : groups) {
        for (const Tile* tile : group.tiles()) {
            dora += tile->isRed() ? 1 : 0;
            dora += game != nullptr ? game->dora().count(tile) : 0;
        }
    }
    return dora;
}

bool isSingleNumberSuit(std::uint32_t mask)
{
    return mask == 1 || mask == 2 || mask == 4;
}

} // namespace

void AgariSeat::read(const Player& owner)
{
    seat = &owner;
    game = owner.game();
    marks = owner.marks();
    dealer = game != nullptr && game->dealer() == owner.seatIndex();
    wallEmpty = game != nullptr && game->wallCount() == 0;
    hasRules = game != nullptr && game->rules() != nullptr;
    disabledYaku = hasRules ? game->rules()->disabledYaku : 0;
    sharedDora = -1;
    // The honours whose triplet is worth a yaku: the dragons, then the round
    // and seat winds when set. A seat whose wind is also the round's holds
    // that tile twice, so its triplet counts twice and its pair adds 4 fu.
    clearArray(valueEntries);
    for (int dragon = 5; dragon <= 7; ++dragon) {
        ++valueEntries[static_cast<std::size_t>(Tile::kHonors * 9 + dragon - 1)];
    }
    for (const Tile* wind : { owner.roundWind(), owner.seatWind() }) {
        if (wind != nullptr) {
            ++valueEntries[static_cast<std::size_t>(wind->kind())];
        }
    }
}

void AgariSeat::release()
{
    game.reset();
}

void AgariResult::clear()
{
    flags = 0;
    groups.clear();
    winningTile = nullptr;
    clearScore();
    limitName.clear();
}

void AgariResult::clearScore()
{
    clearCounts();
    // Numbers copy by allocation, so one already zero is left alone.
    static const Bignum kZero;
    if (points != kZero) {
        points = kZero;
    }
}

void AgariResult::clearCounts()
{
    clearArray(hanTable);
    han = 0;
    fu = 0;
    rawFu = 0;
    dora = 0;
}

bool AgariResult::isOpen() const
{
    return std::any_of(groups.begin(), groups.end(), [](const Mentsu& g) { return !g.isConcealed(); });
}

void AgariResult::addYaku(int row)
{
    if (row < 0 || row >= kYakuCount) {
        throw std::out_of_range("AgariResult::addYaku: no such row");
    }
    credit(row, isOpen());
}

void AgariResult::credit(int row, bool open)
{
    if ((disabledYaku >> row & 1u) != 0 || (isYakuman() && !isYakumanRow(row))) {
        return;
    }
    const YakuRow& entry = yakuRow(row);
    const std::int32_t value = open ? entry.openHan : entry.closedHan;
    if (value <= 0) {
        return;
    }
    if (!isYakuman() && isYakumanRow(row)) {
        clearScore();
        flags |= kYakumanFlag;
    }
    hanTable[static_cast<std::size_t>(row)] += value;
    han += value;
}

void AgariResult::evaluate(const Player& seat)
{
    evaluate(AgariSeat(seat));
}

void AgariResult::evaluate(const AgariSeat& seat)
{
    // `applyLimit` would read the groups' fu again; the yaku pass has it.
    evaluateForOrder(seat, isOpen());
    applyPoints();
}

void AgariResult::evaluateForOrder(const AgariSeat& seat, bool open)
{
    computeFu(open, creditYaku(seat, open));
}

void AgariResult::assignScore(const AgariResult& other)
{
    flags = other.flags;
    disabledYaku = other.disabledYaku;
    winningTile = other.winningTile;
    hanTable = other.hanTable;
    han = other.han;
    fu = other.fu;
    rawFu = other.rawFu;
    dora = other.dora;
}

int AgariResult::creditYaku(const AgariSeat& seat, bool open)
{
    const std::shared_ptr<Game>& game = seat.game;
    if (seat.hasRules) {
        disabledYaku = seat.disabledYaku;
    }
    // The yakuman mark goes too: the parser evaluates one reading once per
    // group that can hold the winning tile.
    flags = 0;
    // The points are set at the end, whatever the reading.
    clearCounts();
    limitName.clear();

    const bool ron = winningTile != nullptr;
    const std::uint32_t marks = seat.marks;
    const auto addYaku = [&](Yaku yaku) { credit(static_cast<int>(yaku), open); };
    if ((marks & Player::kFirstTurn) != 0) {
        addYaku(ron ? Yaku::FirstTurnRon : seat.dealer ? Yaku::DealerFirstDraw : Yaku::NonDealerFirstDraw);
    }
    if (groups.empty()) {
        addYaku(Yaku::ThirteenOrphans);
        return 0;
    }
    if ((marks & Player::kRiichi) != 0) {
        addYaku((marks & Player::kDoubleRiichi) != 0 ? Yaku::DoubleRiichi : Yaku::Riichi);
        if ((marks & Player::kIppatsu) != 0) {
            addYaku(Yaku::Ippatsu);
        }
    }
    if ((marks & Player::kReplacementDraw) != 0) {
        addYaku(Yaku::AfterQuad);
    } else if ((marks & Player::kRobbingQuad) != 0) {
        addYaku(Yaku::RobbingQuad);
    } else if (seat.wallEmpty) {
        addYaku(ron ? Yaku::LastTileDiscard : Yaku::LastTileDraw);
    }
    if (!open && !ron) {
        addYaku(Yaku::ClosedSelfDraw);
    }

    HandSummary summary(groups, seat);
    for (int entry = 0; entry < summary.valueTriplets; ++entry) {
        addYaku(Yaku::ValueTile);
    }

    switch (summary.categories()) {
    case kSimples:
        addYaku(Yaku::AllSimples);
        break;
    case kTerminals | kEveryGroupOutside:
        addYaku(Yaku::AllTerminals);
        break;
    case kSimples | kTerminals | kEveryGroupOutside:
        addYaku(Yaku::PureOutsideHand);
        break;
    case kTerminals | kHonors | kEveryGroupOutside:
        addYaku(Yaku::AllTerminalsAndHonors);
        break;
    case kSimples | kTerminals | kHonors | kEveryGroupOutside:
        addYaku(Yaku::OutsideHand);
        break;
    default:
        break;
    }

    if (summary.triplets == 0) {
        if (summary.sequences == 0) {
            addYaku(Yaku::SevenPairs);
        } else if (summary.noFu) {
            addYaku(Yaku::Pinfu);
        }
    } else {
        if (summary.concealedTriplets >= 4) {
            addYaku(Yaku::FourConcealedTriplets);
        } else if (summary.concealedTriplets == 3) {
            addYaku(Yaku::ThreeConcealedTriplets);
        }
        if (summary.quads >= 4) {
            addYaku(Yaku::FourQuads);
        } else if (summary.quads == 3) {
            addYaku(Yaku::ThreeQuads);
        }
        if (summary.sequences == 0) {
            addYaku(Yaku::AllTriplets);
        }
    }
    if (summary.identicalSequencePairs >= 2) {
        addYaku(Yaku::TwicePureDoubleSequence);
    } else if (summary.identicalSequencePairs == 1) {
        addYaku(Yaku::PureDoubleSequence);
    }
    // Once per number, as a walk over the numbers would credit them.
    for (int n = 0; n < summary.mixedTripleSequences; ++n) {
        addYaku(Yaku::MixedTripleSequence);
    }
    for (int n = 0; n < summary.tripleTriplets; ++n) {
        addYaku(Yaku::TripleTriplets);
    }
    if ((summary.sequencesOn[1] & summary.sequencesOn[4] & summary.sequencesOn[7]) != 0) {
        addYaku(Yaku::PureStraight);
    }
    if (isSingleNumberSuit(summary.suitMask)) {
        addYaku(Yaku::FullFlush);
        const std::array<std::uint8_t, 10> count = tilesPerNumber(groups);
        bool gates = count[1] >= 3 && count[9] >= 3;
        for (std::size_t n = 2; n <= 8; ++n) {
            gates = gates && count[n] >= 1;
        }
        if (gates) {
            addYaku(Yaku::NineGates);
        }
    } else if (summary.suitMask == kHonorSuit) {
        addYaku(Yaku::AllHonors);
    } else if ((summary.suitMask & kHonorSuit) != 0 && isSingleNumberSuit(summary.suitMask & kNumberSuits)) {
        addYaku(Yaku::HalfFlush);
    }
    const int dragons = summary.dragonWeight;
    if (dragons == 9) {
        addYaku(Yaku::BigThreeDragons);
    } else if (dragons == 8) {
        addYaku(Yaku::LittleThreeDragons);
    }
    const int winds = summary.windWeight;
    if (winds >= 12) {
        addYaku(Yaku::BigFourWinds);
    } else if (winds == 11) {
        addYaku(Yaku::LittleFourWinds);
    }
    if (summary.allGreen) {
        addYaku(Yaku::AllGreen);
    }
    if (summary.isPlainGroups()) {
        addYaku(Yaku::PlainGroups);
    }

    if (han > 0) {
        dora = seat.sharedDora >= 0 ? seat.sharedDora : doraIn(groups, game.get());
    }
    return summary.groupFu;
}

bool AgariResult::isWorseThan(const AgariResult& other) const
{
    const int mine = isYakuman() ? han : 0;
    const int theirs = other.isYakuman() ? other.han : 0;
    if (mine != theirs) {
        return mine < theirs;
    }
    const int myHan = isYakuman() ? 0 : han + dora;
    const int theirHan = other.isYakuman() ? 0 : other.han + other.dora;
    if (myHan != theirHan) {
        return myHan < theirHan;
    }
    return rawFu < other.rawFu;
}

void AgariResult::computeFu(bool open, int groupFu)
{
    if (isYakuman()) {
        fu = rawFu = 0;
        return;
    }
    const bool ron = winningTile != nullptr;
    if (hanOf(Yaku::SevenPairs) > 0) {
        fu = rawFu = 25;
        return;
    }
    if (hanOf(Yaku::Pinfu) > 0) {
        fu = rawFu = ron ? 30 : 20;
        return;
    }
    int raw = (ron && !open) ? 30 : 20;
    if (!ron) {
        raw += 2;
    }
    raw += groupFu;
    if (raw > 20) {
        rawFu = raw;
        fu = (raw + 9) / 10 * 10;
    } else {
        fu = rawFu = 30;
    }
}

void AgariResult::applyLimit(const Player& seat)
{
    applyLimit(AgariSeat(seat));
}

void AgariResult::applyLimit(const AgariSeat& seat)
{
    computeFu(isOpen(), HandSummary(groups, seat).groupFu);
    applyPoints();
}

void AgariResult::applyPoints()
{
    if (isYakuman()) {
        points = Bignum(han * kYakumanPoints);
        limitName = yakuRow(Yaku::Yakuman).name;
        return;
    }
    const int h = han + dora;
    std::string_view name;
    std::int32_t value = 0;
    if (h >= 13) {
        value = kYakumanPoints;
        name = kCountedYakuman;
    } else if (h >= 11) {
        value = 24000;
        name = kSanbaiman;
    } else if (h >= 8) {
        value = 16000;
        name = kBaiman;
    } else if (h >= 6) {
        value = 12000;
        name = kHaneman;
    } else {
        // fu x 2^(h + 4): a shift gives the same, exactly, where it can.
        const int exponent = h + 4;
        const double base = exponent >= 0 ? static_cast<double>(std::int64_t { fu } << exponent)
                                          : std::ldexp(static_cast<double>(fu), exponent);
        if (base >= kManganPoints) {
            value = kManganPoints;
            name = kMangan;
        } else {
            value = static_cast<std::int32_t>(base);
        }
    }
    points = Bignum(value);
    // Most hands have no name, and the parser's result has none yet.
    if (limitName != name) {
        limitName = name;
    }
}

} // namespace tov::mj
