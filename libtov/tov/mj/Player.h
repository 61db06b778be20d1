#pragma once

// One seat at the table: its hand (concealed tiles, groups, discards),
// points, riichi marks and winds, with its own shanten evaluator and last
// winning-hand result kept up to date as the hand changes. The battle screen
// and the protocol client derive from it; virtual operations with empty
// bodies are their hooks.
//
// The seat answers the evaluator's live-tile questions: a tile is live while
// not every copy in play is in the seat's own division and table groups.
// Call candidates and the server's group text are handled here as well.

#include "tov/bignum.h"
#include "tov/mj/AgariResult.h"
#include "tov/mj/DiscardRecord.h"
#include "tov/mj/Hand.h"
#include "tov/mj/Mentsu.h"
#include "tov/mj/Shanten.h"
#include "tov/mj/ShantenSeat.h"
#include "tov/mj/Tiles.h"
#include "tov/mj/TilesList.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tov::mj {

class Game;

class Player : public Hand, public ShantenSeat {
public:
    // Bits of `marks`.
    static constexpr std::uint32_t kFirstTurn = 1u << 0; // no discard or call yet this hand
    static constexpr std::uint32_t kRiichi = 1u << 1;
    static constexpr std::uint32_t kRiichiBeforeDiscard = 1u << 2; // riichi stood before the latest discard
    static constexpr std::uint32_t kDoubleRiichi = 1u << 3;
    static constexpr std::uint32_t kIppatsu = 1u << 4;
    static constexpr std::uint32_t kTenpai = 1u << 5; // declared at an exhaustive draw
    static constexpr std::uint32_t kReplacementDraw = 1u << 7;
    static constexpr std::uint32_t kRobbingQuad = 1u << 8; // the win being checked robs a quad

    // Concealed tiles a seat may hold without rules: a hand and its draw.
    static constexpr std::size_t kDefaultConcealedLimit = 14;

    Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player() override;

    // Adds the dealt tiles to the concealed tiles (emptied by resetRound).
    // Tiles that would take the hand past concealedLimit() are refused as a
    // whole: the seat stays as it was.
    virtual void setHand(const Tiles& tiles);
    // Empties the hand and clears every mark but the first turn.
    virtual void resetRound();
    bool isTileLive(const Shanten& evaluator, const Tile* tile) override;
    bool hasLiveWait(const Shanten& evaluator) override;
    virtual void onHandShown(const Tiles& /*tiles*/) { }
    // Marks the game's last discard as called when the group took it.
    virtual void onMeldCalled(const std::shared_ptr<Mentsu>& group);
    virtual void onQuadAdded(const std::shared_ptr<Mentsu>& /*group*/, const Tile* /*tile*/) { }
    // Tells the game that a tile became visible; none is ignored.
    virtual void notifySeen(const Tile* tile);
    virtual void setGame(const std::shared_ptr<Game>& game);
    // Adds the drawn tile (a draw without a tile adds the hidden tile, since
    // the seat did draw one) and answers whether the hand now wins. A draw
    // into a full hand (concealedLimit()) is refused: nothing changes, false.
    virtual bool draw(const Tile* tile, bool replacement);
    // Removes the tile from the hand and stores the record; a record without
    // a tile changes nothing and gives an empty pointer.
    virtual std::shared_ptr<DiscardRecord> discard(const DiscardRecord& record);
    virtual void onGameChanged(const std::shared_ptr<Game>& /*previous*/) { }
    virtual void onGameCleared() { }
    virtual void onPointsSet(const Bignum& /*value*/) { }
    virtual void onPointsAdded(const Bignum& /*value*/) { }
    virtual void onDiscarded(const std::shared_ptr<DiscardRecord>& /*record*/) { }

    // The most concealed tiles the seat holds: the rules' hand plus the draw
    // (kDefaultConcealedLimit without rules), never above Shanten::kMaxTiles.
    std::size_t concealedLimit() const;
    // Whether `more` tiles still fit beside the concealed ones.
    bool canHoldMore(std::size_t more) const
    {
        return more <= concealedLimit() - std::min(concealedLimit(), m_concealed.size());
    }

    bool isConcealed() const override;
    const Tiles& concealedTiles() const override { return m_concealed; }

    std::shared_ptr<Game> game() const { return m_game.lock(); }
    const std::string& gameId() const { return m_gameId; }

    void addPoints(const Bignum& value);
    void setPoints(const Bignum& value);
    const Bignum& points() const { return m_points; }

    // 0 while riichi is declared, otherwise the evaluator's minimum.
    int shanten() const;
    // Some ready division waits on a live tile.
    bool isTenpai() const { return m_evaluator.hasLiveWaitFlag(); }
    const Tiles& riichiDiscards() const { return m_evaluator.riichiDiscards(); }
    bool isFirstTurn() const { return (m_marks & kFirstTurn) != 0; }
    bool isRiichi() const { return (m_marks & kRiichi) != 0; }
    bool isDealer() const;
    bool isWallEmpty() const;
    void declareTenpai() { m_marks |= kTenpai; }
    int meldCount() const { return static_cast<int>(m_groups.size()); }
    // Empty when out of range.
    std::shared_ptr<Mentsu> meld(int index) const;
    bool hasUnknown() const { return m_concealed.hasUnknown(); }
    // The drawn tile as tsumogiri when there is one, else the last concealed
    // tile; a record without a tile when the hand is empty.
    DiscardRecord defaultDiscard() const;
    // Whether the hand wins with the tile (ron, or robbing a quad), or with
    // the drawn tile when none is given; the reading is kept in result().
    bool checkAgari(const Tile* tile, bool robbingQuad);

    // Call candidates on another seat's discard, and own-turn quads; every
    // distinct set of own tiles, red and plain fives being different choices.
    // None for a hand past concealedLimit().
    TilesList chiCandidates(const Tile* offered) const;
    TilesList ponCandidates(const Tile* offered) const;
    TilesList kanCandidates(const Tile* offered) const;
    // Four-tile lists (closed quads) and one-tile lists (added quads).
    TilesList selfKanCandidates() const;
    // The listed tiles are in hand and may become a closed quad now; during
    // riichi only with the drawn tile's kind when that keeps every wait.
    bool canAnkan(const Tiles& tiles) const;
    bool canCallQuad(const Tile* tile) const;
    // The triplet an added quad of this very tile would extend.
    std::shared_ptr<Mentsu> findPonFor(const Tile* tile) const;
    // Rebuilds groups (and possibly the concealed tiles) from the server's
    // group text; the called tile belongs to the first bracketed item. Says
    // whether the whole text was read; what was read before a fault stays.
    // A text whose shown hand is past concealedLimit() changes nothing.
    bool openMeld(std::string_view text, const Tile* called);

    std::uint32_t marks() const { return m_marks; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    // Two further point values kept for the game; this library does not use them.
    Bignum& extraPoints(int index) { return m_extraPoints.at(static_cast<std::size_t>(index)); }
    int finalRank() const { return m_finalRank; }
    void setFinalRank(int rank) { m_finalRank = rank; }
    int seatIndex() const { return m_seatIndex; }
    void setSeatIndex(int index) { m_seatIndex = index; }
    const Tile* roundWind() const { return m_roundWind; }
    void setRoundWind(const Tile* wind) { m_roundWind = wind; }
    const Tile* seatWind() const { return m_seatWind; }
    void setSeatWind(const Tile* wind) { m_seatWind = wind; }
    const Tile* drawnTile() const { return m_drawnTile; }
    const std::shared_ptr<DiscardRecord>& lastDiscard() const { return m_lastDiscard; }
    const Shanten& evaluator() const { return m_evaluator; }
    const AgariResult& result() const { return m_result; }

private:
    friend class Game;
    // Called by the game that owns the seat.
    void detachFromGame();

    void recountUnlessHidden();
    // Takes the tile's record out of the concealed tiles, or a hidden tile in
    // its place (reporting the tile as seen) when the record is not there.
    void takeFromHand(const Tile* tile);
    void makeGroup(const Tiles& listed, const Tile* called);
    void extendTriplet(const Tiles& listed, const Tile* called);
    int copiesInPlay(const Tile* tile) const;

    std::weak_ptr<Game> m_game;
    std::string m_gameId;
    std::uint32_t m_marks = 0;
    std::string m_name = "noname";
    Bignum m_points;
    std::array<Bignum, 2> m_extraPoints;
    int m_finalRank = 0;
    int m_seatIndex = -1;
    const Tile* m_roundWind = nullptr;
    const Tile* m_seatWind = nullptr;
    const Tile* m_drawnTile = nullptr;
    std::shared_ptr<DiscardRecord> m_lastDiscard;
    Shanten m_evaluator;
    AgariResult m_result;
};

} // namespace tov::mj
