#pragma once

// The game-server client: the mirrored table (a `mj::Game`), the connection
// thread that talks to the server and that thread's listener, in one object.
// It answers the greeting, applies every game command to the seats and hands,
// keeps what the last prompt offered the own seat (call, quad and riichi
// candidates) and the copies of each tile kind not yet seen, and numbers the
// own answers after the prompts they answer.
//
// Threads: `onCommand` changes the table on whichever thread calls it (the
// socket thread by default; a derived client may queue commands and call it
// from its update thread), and the table is read on that same thread. `send`,
// `post` and `setLogger` may be used from any thread. Always owned through a
// shared pointer: `connect` binds it so the socket thread keeps it alive.

#include "tov/Command.h"
#include "tov/Logger.h"
#include "tov/mj/Game.h"
#include "tov/mj/Player.h"
#include "tov/mj/Tile.h"
#include "tov/mj/TilesList.h"
#include "tov/socket/TcpSocket.h"
#include "tov/thread/SocketThread.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tov::client {

class Client : public mj::Game, public thread::SocketThread, public thread::SocketThread::Listener {
public:
    // Values of `clientState`.
    static constexpr std::int32_t kStateInitial = 0; // constructed, or closed
    static constexpr std::int32_t kStateSeated = 1; // the own seat has its player
    static constexpr std::int32_t kStateStarted = 2; // "gamestart"
    static constexpr std::int32_t kStateEnded = 3; // "gameend"

    // Bits of `flags`.
    static constexpr std::uint32_t kFlagReconnect = 1; // the last numbered command carried "reconnect"

    // Keyed by plain records; a red tile counts as its plain kind.
    using UnseenCounts = std::map<const mj::Tile*, std::int32_t, mj::TileOrder>;

    explicit Client(std::shared_ptr<socket::TcpSocket> socket);
    ~Client() override;

    // As a table.
    int wallCount() const override { return m_wallCount; }
    void onTileSeen(const mj::Tile* tile) override;
    void onGameEnd(const Seats& order) override;

    // The client's own hooks.
    virtual std::shared_ptr<mj::Player> createPlayer();
    virtual void onPlayerAdded(const std::shared_ptr<mj::Player>& /*player*/) { }
    // Runs on every answer just before it is queued.
    virtual void prepareCommand(Command& /*command*/) { }
    virtual void onGameStart() { }

    // As the socket thread's listener.
    void onCommand(Command& command) override;

    // The greeting answer; the owner may add parameters before connecting.
    Command& helloCommand() { return m_helloCommand; }
    void setName(const std::string& name);

    // Binds this object (std::bad_weak_ptr when no shared pointer owns it),
    // connects and starts the socket thread; false when the connection fails.
    bool connect(const std::string& host, int port);
    // Closes the socket, stops the thread and returns to the initial state.
    void close();
    // Queues the answer numbered after the prompt it answers.
    bool send(Command answer, const Command& prompt);
    // Logs the raw line when a logger is set (credential parameters, any key
    // holding "pass", "secret" or "token", written as "***"), then queues it
    // while connected.
    bool post(const Command& command);
    // The raw line as it is logged: credential parameters as "***".
    static std::string loggedText(const Command& command);

    std::shared_ptr<mj::Player> ownPlayer() const { return player(m_ownSeat); }

    std::int32_t clientState() const { return m_state; }
    std::int32_t ownSeat() const { return m_ownSeat; }
    const mj::TilesList& ponCandidates() const { return m_ponCandidates; }
    const mj::TilesList& chiCandidates() const { return m_chiCandidates; }
    const mj::TilesList& kanCandidates() const { return m_kanCandidates; }
    const mj::TilesList& riichiCandidates() const { return m_riichiCandidates; }
    const UnseenCounts& unseenCounts() const { return m_unseenCounts; }
    // 0 for the hidden tile, none, or a kind outside the configuration.
    std::int32_t unseenCount(const mj::Tile* tile) const;
    std::uint32_t flags() const { return m_flags; }
    bool isReconnect() const { return (m_flags & kFlagReconnect) != 0; }

    std::shared_ptr<Logger> logger() const;
    void setLogger(std::shared_ptr<Logger> logger);

private:
    // Logs a server line that is ignored as a whole (to the logger at WARN,
    // else to standard error), shortened and without credentials.
    void refuse(const Command& command, std::string_view reason);
    void onHello(const Command& command);
    void onSeat(const Command& command);
    void onPlayer(const Command& command);
    void onGameEndCommand(const Command& command);
    void onKyokuStart(const Command& command);
    void onPoint(const Command& command);
    void onHaipai(const Command& command);
    void onTsumo(const Command& command);
    void onOpen(const Command& command);
    void onSutehai(const Command& command);
    void onSay(const Command& command);
    void onNakiPrompt(const Command& command);
    void onSutehaiPrompt(const Command& command);
    void resetUnseenCounts();

    Command m_helloCommand;
    std::atomic<std::int32_t> m_state { kStateInitial }; // polled by the owner's threads
    std::int32_t m_ownSeat = 0;
    std::int32_t m_wallCount = 0;
    mj::TilesList m_ponCandidates;
    mj::TilesList m_chiCandidates;
    mj::TilesList m_kanCandidates;
    mj::TilesList m_riichiCandidates;
    UnseenCounts m_unseenCounts;
    std::uint32_t m_flags = 0;
    mutable std::mutex m_loggerMutex; // the logger is set from one thread and used from others
    std::shared_ptr<Logger> m_logger;
};

} // namespace tov::client
