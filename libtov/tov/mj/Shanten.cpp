#include "tov/mj/Shanten.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

namespace tov::mj {

namespace {

const Tiles& orphanKinds()
{
    static const Tiles kinds("1m9m1p9p1s9s1z2z3z4z5z6z7z");
    return kinds;
}

} // namespace

Shanten::Shanten(ShantenSeat& seat)
    : m_seat(&seat)
    , m_minimum(kNotCounted)
{
}

bool Shanten::isConcealedHand() const
{
    return m_seat->isConcealed();
}

int Shanten::countOwn()
{
    return count(m_seat->concealedTiles());
}

int Shanten::count(const Tiles& tiles)
{
    m_minimum = kNotCounted;
    m_flags &= ~kLiveWaitFlag;
    m_riichiDiscards.clear();
    m_kanKinds.clear();
    m_live.fill(-1);
    if (tiles.size() > kMaxTiles) {
        reset(Tiles {});
        m_groupsNeeded = 0;
        return m_minimum;
    }
    reset(tiles.plainCopy());
    m_groupsNeeded = static_cast<std::uint32_t>(tiles.size() / 3);
    // Derived evaluators may look at every division, so only the plain
    // evaluator skips the ones that cannot matter to it.
    m_skipHopeless = typeid(*this) == typeid(Shanten);

    for (const Tile* kind : tiles.unique()) {
        if (tiles.count(kind) >= 3) {
            m_kanKinds.add(kind);
        }
    }
    bool concealed = isConcealedHand();
    if (concealed) {
        countThirteenOrphans();
        countSevenPairs();
    }
    dividePairs();
    divideMelds(0);

    m_riichiDiscards.sortUniqueKind();
    if (!hasLiveWaitFlag() || !concealed) {
        m_riichiDiscards.clear();
    }
    return m_minimum;
}

void Shanten::onPairChosen()
{
    divideMelds(0);
}

void Shanten::onMeldsDone()
{
    if (m_skipHopeless && isHopeless()) {
        return;
    }
    dividePartials(0);
}

bool Shanten::isHopeless() const
{
    // Every division below this one has the same groups and pair and at most
    // half the unplaced tiles as partial shapes, so none scores below this
    // bound. When it is above 0 and not below the minimum, their evaluation
    // would change nothing.
    int remaining = static_cast<int>(m_groupsNeeded) - static_cast<int>(melds().size());
    int shapes = static_cast<int>(size() / 2);
    int bound = 2 * remaining - std::min(shapes, remaining) - (hasPair() ? 1 : 0);
    return bound > 0 && bound >= m_minimum;
}

void Shanten::onPartialsDone()
{
    evaluate();
}

bool Shanten::isLive(const Tile* tile)
{
    if (tile == nullptr) {
        return false;
    }
    std::int8_t& known = m_live[static_cast<std::size_t>(tile->kind())];
    if (known < 0) {
        known = m_seat->isTileLive(*this, tile) ? 1 : 0;
    }
    return known == 1;
}

void Shanten::addRiichiDiscard(const Tile* tile)
{
    // Every tile here is a plain record, so keeping one entry per kind now
    // gives the same list as the sort-and-unique at the end of the count.
    if (!m_riichiDiscards.contains(tile)) {
        m_riichiDiscards.add(tile);
    }
}

void Shanten::noteShanten(int s)
{
    m_minimum = std::min(m_minimum, s);
    if (s <= 0 && !hasLiveWaitFlag() && m_seat->hasLiveWait(*this)) {
        m_flags |= kLiveWaitFlag;
    }
}

void Shanten::countThirteenOrphans()
{
    Tiles rest(tiles());
    int found = 0;
    for (const Tile* orphan : orphanKinds()) {
        if (rest.remove(orphan) != nullptr) {
            ++found;
        }
    }
    int s = 13 - found - (rest.hasTerminalOrHonor() ? 1 : 0);
    noteShanten(s);
    if (s == 0) {
        for (const Tile* t : rest) {
            if (!t->isTerminalOrHonor()) {
                m_riichiDiscards.clear();
                m_riichiDiscards.add(t);
                break;
            }
            if (rest.size() > 1) {
                addRiichiDiscard(t);
            }
        }
    } else if (s == -1) {
        for (const Tile* t : tiles()) {
            if (countInDivision(t) == 2) {
                addRiichiDiscard(t);
                break;
            }
        }
    }
}

void Shanten::countSevenPairs()
{
    const Tiles& hand = tiles();
    int n = (static_cast<int>(hand.size()) - 1) / 2;
    int kinds = 0;
    Tiles triples;
    Tiles singles;
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const Tile* t = hand[i];
        if (i > 0 && t->sameKind(hand[i - 1])) {
            continue;
        }
        ++kinds;
        int held = countInDivision(t);
        if (held >= 2) {
            --n;
            if (held >= 3) {
                triples.add(t);
            }
        } else {
            singles.add(t);
        }
    }
    if (kinds < 7) {
        n += 7 - kinds;
    }
    noteShanten(n);
    if (hand.size() == 14 && n == 0) {
        for (const Tile* t : triples.empty() ? singles : triples) {
            addRiichiDiscard(t);
        }
    }
}

void Shanten::evaluate()
{
    int g = static_cast<int>(m_groupsNeeded);
    int m = static_cast<int>(melds().size());
    int p = static_cast<int>(partials().size());
    int remaining = g - m;
    int s = 2 * remaining - std::min(p, remaining) - (hasPair() ? 1 : 0);
    m_minimum = std::min(m_minimum, s);
    if (s > 0) {
        return;
    }
    if (!hasLiveWaitFlag() && m_seat->hasLiveWait(*this)) {
        m_flags |= kLiveWaitFlag;
    }
    if (s != 0) {
        return;
    }
    if (size() == 0 && partials().size() == 1) {
        // Four groups and a partial shape: discarding one tile of it waits on the other.
        const Tiles& shape = partials().front().tiles;
        if (isLive(shape[0])) {
            addRiichiDiscard(shape[1]);
        }
        if (isLive(shape[1])) {
            addRiichiDiscard(shape[0]);
        }
    } else if (partials().size() == 1) {
        const Tiles& shape = partials().front().tiles;
        const Tile* a = shape[0];
        const Tile* b = shape[1];
        bool live = false;
        if (a->sameKind(b)) {
            live = isLive(a);
        } else if (b->sameKind(a->next(1))) {
            live = isLive(a->next(-1)) || isLive(b->next(1));
        } else if (b->sameKind(a->next(2))) {
            live = isLive(a->next(1));
        }
        if (live) {
            for (const Tile* t : tiles()) {
                addRiichiDiscard(t);
            }
        }
    } else if (size() == 2) {
        if (isLive(get(0))) {
            addRiichiDiscard(get(1));
        }
        if (isLive(get(1))) {
            addRiichiDiscard(get(0));
        }
    }
    keepTripletKanKinds();
}

void Shanten::keepTripletKanKinds()
{
    Tiles kept;
    for (const Tile* kind : m_kanKinds) {
        bool triplet = std::any_of(melds().begin(), melds().end(),
            [&](const Mentsu& group) { return group.isTriplet() && group.tiles()[0]->sameKind(kind); });
        if (triplet) {
            kept.add(kind);
        }
    }
    m_kanKinds = kept;
}

} // namespace tov::mj
