/*
 * Keeps one seat's tiles, groups and discards in step with its evaluator and winning result.
 * Dealing, drawing and discarding change the concealed tiles and then recount; checkAgari parses
 * only when the evaluator's live-wait flag is set, so the recount has to come before the check.
 * The evaluator's questions about live tiles come back to the seat and are answered from its
 * division and groups. Mark bits carry the turn state between calls, which makes the order of the
 * mark updates inside discard matter. The game is held weakly and locked for each use.
 */
#include "tov/mj/Player.h"

#include "tov/mj/AgariParser.h"
#include "tov/mj/CallCandidates.h"
#include "tov/mj/Config.h"
#include "tov/mj/Game.h"
#include "tov/mj/MeldText.h"

#include <algorithm>
#include <cstdint>

namespace tov::mj {

namespace {

// Copies of each kind without a rule configuration: the standard set.
constexpr int kStandardCopies = 4;

} // namespace

Player::Player()
    : m_evaluator(*this)
{
}

Player::~Player() = default;

std::size_t Player::concealedLimit() const
{
    // The locked pointer stays in a local so that the game cannot be destroyed while its rules are
    // being read.
    const std::shared_ptr<Game> table = game();
    const Config* rules = table != nullptr ? table->rules().get() : nullptr;
    if (rules == nullptr) {
        return kDefaultConcealedLimit;
    }
    // Clamped while still signed: a negative setting becomes 0 instead of wrapping to a huge size
    // in the cast.
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(rules->handTilesWithDraw, 0, Shanten::kMaxTiles));
}

void Player::setHand(const Tiles& tiles)
{
    // Counts only real tiles, as the loop below skips null entries: thirteen tiles and one null
    // need room for thirteen.
    const auto dealt = static_cast<std::size_t>(
        std::count_if(tiles.begin(), tiles.end(), [](const Tile* t) { return t != nullptr; }));
    if (!canHoldMore(dealt)) {
        return;
    }
    for (const Tile* t : tiles) {
        if (t == nullptr) {
            continue;
        }
        m_concealed.add(t);
        if (!t->isUnknown()) {
            notifySeen(t);
        }
    }
    recountUnlessHidden();
}

void Player::resetRound()
{
    m_concealed.clear();
    m_groups.clear();
    m_discards.clear();
    m_marks = kFirstTurn;
    m_drawnTile = nullptr;
    m_lastDiscard.reset();
}

int Player::copiesInPlay(const Tile* tile) const
{
    const std::shared_ptr<Game> table = game();
    const Config* rules = table != nullptr ? table->rules().get() : nullptr;
    if (rules == nullptr) {
        return kStandardCopies;
    }
    // Plain and red copies are configured separately, so three plain fives and one red five give 4
    // for either of them.
    return rules->tileCount(tile->plain()) + rules->tileCount(tile->red());
}

bool Player::isTileLive(const Shanten& evaluator, const Tile* tile)
{
    if (tile == nullptr || tile->isUnknown()) {
        return false;
    }
    int seen = evaluator.countInDivision(tile);
    for (const std::shared_ptr<Mentsu>& group : m_groups) {
        seen += group->tiles().count(tile);
    }
    // With four copies in play, a triplet on the table and one more in the division make 4 < 4
    // false, so the tile is dead. Discards are not counted.
    return seen < copiesInPlay(tile);
}

bool Player::hasLiveWait(const Shanten& evaluator)
{
    // A single partial shape decides the wait by itself. Holding 3-4, the seat waits on 2 or 5 and
    // one live side is enough; 3-5 waits on 4 alone, and a pair shape on its own kind.
    if (evaluator.partials().size() == 1) {
        const Tiles& shape = evaluator.partials().front().tiles;
        const Tile* a = shape[0];
        const Tile* b = shape[1];
        if (a->sameKind(b)) {
            return isTileLive(evaluator, a);
        }
        if (b->sameKind(a->next(1))) {
            return isTileLive(evaluator, a->next(-1)) || isTileLive(evaluator, b->next(1));
        }
        if (b->sameKind(a->next(2))) {
            return isTileLive(evaluator, a->next(1));
        }
        return true;
    }
    // any_of over an empty list would answer false, so an evaluator holding nothing gets its own
    // answer here.
    if (evaluator.size() == 0) {
        return true;
    }
    return std::any_of(evaluator.tiles().begin(), evaluator.tiles().end(),
        [&](const Tile* t) { return isTileLive(evaluator, t); });
}

void Player::onMeldCalled(const std::shared_ptr<Mentsu>& group)
{
    const std::shared_ptr<Game> table = game();
    if (group == nullptr || group->calledTile() == nullptr || table == nullptr) {
        return;
    }
    const std::shared_ptr<DiscardRecord>& last = table->lastDiscard();
    // Compares tile pointers, not kinds: a group that took a different record of the same kind
    // leaves the last discard unmarked.
    if (last != nullptr && last->tile == group->calledTile()) {
        last->flags |= DiscardRecord::kCalled;
    }
}

void Player::notifySeen(const Tile* tile)
{
    if (tile == nullptr) {
        return;
    }
    if (const std::shared_ptr<Game> table = game()) {
        table->onTileSeen(tile);
    }
}

void Player::setGame(const std::shared_ptr<Game>& game)
{
    // Locked before m_game is overwritten, so that onGameChanged can still be handed the old game;
    // it is empty if that game has already gone.
    std::shared_ptr<Game> previous = m_game.lock();
    m_game = game;
    if (game != nullptr) {
        m_gameId = game->gameId();
        onGameChanged(previous);
    }
}

void Player::detachFromGame()
{
    m_game.reset();
    m_gameId.clear();
}

void Player::recountUnlessHidden()
{
    // A hidden tile has no kind to count. During riichi the counts made at the declaring discard
    // stay in force, so later draws and discards leave the evaluator alone.
    if (!m_concealed.hasUnknown() && !isRiichi()) {
        m_evaluator.countOwn();
    }
}

bool Player::draw(const Tile* tile, bool replacement)
{
    if (!canHoldMore(1)) {
        return false;
    }
    const Tile* drawn = tile != nullptr ? tile : unknownTile();
    // Sorting before the add leaves the drawn tile at the end, apart from the sorted hand, until
    // discard() sorts everything together.
    m_concealed.sort();
    m_drawnTile = drawn;
    m_concealed.add(drawn);
    recountUnlessHidden();
    // Settled before checkAgari so that the check runs with the mark of this draw; an ordinary
    // draw clears one left from earlier.
    m_marks = replacement ? (m_marks | kReplacementDraw) : (m_marks & ~kReplacementDraw);
    return checkAgari(nullptr, false);
}

void Player::takeFromHand(const Tile* tile)
{
    if (m_concealed.remove(tile, true) != nullptr) {
        return;
    }
    // The tile was held face down, so one hidden tile leaves in its place and the concealed count
    // still falls by one.
    m_concealed.remove(unknownTile(), true);
    notifySeen(tile);
}

std::shared_ptr<DiscardRecord> Player::discard(const DiscardRecord& record)
{
    if (record.tile == nullptr) {
        return nullptr;
    }
    takeFromHand(record.tile);
    // m_discards, m_lastDiscard and the caller share this one copy, so a flag set later through
    // one of them shows in all.
    auto stored = std::make_shared<DiscardRecord>(record);
    m_discards.push_back(stored);
    m_lastDiscard = stored;

    m_drawnTile = nullptr;
    m_concealed.sort();
    // Has to run before kRiichi is set below: the declaring discard still gets its recount, on the
    // hand that will stay.
    recountUnlessHidden();

    // Reads the riichi state before this discard can change it. The declaring discard therefore
    // leaves kRiichiBeforeDiscard clear, and the one after it sets the bit.
    m_marks = isRiichi() ? (m_marks | kRiichiBeforeDiscard) : (m_marks & ~kRiichiBeforeDiscard);
    if ((record.flags & DiscardRecord::kRiichi) != 0) {
        m_marks |= kRiichi | kIppatsu;
        // kFirstTurn is cleared only after this test; clearing it earlier would lose the double
        // riichi of a first discard.
        if (isFirstTurn()) {
            m_marks |= kDoubleRiichi;
        }
    } else {
        // Ippatsu ends with the seat's next discard.
        m_marks &= ~kIppatsu;
    }
    m_marks &= ~(kFirstTurn | kReplacementDraw);
    onDiscarded(stored);
    return stored;
}

bool Player::isConcealed() const
{
    // A seat without groups counts as concealed, since all_of is true for an empty list.
    return std::all_of(m_groups.begin(), m_groups.end(), [](const auto& g) { return g->isConcealed(); });
}

void Player::addPoints(const Bignum& value)
{
    m_points += value;
    // The hook receives the change, not the new total, which points() already returns by now.
    onPointsAdded(value);
}

void Player::setPoints(const Bignum& value)
{
    m_points = value;
    onPointsSet(value);
}

int Player::shanten() const
{
    return isRiichi() ? 0 : m_evaluator.minimum();
}

bool Player::isDealer() const
{
    const std::shared_ptr<Game> table = game();
    return table != nullptr && table->dealer() == m_seatIndex;
}

bool Player::isWallEmpty() const
{
    const std::shared_ptr<Game> table = game();
    return table != nullptr && table->wallCount() == 0;
}

std::shared_ptr<Mentsu> Player::meld(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_groups.size()) {
        return nullptr;
    }
    return m_groups[static_cast<std::size_t>(index)];
}

DiscardRecord Player::defaultDiscard() const
{
    if (m_drawnTile != nullptr) {
        return { m_drawnTile, DiscardRecord::kTsumogiri };
    }
    if (m_concealed.empty()) {
        return {};
    }
    return { m_concealed[m_concealed.size() - 1], 0 };
}

namespace {

constexpr std::size_t kCacheLine = 64;

// Asks for the cache lines of [at, at + bytes) ahead of their use.
void prefetchForWriting(const void* at, std::size_t bytes)
{
    const char* first = static_cast<const char*>(at);
    for (std::size_t offset = 0; offset < bytes; offset += kCacheLine) {
        // The 1 announces a write, the 0 in the function below a read. For 130 bytes the loop asks
        // at offsets 0, 64 and 128. A prefetch is only a hint and alters no data.
        __builtin_prefetch(first + offset, 1);
    }
}

void prefetchForReading(const void* at, std::size_t bytes)
{
    const char* first = static_cast<const char*>(at);
    for (std::size_t offset = 0; offset < bytes; offset += kCacheLine) {
        __builtin_prefetch(first + offset, 0);
    }
}

} // namespace

bool Player::checkAgari(const Tile* tile, bool robbingQuad)
{
    // A seat's result is written at the end of the check: fetching it now
    // lets the parse run while it arrives.
    prefetchForWriting(&m_result, sizeof m_result);
    // Every reading copies the table groups; their records lie elsewhere.
    for (const std::shared_ptr<Mentsu>& group : m_groups) {
        prefetchForReading(group.get(), sizeof(Mentsu));
    }
    // Without a live wait, or with a hidden tile in hand, no parse is made. The result is cleared
    // so that the reading of an earlier check does not linger.
    if (!m_evaluator.hasLiveWaitFlag() || m_concealed.hasUnknown()) {
        m_result.clear();
        return false;
    }
    m_marks = robbingQuad ? (m_marks | kRobbingQuad) : (m_marks & ~kRobbingQuad);
    // One parser per thread, kept between checks so that its buffers stay
    // warm. A check that starts while this thread's parser is busy (from a
    // hook of a derived seat) takes a parser of its own.
    struct Scratch {
        std::unique_ptr<AgariParser> parser;
        bool busy = false;
    };
    thread_local Scratch scratch;
    if (scratch.busy) {
        AgariParser parser(*this);
        parser.parse(tile);
        parser.moveBestTo(m_result);
        return m_result.hasYaku();
    }
    // Clears the flag on every way out, including an exception from parse(). If it stayed set,
    // each later check on this thread would build its own parser.
    struct Busy {
        bool& busy;
        explicit Busy(bool& flag)
            : busy(flag)
        {
            busy = true;
        }
        ~Busy() { busy = false; }
    } busy(scratch.busy);
    if (scratch.parser == nullptr) {
        scratch.parser = std::make_unique<AgariParser>(*this);
    }
    // The kept parser may last have served another seat, so it is pointed at this one before each
    // parse.
    scratch.parser->setSeat(*this);
    scratch.parser->parse(tile);
    scratch.parser->moveBestTo(m_result);
    // The answer depends on a yaku: a reading without one gives false.
    return m_result.hasYaku();
}

TilesList Player::chiCandidates(const Tile* offered) const
{
    if (m_concealed.size() > concealedLimit()) {
        return {};
    }
    // The qualifier is needed because the member of the same name hides the free function.
    return mj::chiCandidates(m_concealed, offered);
}

TilesList Player::ponCandidates(const Tile* offered) const
{
    if (m_concealed.size() > concealedLimit()) {
        return {};
    }
    return mj::ponCandidates(m_concealed, offered);
}

TilesList Player::kanCandidates(const Tile* offered) const
{
    if (m_concealed.size() > concealedLimit()) {
        return {};
    }
    return mj::kanCandidates(m_concealed, offered);
}

TilesList Player::selfKanCandidates() const
{
    // Listing quads is combinatorial in the copies held: only a legal hand.
    if (m_concealed.size() > concealedLimit()) {
        return {};
    }
    return mj::selfKanCandidates(m_concealed, m_groups);
}

bool Player::canAnkan(const Tiles& tiles) const
{
    // The empty list is turned away first because tiles[0] is read below.
    if (tiles.empty() || !m_concealed.containsAll(tiles, true)) {
        return false;
    }
    if (!isRiichi()) {
        return true;
    }
    // During riichi the quad must not change the wait: only the drawn tile's
    // kind, and only when it is a triplet in every ready division.
    return m_drawnTile != nullptr && tiles[0]->sameKind(m_drawnTile)
        && m_evaluator.kanKinds().contains(m_drawnTile);
}

bool Player::canCallQuad(const Tile* tile) const
{
    // Three copies in hand and the offered one make the four.
    return !isRiichi() && m_concealed.count(tile) >= 3;
}

std::shared_ptr<Mentsu> Player::findPonFor(const Tile* tile) const
{
    if (tile == nullptr || !m_concealed.containsExact(tile)) {
        return nullptr;
    }
    for (const std::shared_ptr<Mentsu>& group : m_groups) {
        // The hand must hold this exact tile, but the triplet is matched by kind, so a red five
        // can extend three plain ones.
        if (group->isTriplet() && tile->sameKind(group->tiles()[0])) {
            return group;
        }
    }
    return nullptr;
}

bool Player::openMeld(std::string_view text, const Tile* called)
{
    // A shown hand past the limit refuses the whole text before anything changes.
    {
        MeldText check(text);
        MeldText::Item item;
        while (check.next(item)) {
            if (item.kind == MeldText::ItemKind::Hand && item.tiles.size() > concealedLimit()) {
                return false;
            }
        }
    }
    MeldText reader(text);
    MeldText::Item item;
    // The called tile belongs to the first bracketed item only.
    const Tile* pending = called;
    while (reader.next(item)) {
        switch (item.kind) {
        case MeldText::ItemKind::Group:
            makeGroup(item.tiles, pending);
            pending = nullptr;
            break;
        case MeldText::ItemKind::ExtendTriplet:
            extendTriplet(item.tiles, pending);
            pending = nullptr;
            break;
        case MeldText::ItemKind::Hand:
            // Replaces the concealed tiles instead of adding to them, which is why the first pass
            // measures each shown hand on its own.
            m_concealed = item.tiles;
            onHandShown(m_concealed);
            break;
        }
    }
    return !reader.failed();
}

void Player::makeGroup(const Tiles& listed, const Tile* called)
{
    // Only the listed tiles leave the hand; the called one joins the group from outside. Listing
    // 4-5 with a called 6 takes two tiles from the hand and makes a group of three.
    for (const Tile* t : listed) {
        takeFromHand(t);
    }
    std::shared_ptr<Mentsu> group;
    if (called != nullptr) {
        Tiles tiles(listed);
        tiles.add(called);
        group = std::make_shared<Mentsu>(tiles, called);
    } else {
        group = std::make_shared<Mentsu>(listed);
    }
    // Stored before the hook runs, so an override of onMeldCalled already finds the group in
    // m_groups.
    m_groups.push_back(group);
    onMeldCalled(group);
}

void Player::extendTriplet(const Tiles& listed, const Tile* called)
{
    if (called == nullptr) {
        return;
    }
    // Here the listed tiles are the triplet already on the table, and the called tile is the
    // seat's own, so it is the one that leaves the hand.
    auto found = std::find_if(m_groups.begin(), m_groups.end(),
        [&](const std::shared_ptr<Mentsu>& g) { return g->tiles().sameTiles(listed, true); });
    if (found == m_groups.end()) {
        return;
    }
    std::shared_ptr<Mentsu> group = *found;
    // Only a triplet of the called tile's kind can take it; otherwise the
    // tile stays in hand.
    if (!group->isTriplet() || !called->sameKind(group->tiles()[0])) {
        return;
    }
    takeFromHand(called);
    // Changes the shared group in place: it keeps its index in m_groups, and whoever holds the
    // pointer sees the quad.
    group->addKan(called);
    onQuadAdded(group, called);
}

} // namespace tov::mj
