// The gentleman's discard choice: by shape or plainly, then the safety
// re-choice while a riichi threatens.

#include "kren/server/ai/AIGentleMan.h"

#include "tov/mj/Game.h"
#include "tov/mj/PartialShape.h"

namespace kren::server::ai {

using tov::mj::Tile;
using tov::mj::Tiles;

// Call this once per discard, since it advances the turn count and uses up m_riichiSinceDiscard.
// The order of the defence tests matters: a ready hand drops defence, a riichi can bring it
// straight back, and last place overrides both.
const Tile* AIGentleMan::chooseDiscard()
{
    ++m_turnCount;
    if (m_defensive && m_player->shanten() == 0) {
        m_defensive = false;
    }
    if (m_riichiCount > 0 && (isTop() || doraInMelds() < 2 || turnPlayerInRiichi())) {
        m_defensive = true;
    }
    // Clearing both flags makes the condition for the safety choice below false, so in last place
    // the first choice stands even if it is dangerous.
    if (isLast()) {
        m_defensive = false;
        m_riichiSinceDiscard = false;
    }
    // The danger kinds are refreshed before isDangerous() and safetyScores() run, from the twelfth
    // turn on or as soon as there is a riichi. A player in riichi skips the update.
    if (!m_player->isRiichi() && (m_turnCount >= 12 || m_riichiCount > 0)) {
        updateDangerKinds();
    }
    const Tile* tile = m_strategy == kShapeStrategy ? shapeChoice() : plainChoice();
    if ((m_defensive || m_riichiSinceDiscard) && isDangerous(tile)) {
        ScoreMap scores;
        safetyScores(scores, m_player->concealedTiles());
        const Tile* safest = nullptr;
        int highest = 0;
        // The highest score is the safest tile. The comparison is strict, so on a tie the earlier
        // tile in the map's order stays. The null test lets the first entry in even when its score
        // is negative.
        for (const auto& [candidate, score] : scores) {
            if (safest == nullptr || score > highest) {
                safest = candidate;
                highest = score;
            }
        }
        if (safest != nullptr) {
            tile = safest;
        }
    }
    // The flag covers a single discard, while m_defensive carries over to later turns.
    m_riichiSinceDiscard = false;
    return tile;
}

// Picks the best-scored allowed tile, starting from the given one and its score, or from 0 if it
// has no entry. Strict comparisons keep the earlier tile on a tie. Tiles held exactly three times
// are passed over, so a triplet is broken only if it was the starting tile.
const Tile* AIGentleMan::walk(
    const ScoreMap& scores, const Tiles& allowed, const Tile* first, bool highestWins) const
{
    const Tile* result = first;
    int kept = 0;
    if (first != nullptr) {
        const auto entry = scores.find(first);
        kept = entry != scores.end() ? entry->second : 0;
    }
    for (const auto& [tile, score] : scores) {
        if (!allowed.contains(tile)) {
            continue;
        }
        const int copies = held(tile);
        if (copies < 3) {
            const bool better = highestWins ? score > kept : score < kept;
            if (better) {
                result = tile;
                kept = score;
            }
        } else if (copies >= 4 && tile->isTerminalOrHonor()) {
            // A terminal or honour held four times ends the walk at once, whatever its score and
            // whatever was kept so far.
            return tile;
        }
    }
    return result;
}

// The two scorings run in opposite directions: sevenPairsScores() gives the tile to let go the
// highest score, scoreDiscards() the lowest. The pairs flag therefore also tells walk() which end
// wins, and the two must change together.
const Tile* AIGentleMan::plainChoice()
{
    const Tiles& hand = m_player->concealedTiles();
    ScoreMap scores;
    const bool pairs = manyPairs();
    if (pairs) {
        sevenPairsScores(scores, hand);
    } else {
        scoreDiscards(scores, hand);
    }
    if (scores.empty()) {
        return nullptr;
    }
    return walk(scores, hand.unique(), scores.begin()->first, pairs);
}

// Scores the whole hand but lets walk() pick only among the candidates. The list must not be
// empty, because candidates[0] is read; shapeChoice() makes sure of that.
const Tile* AIGentleMan::chooseFrom(const Tiles& candidates)
{
    const Tiles& hand = m_player->concealedTiles();
    ScoreMap scores;
    const bool pairs = manyPairs();
    if (pairs) {
        sevenPairsScores(scores, hand);
    } else {
        scoreDiscards(scores, hand);
    }
    // The first candidate's record in the map: the map holds the hand's own
    // records, while a candidate list holds one tile per kind.
    const Tile* first = nullptr;
    for (const auto& [tile, score] : scores) {
        if (tile->sameKind(candidates[0])) {
            first = tile;
            break;
        }
    }
    return walk(scores, candidates, first, pairs);
}

// Tries the special shapes in a fixed order, and the first that yields candidates wins. They need
// a concealed hand. An open hand, or one that fits none of them, goes by acceptance through turn 5
// and by plain scores from turn 6.
const Tile* AIGentleMan::shapeChoice()
{
    Tiles candidates;
    if (m_player->isConcealed()) {
        candidates = orphansCandidates();
        if (candidates.empty()) {
            candidates = tripletsCandidates();
        }
        if (candidates.empty()) {
            candidates = sevenPairsCandidates();
        }
    }
    if (candidates.empty()) {
        if (m_turnCount > 5) {
            return plainChoice();
        }
        candidates = acceptanceCandidates();
    }
    if (candidates.empty()) {
        return plainChoice();
    }
    return chooseFrom(candidates);
}

Tiles AIGentleMan::acceptanceCandidates() const
{
    // Worked on per-kind counts: the partial shapes of the hand less each
    // kind in turn, the kinds that complete them (with multiplicity), less
    // the copies the hand holds itself and one of the kind let go. Kinds
    // without a face (a hidden tile) make no shape whose completion the
    // hand does not hold, so they only count as kinds to let go.
    const auto kindIndex = [](const Tile* t) { return t == nullptr || t->isUnknown() ? -1 : t->kind(); };
    const Tiles& concealed = m_player->concealedTiles();
    KindCounts counts {};
    for (const Tile* t : concealed) {
        const int kind = kindIndex(t);
        if (kind >= 0 && kind < kKinds) {
            ++counts[static_cast<std::size_t>(kind)];
        }
    }
    constexpr int kNumberKinds = 27;
    int best = 0;
    Tiles result;
    for (const Tile* t : concealed.unique()) {
        const int gone = kindIndex(t);
        const bool faced = gone >= 0 && gone < kKinds;
        // The kind is taken out of the counts for this round and put back at the end of the loop
        // body, so no path in between may leave the round early.
        if (faced) {
            --counts[static_cast<std::size_t>(gone)];
        }
        KindCounts completing {};
        const auto add = [&](int kind) { ++completing[static_cast<std::size_t>(kind)]; };
        for (int q = 0; q < kKinds; ++q) {
            const int held = counts[static_cast<std::size_t>(q)];
            if (held == 0) {
                continue;
            }
            // A pair is completed by a third copy of its own kind.
            if (held >= 2) {
                add(q);
            }
            if (q >= kNumberKinds) {
                continue;
            }
            // Kinds run in nines, so q = 9 is number 1 of the second suit. The limits of 8 and 7
            // below keep q + 1 and q + 2 inside the same suit.
            const int number = q % 9 + 1;
            if (number <= 8 && counts[static_cast<std::size_t>(q + 1)] > 0) {
                // 1-2 waits on the 3, 8-9 on the 7, any other two in a row on both sides.
                if (number == 1) {
                    add(q + 2);
                } else if (number == 8) {
                    add(q - 1);
                } else {
                    add(q - 1);
                    add(q + 2);
                }
            }
            if (number <= 7 && counts[static_cast<std::size_t>(q + 2)] > 0) {
                add(q + 1);
            }
        }
        int acceptance = 0;
        for (int kind = 0; kind < kKinds; ++kind) {
            // Tiles already held cancel completions. From a lone 4, 5, 6 the shapes ask for 3, 4,
            // 5, 6 and 7 once each; the held 4, 5 and 6 cancel out, leaving 3 and 7, which add 8
            // if no copy of either has been seen.
            int left = completing[static_cast<std::size_t>(kind)] - counts[static_cast<std::size_t>(kind)];
            if (kind == gone) {
                --left;
            }
            if (left > 0) {
                acceptance += 4 - m_seen[static_cast<std::size_t>(kind)];
            }
        }
        // A better kind discards the earlier list, an equal one joins it. Since best starts at 0,
        // kinds that accept nothing are also listed until one does better.
        if (acceptance > best) {
            best = acceptance;
            result.clear();
            result.add(t);
        } else if (acceptance == best) {
            result.add(t);
        }
        if (faced) {
            ++counts[static_cast<std::size_t>(gone)];
        }
    }
    return result;
}

// Only kinds held exactly twice count as pairs, so triplets are offered for discard along with
// single tiles. Five pairs and four singles return the four singles; four pairs return an empty
// list.
Tiles AIGentleMan::sevenPairsCandidates() const
{
    const Tiles& hand = m_player->concealedTiles();
    int pairs = 0;
    Tiles candidates;
    for (const Tile* kind : hand.unique()) {
        if (hand.count(kind) == 2) {
            ++pairs;
        } else {
            candidates.add(kind);
        }
    }
    return pairs < 5 ? Tiles() : candidates;
}

// Counts what is missing from thirteen orphans: one less for each distinct terminal or honour, and
// one less for the first pair. Nine kinds without a pair give 13 - 9 = 4, and eight kinds with a
// pair give 13 - 8 - 1 = 4; both still qualify, while 5 missing does not.
Tiles AIGentleMan::orphansCandidates() const
{
    const Tiles& hand = m_player->concealedTiles();
    int missing = 13;
    Tiles candidates;
    const Tile* setAside = nullptr;
    bool setAsideAdded = false;
    for (const Tile* kind : hand.unique()) {
        if (!kind->isTerminalOrHonor()) {
            candidates.add(kind);
            continue;
        }
        --missing;
        if (hand.count(kind) < 2) {
            continue;
        }
        // The first pair is spared as the hand's one allowed double. When a second appears, either
        // could be broken, so both become candidates, the first being added only once.
        if (setAside == nullptr) {
            --missing;
            setAside = kind;
        } else {
            candidates.add(kind);
            if (!setAsideAdded) {
                candidates.add(setAside);
                setAsideAdded = true;
            }
        }
    }
    return missing > 4 ? Tiles() : candidates;
}

// Needs three triplets and a pair, or two triplets and two pairs. Single tiles are offered, and so
// is a kind held four times, as its fourth copy is spare. Two triplets, two pairs and four singles
// return the four singles.
Tiles AIGentleMan::tripletsCandidates() const
{
    const Tiles& hand = m_player->concealedTiles();
    int triplets = 0;
    int pairs = 0;
    Tiles candidates;
    for (const Tile* kind : hand.unique()) {
        const int copies = hand.count(kind);
        if (copies >= 3) {
            ++triplets;
            if (copies >= 4) {
                candidates.add(kind);
            }
        } else if (copies == 2) {
            ++pairs;
        } else {
            candidates.add(kind);
        }
    }
    const bool stands = (triplets >= 3 && pairs >= 1) || (triplets >= 2 && pairs >= 2);
    return stands ? candidates : Tiles();
}

// Counts a triplet as a pair too, unlike sevenPairsCandidates(), and asks for six rather than
// five.
bool AIGentleMan::manyPairs() const
{
    const Tiles& hand = m_player->concealedTiles();
    int pairs = 0;
    for (const Tile* kind : hand.unique()) {
        if (hand.count(kind) >= 2) {
            ++pairs;
        }
    }
    return pairs >= 6;
}

void AIGentleMan::sevenPairsScores(ScoreMap& scores, const Tiles& hand) const
{
    scores.clear();
    for (const Tile* tile : hand) {
        int& score = scores[tile];
        // The score is assigned, not added, so meeting the other copy later in the hand leaves it
        // at -100, below the 0 or more of any single tile.
        if (hand.count(tile) >= 2) {
            score = -100;
            continue;
        }
        if (tile->isHonor()) {
            score += 100;
            if (seen(tile) >= 2) {
                score += 100;
            }
        }
        if (discardedAfterRiichi(tile) || isSafeByDiscards(tile)) {
            score += 100;
        }
        if (isWallSafe(tile)) {
            score += 100;
        }
    }
}

// Each sign of safety adds 100 and the highest total is discarded. A single honour seen twice,
// neither red nor dora and not among the danger kinds, has 200 as an honour, 100 as terminal or
// honour, and 200 for the last two tests, making 500 before the rest.
void AIGentleMan::safetyScores(ScoreMap& scores, const Tiles& hand) const
{
    scores.clear();
    for (const Tile* tile : hand) {
        int& score = scores[tile];
        // Triplets are protected only on the discard right after a riichi; later they are scored
        // like other tiles.
        if (m_riichiSinceDiscard && hand.count(tile) >= 3) {
            score = -100;
            continue;
        }
        if (tile->isHonor()) {
            score += 100;
            if (seen(tile) >= 2) {
                score += 100;
            }
        }
        if (inDangerKinds(tile)) {
            score -= 100;
        }
        if (tile->isTerminalOrHonor()) {
            score += 100;
        }
        if (discardedAfterRiichi(tile) || isSafeByDiscards(tile)) {
            score += 100;
        }
        if (isWallSafe(tile)) {
            score += 100;
        }
        if (isSujiSafe(tile)) {
            score += 100;
        }
        if (!hasDangerPattern(tile)) {
            score += 100;
        }
        if (!tile->isRed()) {
            score += 100;
        }
        if (!isDora(tile)) {
            score += 100;
        }
    }
}

} // namespace kren::server::ai
