/*
 * Keeps a table's seats, turn, dora and last discard, and tells derived classes of changes through
 * virtual hooks. State is stored before its hook runs, so a hook that reads the game finds the new
 * values. Readers of the seats take the seat lock briefly and work on a copied pointer or list.
 * The lock is not recursive, so code that runs under it must not call back into the seat
 * accessors.
 */
#include "tov/mj/Game.h"

#include "tov/FormatTime.h"
#include "tov/mj/Player.h"
#include "tov/mj/SeatCode.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <iostream>

namespace tov::mj {

namespace {

// Fills the words from the system's random source in as few calls as it
// allows (one, unless a signal cuts a read short); false when it cannot.
bool readSystemRandom(std::uint32_t* words, std::size_t count)
{
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    std::size_t done = 0;
    const std::size_t total = count * sizeof(std::uint32_t);
    while (done < total) {
        const ssize_t n = getrandom(bytes + done, total - done, 0);
        if (n < 0) {
            // A signal may interrupt the call before any byte arrives; that is a retry, not a
            // failure.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::mt19937 seededEngine()
{
    std::array<std::uint32_t, std::mt19937::state_size> words {};
    // One read of the whole state instead of one device call per word.
    if (!readSystemRandom(words.data(), words.size())) {
        // Overwrites all the words, including any that a failed read had already filled.
        std::random_device device;
        std::generate(words.begin(), words.end(), [&] { return device(); });
    }
    std::seed_seq sequence(words.begin(), words.end());
    return std::mt19937(sequence);
}

} // namespace

Game::Game()
    : m_random(seededEngine())
{
}

// By now the derived part is gone, so onPlayerRemoved resolves to the empty body here. A derived
// class that needs the hook must call clearPlayers in its own destructor or earlier.
Game::~Game()
{
    clearPlayers();
}

// The hook runs even when the seat is unchanged.
void Game::setTurn(int seat)
{
    const int old = m_turn;
    m_turn = seat;
    onTurnChanged(seat, old);
}

// An override must call this one, or hasEnded() stays false.
void Game::onGameEnd(const Seats& /*order*/)
{
    m_state |= kEndedFlag;
}

void Game::setPlayer(int index, const std::shared_ptr<Player>& seat)
{
    if (seat == nullptr || index < 0 || index >= kMaxSeats) {
        return;
    }
    seat->setGame(shared_from_this());
    seat->setSeatIndex(index);
    std::lock_guard lock(m_seatLock);
    const auto place = static_cast<std::size_t>(index);
    // Index 3 on an empty list gives four entries, the first three empty.
    if (m_seats.size() <= place) {
        m_seats.resize(place + 1);
    }
    m_seats[place] = seat;
}

std::shared_ptr<Player> Game::player(int index) const
{
    std::lock_guard lock(m_seatLock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_seats.size()) {
        return nullptr;
    }
    return m_seats[static_cast<std::size_t>(index)];
}

std::shared_ptr<Player> Game::playerByCode(std::string_view code) const
{
    return player(seatFromCode(code));
}

Game::Seats Game::players() const
{
    std::lock_guard lock(m_seatLock);
    return m_seats;
}

int Game::playerCount() const
{
    std::lock_guard lock(m_seatLock);
    return static_cast<int>(
        std::count_if(m_seats.begin(), m_seats.end(), [](const auto& s) { return s != nullptr; }));
}

int Game::seatCount() const
{
    std::lock_guard lock(m_seatLock);
    return static_cast<int>(m_seats.size());
}

int Game::nextSeat() const
{
    const int seats = seatCount();
    if (seats == 0) {
        return -1;
    }
    // The turn may hold anything a command carried; keep the answer a seat.
    const int next = (m_turn + 1) % seats;
    // The remainder takes the sign of the dividend: with four seats, turn 3 gives 0, while turn -3
    // gives -2 and so 2.
    return next < 0 ? next + seats : next;
}

void Game::startRound()
{
    for (const std::shared_ptr<Player>& seat : players()) {
        if (seat != nullptr) {
            seat->resetRound();
        }
    }
    m_dora.clear();
    // The records of the last hand are gone from every seat's list.
    m_lastDiscard.reset();
    // Comes last so that onTurnChanged sees the new hand's cleared state.
    setTurn(m_dealer);
}

void Game::addDora(const Tile* tile)
{
    if (tile == nullptr) {
        return;
    }
    m_dora.add(tile);
    onTileSeen(tile);
}

std::shared_ptr<DiscardRecord> Game::discard(Player& seat, const DiscardRecord& record)
{
    std::shared_ptr<DiscardRecord> stored = seat.discard(record);
    if (stored != nullptr) {
        // Shares the record with the caller; a refused discard leaves the previous one in place.
        m_lastDiscard = stored;
    }
    return stored;
}

void Game::clearGame(Player& seat)
{
    const std::string& seatGame = seat.gameId();
    if (seatGame.empty()) {
        return;
    }
    if (seatGame == m_gameId) {
        // Detached first, so onGameCleared runs on a seat that has already left.
        seat.detachFromGame();
        seat.onGameCleared();
        return;
    }
    std::cerr << formatTime("%F %T") << " Game::clearGame() failed. game:" << m_gameId
              << " / game on player:" << seatGame << " / " << std::endl;
}

void Game::clearPlayers()
{
    // Holds the seats alive until their hooks have run, after the list is emptied.
    Seats removed;
    {
        std::lock_guard lock(m_seatLock);
        for (const std::shared_ptr<Player>& seat : m_seats) {
            if (seat != nullptr) {
                // Runs under the seat lock, onGameCleared included. A seat of another game stays
                // attached to it but is still dropped from this list.
                clearGame(*seat);
                removed.push_back(seat);
            }
        }
        m_seats.clear();
    }
    for (const std::shared_ptr<Player>& seat : removed) {
        onPlayerRemoved(seat);
    }
}

} // namespace tov::mj
