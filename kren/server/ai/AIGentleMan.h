#pragma once

// The computer player the battle plays the local seat with. Beside the base
// player's hand evaluation it keeps what a careful player watches during a
// deal: the copies of each kind seen, every seat's discards in order, what
// was discarded while a riichi stood, the riichi count and every seat's
// points. From that record it judges single tiles (safe by the wall, by
// suji, by the table's discards; dangerous by the discarders' patterns) and
// the standing (last, top).
//
// Discards: by shape (irregular-form candidates, then tile acceptance) or
// plainly by the regular scores; once a riichi threatens, a dangerous pick is
// replaced by the safest tile held, and the player turns defensive when it is
// top, holds little dora in its melds or the player to move is in riichi.
// Calls: it always wins when it can, never makes an open kan, calls pon or
// chi only toward a value-honour hand and calls nothing while defensive.
//
// Seat codes that name no seat of the record (0 to 3) are ignored.
// Threads: the update thread of the battle; nothing is locked.

#include "kren/server/ai/AIBot.h"

#include "tov/bignum.h"
#include "tov/mj/Tile.h"
#include "tov/mj/Tiles.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kren::server::ai {

// The 34 kinds as the record walks them, and the seven honours.
const tov::mj::Tiles& allKinds();
const tov::mj::Tiles& honourKinds();

class AIGentleMan : public AIBot {
public:
    static constexpr int kSeats = 4;
    static constexpr int kKinds = 34;
    static constexpr int kShapeStrategy = 1;

    // Per kind, indexed by suit * 9 + number - 1 (m, p, s, z): the record's
    // maps keyed by kind, in the same suit-then-number order.
    using KindCounts = std::array<int, kKinds>;
    using KindFlags = std::array<bool, kKinds>;

    explicit AIGentleMan(std::shared_ptr<tov::mj::Player> player);
    ~AIGentleMan() override;

    void onKyokuStart(const tov::Command& command) override;
    void onTileShown(const tov::Command& command) override;
    void onTsumo(const tov::Command& command) override;
    void onSutehai(const tov::Command& command) override;
    void onRichi(const tov::Command& command) override;
    void onHaipai(const tov::Command& command) override;
    void onOpen(const tov::Command& command) override;
    void onPoint(const tov::Command& command) override;

    const tov::mj::Tile* chooseDiscard() override;
    tov::mj::Tiles chooseCandidate(const tov::mj::TilesList& candidates, int bias) override;
    tov::Command decideRon(const tov::mj::Tile* tile) override;
    tov::Command decidePon(const tov::mj::Tile* tile) override;
    tov::Command decideChi(const tov::mj::Tile* tile) override;
    tov::Command decideKan(const tov::mj::Tile* tile) override;
    tov::Command decideAnkan(const tov::mj::Tile* tile) override;
    tov::Command decideKakan(const tov::mj::Tile* tile) override;
    tov::Command decideTsumo() override;

    // Table reading.
    void resetDeal();
    void countSeen(const tov::mj::Tiles& tiles);
    int doraInMelds() const;
    bool isWallSafe(const tov::mj::Tile* tile) const;
    bool isSujiSafe(const tov::mj::Tile* tile) const;
    bool hasDangerPattern(const tov::mj::Tile* tile) const;
    bool isSafeByDiscards(const tov::mj::Tile* tile) const;
    bool discardedAfterRiichi(const tov::mj::Tile* tile) const;
    bool inDangerKinds(const tov::mj::Tile* tile) const;
    bool isDangerous(const tov::mj::Tile* tile) const;
    bool isLast() const;
    bool isTop() const;
    bool turnPlayerInRiichi() const;
    void updateDangerKinds();

    // Discard choice.
    const tov::mj::Tile* shapeChoice();
    const tov::mj::Tile* plainChoice();
    tov::mj::Tiles acceptanceCandidates() const;
    tov::mj::Tiles sevenPairsCandidates() const;
    tov::mj::Tiles orphansCandidates() const;
    tov::mj::Tiles tripletsCandidates() const;
    bool manyPairs() const;
    void sevenPairsScores(ScoreMap& scores, const tov::mj::Tiles& hand) const;
    void safetyScores(ScoreMap& scores, const tov::mj::Tiles& hand) const;

    // Calls.
    bool hasValueTriplet() const;

    int strategy() const { return m_strategy; }
    void setStrategy(int strategy) { m_strategy = strategy; }
    int seen(const tov::mj::Tile* tile) const;
    int afterRiichi(const tov::mj::Tile* tile) const;
    int discardsOf(int seat, const tov::mj::Tile* tile) const;
    const std::vector<int>& discardOrder(int seat) const
    {
        return m_discardOrder.at(static_cast<std::size_t>(seat));
    }
    const KindFlags& dangerKinds() const { return m_dangerKinds; }
    int turnCount() const { return m_turnCount; }
    int riichiCount() const { return m_riichiCount; }
    bool isDefensive() const { return m_defensive; }
    bool riichiSinceDiscard() const { return m_riichiSinceDiscard; }
    const tov::Bignum& trackedPoints(int seat) const { return m_points.at(static_cast<std::size_t>(seat)); }

private:
    // The seat of a command's seat code, or -1 when it names none of ours.
    static int seatOf(const tov::Command& command);
    int ownSeat() const;
    // Seats of the table that the per-seat record holds.
    int tableSeats() const;
    // Copies of the tile's kind among the concealed tiles.
    int held(const tov::mj::Tile* tile) const;
    bool isValueHonour(const tov::mj::Tile* tile) const;
    bool isDora(const tov::mj::Tile* tile) const;
    // The walk shared by both strategies over the allowed kinds.
    const tov::mj::Tile* walk(const ScoreMap& scores, const tov::mj::Tiles& allowed,
        const tov::mj::Tile* first, bool highestWins) const;
    const tov::mj::Tile* chooseFrom(const tov::mj::Tiles& candidates);
    tov::Command refuse() const;

    KindCounts m_seen {};
    KindCounts m_afterRiichi {};
    std::array<KindCounts, kSeats> m_discardsBySeat {};
    std::array<std::vector<int>, kSeats> m_discardOrder;
    KindFlags m_dangerKinds {};
    int m_strategy = kShapeStrategy;
    int m_turnCount = 0;
    int m_riichiCount = 0;
    bool m_defensive = false;
    bool m_riichiSinceDiscard = false;
    std::array<tov::Bignum, kSeats> m_points;
};

} // namespace kren::server::ai
