#pragma once

// How many tile exchanges a hand is from ready: 0 ready (tenpai), -1
// complete, more is further away. A count also leaves behind the discards
// that keep a fourteen-tile hand ready on a live wait (riichi discards) and
// the kinds that may become a closed quad without changing the wait (kan
// kinds). Each seat owns one evaluator; the computer players derive theirs.
//
// Within one count a tile's liveness cannot change (the division only moves
// the counted tiles around), so the seat is asked once per kind. The plain
// evaluator (not a derived one) reads a hand of up to fourteen table tiles,
// at most four of a kind, from per-kind counts and divides nothing. The
// minimum comes from the suit tables (SuitShapes). Above 0 no division
// could set the flag, list a discard or narrow the kan kinds, so that is the
// whole result. At or below 0 only the divisions at 0 or -1 matter; it lists
// those as covers of the counts by groups and at most five leftover tiles,
// each suit's covers read from a table made once (a suit of up to nine
// tiles) and a suit that leaves nothing over read as one cover, and reads
// the flag, the riichi discards and the kan kinds from them as the
// division would, taking a division's wait by the seat's rule (ShantenSeat)
// from its per-kind liveness answers. The count itself needs only the flag:
// a complete regular form has it at once, and otherwise it asks the seat
// about the kinds the divisions at 0 wait on (ReadyWaits), read from the
// counts. The riichi discards and kan kinds of such a hand are read when
// first asked for, from the counts kept (most counts are never asked: a
// seat asks when it may declare riichi or is in riichi), so the seat's
// liveness answers must stand until then, and asking is a change to the
// evaluator, for one thread at a time as counting is. Other hands are divided, skipping the partial stage
// of a division whose every completion would score above 0 and no better
// than the minimum already found. Derived evaluators see every division.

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
    // The minimum `count` gives, from the suit tables alone, with seven
    // pairs and thirteen orphans when `concealed`; kNotCounted for a hand the
    // tables do not cover (more than fourteen tiles, a hidden or missing
    // tile, a kind held five times). Asks no seat and leaves no results.
    static int tableMinimum(const Tiles& tiles, bool concealed);
    // Builds the tables counts read (about 40 ms, once per process, safe
    // from any thread), which the first count would otherwise build: a game
    // client calls it as it connects, before its socket thread counts.
    static void buildTables();
    int countOwn();

    int minimum() const { return m_minimum; }
    std::uint32_t flags() const { return m_flags; }
    bool hasLiveWaitFlag() const { return (m_flags & kLiveWaitFlag) != 0; }
    std::uint32_t groupsNeeded() const { return m_groupsNeeded; }
    const Tiles& riichiDiscards() const
    {
        // An open hand has none, whatever its readings.
        if (m_ready.concealed) {
            readLaterResults();
        }
        return m_riichiDiscards;
    }
    const Tiles& kanKinds() const
    {
        readLaterResults();
        return m_kanKinds;
    }

    // Seven pairs and thirteen orphans count only when this is true.
    virtual bool isConcealedHand() const;

protected:
    void onPairChosen() override;
    void onMeldsDone() override;
    void onPartialsDone() override;

    // The per-division step: minimum, live-wait flag, riichi discards, kan kinds.
    void evaluate();

    ShantenSeat& seat() const { return *m_seat; }

    // Every division below the current one (its pair and groups placed, the
    // partial stage to come) scores above 0 and no lower than the minimum
    // already found: none would change the minimum, the flag, the riichi
    // discards or the kan kinds.
    bool isHopeless() const;

private:
    // A hand the suit tables cover and put at or below ready, as a count
    // leaves it for reading.
    struct ReadyHand {
        std::array<std::uint8_t, Tile::kFaceKinds> counts; // per kind
        std::array<std::uint32_t, 3> suitKeys; // the number suits' (SuitShapes::kKeySteps)
        int tiles;
        std::uint64_t thrice; // kinds held three times or more
        bool concealed;
        // Seven pairs or thirteen orphans may be at or below ready.
        bool special;
        // The regular form alone is complete.
        bool regularComplete;
    };
    // Flag, riichi discards and kan kinds of `m_ready` from its per-kind
    // counts, without dividing; with `flagOnly`, the flag alone, reading no
    // further than it takes to set it. False when the hand has more
    // readings than are listed at once.
    bool readReadyHand(bool flagOnly);
    // The riichi discards and kan kinds of the hand last counted, if they
    // are still to be read.
    void readLaterResults() const
    {
        if (m_resultsLater || m_kanKindsLater) {
            const_cast<Shanten*>(this)->readResultsNow();
        }
    }
    void readResultsNow();
    // The kinds held three times or more, into `m_kanKinds`, if still to be listed.
    void listKanKinds();
    void readReadyHandResults();
    // Walks the divisions, from a clean start: for a hand the tables do not
    // cover, or with more readings than are listed at once.
    void divideAfterAll(bool concealed);
    void readThirteenOrphans(const std::uint8_t* counts, int tiles);
    void readSevenPairs(const std::uint8_t* counts, int tiles);
    bool anyKindLive(const std::uint8_t* counts);
    bool isKindLive(int kind);
    // Whether the one-shape wait of kinds a <= b is live, as the seat reads it.
    bool isShapeWaitLive(int a, int b);
    void noteLiveWait(bool live);
    void countThirteenOrphans();
    void countSevenPairs();
    void noteShanten(int s);
    bool isLive(const Tile* tile);
    void addRiichiDiscard(const Tile* tile);
    void noteRiichiKind(int kind);
    // The riichi discards noted, in tile order, into the list the count leaves.
    void listRiichiDiscards(bool concealed);
    // Keeps only the kan kinds whose kind is the first tile of a placed triplet.
    void keepTripletKanKinds();

    ShantenSeat* m_seat;
    std::uint32_t m_groupsNeeded = 0;
    int m_minimum;
    std::uint32_t m_flags = 0;
    bool m_skipHopeless = false;
    Tiles m_riichiDiscards;
    // The kinds noted as riichi discards so far in this count.
    std::uint64_t m_riichiKinds = 0;
    Tiles m_kanKinds;
    // A count by the tables lists the kinds it holds three times or more
    // (as their plain records where it holds one) when first read.
    std::uint64_t m_kanThrice = 0;
    std::uint64_t m_kanPlainHeld = 0;
    bool m_kanKindsLater = false;
    // Per kind: -1 not asked yet this count, else the seat's answer.
    std::array<std::int8_t, Tile::kKindCount> m_live {};
    ReadyHand m_ready {};
    // The last count left `m_ready`'s riichi discards and kan kinds unread.
    bool m_resultsLater = false;
};

} // namespace tov::mj
