#pragma once

// The game's handle on the binary cache: a thread object that starts and
// stops the process-wide binary-cache client with the cache server's host and
// base port, offers getData and setData to the rest of the game, and every
// 100 ms delivers the completions of finished cache tasks on its own thread.
//
// Threads: getData and setData may be called from any thread; every callback
// of an accepted request runs on the binary-server thread (receivers hand
// results on themselves). begin and stop are called by one owner, one at a
// time. The object must be owned by a shared pointer (make it with
// std::make_shared): its thread and its completions hold references to it.
//
// A request refused (not begun, not yet running, or stopping) gets its
// callback (-1, key, empty blob) at once on the caller's thread and false.
// A request accepted before `stop` always gets its callback, on the
// binary-server thread: stop ends unfinished tasks with bincache::kStopping
// and delivers them before the thread ends. A failed task writes one line to
// standard error (result, key text and blob size; never a setting).

#include "kren/bincache/Client.h"
#include "tov/thread/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kren::server {

class BinaryServer : public tov::thread::Thread, public std::enable_shared_from_this<BinaryServer> {
public:
    using Callback = bincache::Callback;

    // `port` is the base port, used as unsigned 16-bit. No thread yet.
    BinaryServer(
        std::string host, int port, const bincache::Settings& settings = bincache::Settings::defaults());
    ~BinaryServer() override;

    // Starts the cache client and the thread; nothing when already begun or stopping.
    void begin();
    // Starts the cache client (bincache::start); called by begin.
    void connect();
    // After begin: waits (at most two seconds) until the thread runs, so that
    // requests made right after are accepted. True when it runs.
    bool waitStarted();
    // Stops the cache client and the thread, delivering what was accepted;
    // nothing when not begun or already stopping.
    void stop();

    bool getData(const bincache::Key& key, Callback callback);
    bool setData(const bincache::Key& key, std::vector<std::uint8_t> bytes, Callback callback);

    bool isRunning() const { return m_running; }

protected:
    void run() override;

private:
    Callback makeCompletion(const char* operation, Callback callback);

    std::string m_host;
    int m_port = 0;
    bincache::Settings m_settings;
    std::atomic<bool> m_enabled { false };
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_stopping { false };
};

} // namespace kren::server
