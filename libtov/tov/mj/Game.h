#pragma once

// One table as the server reports it: seats, dealer, round, honba, deposit,
// dora, whose turn it is and the last discard. The protocol client derives
// from it and drives it from the server's commands; the virtual operations
// with empty bodies are the hooks through which derived classes learn of
// changes. Always owned through a shared pointer: seats keep a weak
// reference back.
//
// The seats list is guarded by the seat lock; everything else is changed by
// the one thread that delivers the server's commands.

#include "tov/bignum.h"
#include "tov/mj/Config.h"
#include "tov/mj/DiscardRecord.h"
#include "tov/mj/Tiles.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tov::mj {

class Player;

class Game : public std::enable_shared_from_this<Game> {
public:
    using Seats = std::vector<std::shared_ptr<Player>>;

    static constexpr std::uint32_t kEndedFlag = 2;
    // Seat codes name at most 26 x 10 seats.
    static constexpr int kMaxSeats = 260;

    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    // Detaches every seat, as clearPlayers does.
    virtual ~Game();

    virtual void setTurn(int seat);
    // Tiles left to draw; -1 when unknown.
    virtual int wallCount() const { return -1; }
    virtual void onTileSeen(const Tile* /*tile*/) { }
    // The seats in the order of the final result; marks the game ended.
    virtual void onGameEnd(const Seats& order);
    virtual void onTurnChanged(int /*newSeat*/, int /*oldSeat*/) { }
    virtual void onPlayerRemoved(const std::shared_ptr<Player>& /*seat*/) { }

    // Places the seat at `index`, growing the list with empty entries as
    // needed. The game must be owned by a shared pointer (std::bad_weak_ptr
    // otherwise). A missing seat or an index outside 0 to kMaxSeats - 1
    // changes nothing.
    void setPlayer(int index, const std::shared_ptr<Player>& seat);
    // Empty when the index is out of range or the place is empty.
    std::shared_ptr<Player> player(int index) const;
    std::shared_ptr<Player> playerByCode(std::string_view code) const;
    Seats players() const;
    // Places that hold a seat.
    int playerCount() const;
    // Length of the seats list, empty places included.
    int seatCount() const;
    // The seat after the one whose turn it is; -1 while there are no seats.
    int nextSeat() const;

    // A new hand: every seat's round state reset, the dora list and the last
    // discard emptied, the turn given to the dealer.
    void startRound();
    void addDora(const Tile* tile);
    // The seat discards; the stored record becomes the last discard. A
    // record without a tile changes nothing and gives an empty pointer.
    std::shared_ptr<DiscardRecord> discard(Player& seat, const DiscardRecord& record);

    // Detaches the seat when it belongs to this game; a seat of another game
    // is left attached and the mismatch is written to standard error.
    void clearGame(Player& seat);
    // Detaches and drops every seat; onPlayerRemoved runs for each after the
    // seat lock is released.
    void clearPlayers();

    const std::shared_ptr<Config>& rules() const { return m_rules; }
    void setRules(std::shared_ptr<Config> rules) { m_rules = std::move(rules); }
    std::mt19937& random() { return m_random; }
    const std::string& gameId() const { return m_gameId; }
    void setGameId(std::string id) { m_gameId = std::move(id); }
    int dealer() const { return m_dealer; }
    void setDealer(int seat) { m_dealer = seat; }
    int roundNumber() const { return m_roundNumber; }
    void setRoundNumber(int round) { m_roundNumber = round; }
    int honba() const { return m_honba; }
    void setHonba(int count) { m_honba = count; }
    const Bignum& deposit() const { return m_deposit; }
    void setDeposit(const Bignum& points) { m_deposit = points; }
    // Dora and ura-dora tiles (the dora themselves) in the order announced.
    const Tiles& dora() const { return m_dora; }
    int turn() const { return m_turn; }
    const std::shared_ptr<DiscardRecord>& lastDiscard() const { return m_lastDiscard; }
    std::uint32_t state() const { return m_state; }
    bool hasEnded() const { return (m_state & kEndedFlag) != 0; }

private:
    std::shared_ptr<Config> m_rules;
    // Seeded from the system's random device; left for derived classes to draw from.
    std::mt19937 m_random;
    std::string m_gameId;
    Seats m_seats;
    int m_dealer = 0;
    int m_roundNumber = 0;
    int m_honba = 0;
    Bignum m_deposit;
    Tiles m_dora;
    int m_turn = 0;
    std::shared_ptr<DiscardRecord> m_lastDiscard;
    std::uint32_t m_state = 0;
    mutable std::mutex m_seatLock;
};

} // namespace tov::mj
