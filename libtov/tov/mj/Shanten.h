#pragma once

// How many tile exchanges a hand is from ready: 0 ready (tenpai), -1
// complete, more is further away. A count also leaves behind the discards
// that keep a fourteen-tile hand ready on a live wait (riichi discards) and
// the kinds that may become a closed quad without changing the wait (kan
// kinds). Each seat owns one evaluator; the computer players derive theirs.
//
// Within one count a tile's liveness cannot change (the division only moves
// the counted tiles around), so the seat is asked once per kind. The plain
// evaluator (not a derived one) takes two shortcuts that change none of the
// results. It reads the minimum from the suit tables (SuitShapes) for a hand
// of up to fourteen table tiles, at most four of a kind: above 0 no division
// could set the flag, list a discard or narrow the kan kinds, so it resets
// the division to the hand and divides nothing. Dividing a ready hand, it
// skips the partial stage of a division whose every completion would score
// above 0 and no better than the minimum already found. Derived evaluators
// see every division.

#include "tov/mj/Divider.h"
#include "tov/mj/ShantenSeat.h"
#include "tov/mj/Tiles.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tov::mj {

class Shanten : public Divider {
public:
    static constexpr std::uint32_t kLiveWaitFlag = 1;
    // The largest hand counted: a hand and its draw under any rule set this
    // library plays. The division search grows exponentially with the hand,
    // so a longer list is refused: its count is kNotCounted and no flag is set.
    static constexpr std::size_t kMaxTiles = 18;
    static constexpr int kNotCounted = std::numeric_limits<int>::max();

    explicit Shanten(ShantenSeat& seat);

    // Counts the tiles (red tiles as their plain kind) and returns the minimum.
    int count(const Tiles& tiles);
    int countOwn();

    int minimum() const { return m_minimum; }
    std::uint32_t flags() const { return m_flags; }
    bool hasLiveWaitFlag() const { return (m_flags & kLiveWaitFlag) != 0; }
    std::uint32_t groupsNeeded() const { return m_groupsNeeded; }
    const Tiles& riichiDiscards() const { return m_riichiDiscards; }
    const Tiles& kanKinds() const { return m_kanKinds; }

    // Seven pairs and thirteen orphans count only when this is true.
    virtual bool isConcealedHand() const;

protected:
    void onPairChosen() override;
    void onMeldsDone() override;
    void onPartialsDone() override;

    // The per-division step: minimum, live-wait flag, riichi discards, kan kinds.
    void evaluate();

    ShantenSeat& seat() const { return *m_seat; }

private:
    void countThirteenOrphans();
    void countSevenPairs();
    void noteShanten(int s);
    bool isHopeless() const;
    bool isLive(const Tile* tile);
    void addRiichiDiscard(const Tile* tile);
    // Keeps only the kan kinds whose kind is the first tile of a placed triplet.
    void keepTripletKanKinds();

    ShantenSeat* m_seat;
    std::uint32_t m_groupsNeeded = 0;
    int m_minimum;
    std::uint32_t m_flags = 0;
    bool m_skipHopeless = false;
    Tiles m_riichiDiscards;
    Tiles m_kanKinds;
    // Per kind: -1 not asked yet this count, else the seat's answer.
    std::array<std::int8_t, Tile::kKindCount> m_live {};
};

} // namespace tov::mj
