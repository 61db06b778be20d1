#include "tov/mj/AgariParser.h"

#include "tov/mj/Player.h"
#include "tov/mj/Shanten.h"

#include <algorithm>

namespace tov::mj {

namespace {

constexpr std::size_t kCompleteHand = 14;
constexpr std::size_t kOrphanKinds = 13;
constexpr std::size_t kPairsInSevenPairs = 7;

} // namespace

AgariParser::AgariParser(const Player& seat)
    : m_seat(&seat)
{
}

const AgariResult& AgariParser::parse(const Tile* tile)
{
    Tiles hand(m_seat->concealedTiles());
    if (tile != nullptr) {
        m_ron = kRonFlag;
        m_winningTile = tile;
        hand.add(tile);
    } else {
        m_ron = 0;
        m_winningTile = m_seat->drawnTile();
    }
    m_best.clear();
    // The division search grows exponentially with the hand: a hand past any
    // legal size is no win and is never divided.
    if (hand.size() > Shanten::kMaxTiles) {
        reset(Tiles {});
        return m_best;
    }
    // Red tiles stay as they are: they count as dora.
    reset(hand);

    if (m_seat->isConcealed()) {
        const Tiles kinds = hand.unique();
        const bool orphansOnly
            = std::all_of(kinds.begin(), kinds.end(), [](const Tile* t) { return t->isTerminalOrHonor(); });
        if (hand.size() == kCompleteHand && kinds.size() == kOrphanKinds && orphansOnly) {
            m_best.winningTile = isRon() ? tile : nullptr;
            m_best.evaluate(*m_seat);
            return m_best;
        }
        trySevenPairs(hand);
    }
    dividePairs();
    return m_best;
}

void AgariParser::trySevenPairs(const Tiles& hand)
{
    const Tiles kinds = hand.unique();
    if (hand.size() != kCompleteHand || kinds.size() != kPairsInSevenPairs) {
        return;
    }
    AgariResult candidate;
    for (const Tile* kind : kinds) {
        if (hand.count(kind) != 2) {
            return;
        }
        Tiles pair;
        for (const Tile* t : hand) {
            if (t->sameKind(kind)) {
                pair.add(t);
            }
        }
        candidate.groups.emplace_back(pair);
    }
    tryWinningTile(candidate);
}

void AgariParser::onPairChosen()
{
    divideMelds(0);
}

void AgariParser::onMeldsDone()
{
    if (size() != 0) {
        return;
    }
    AgariResult candidate;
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
    for (Mentsu& group : candidate.groups) {
        if (!group.isConcealed() || !group.tiles().contains(m_winningTile)) {
            continue;
        }
        group.setWinning(m_winningTile, isRon());
        candidate.evaluate(*m_seat);
        if (m_best.isWorseThan(candidate)) {
            m_best = candidate;
        }
        group.clearWinning();
    }
}

} // namespace tov::mj
