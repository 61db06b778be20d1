#pragma once

// The binary-cache client's state: host and ports, the UDP socket, the
// resolved server address, the worker thread with its work queue, and the
// done queue. The free functions of Client.h use one process-wide instance;
// tests make their own.
//
// Threads: getBinaryCacheUnTrust, setBinaryCacheUnTrust and dispatchCompleted
// may be called from any thread; start and stop by one owner, never at the
// same time as each other. Only the worker thread runs tasks; it alone touches
// the socket, the server address and the counters. The members under "used by
// the exchanges" are for the tasks, on the worker thread.

#include "kren/bincache/Client.h"
#include "kren/bincache/Packet.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace bincache {

class manager;

// One get or set: its key, its blob and its result (0 until run).
class TaskBase {
public:
    TaskBase(const Key& key, std::shared_ptr<Binary> blob);
    virtual ~TaskBase() = default;
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;

    // Resolves the host on first use, opens the socket, runs the exchange;
    // 0 or a negative result. Worker thread.
    virtual std::int32_t run(manager& client);
    // Hands the result on (the callback); the thread that dispatches.
    virtual void complete() = 0;

    const Key& key() const { return m_key; }
    const std::shared_ptr<Binary>& blob() const { return m_blob; }
    std::int32_t result() const { return m_result; }
    void setResult(std::int32_t result) { m_result = result; }

protected:
    virtual std::int32_t exchange(manager& client) = 0;

    Key m_key;
    std::shared_ptr<Binary> m_blob;
    std::int32_t m_result = 0;
};

class manager {
public:
    using Clock = std::chrono::steady_clock;
    using RequestId = std::array<std::uint8_t, kRequestIdBytes>;

    // A task that ends in a callback.
    class ControlCacheTask : public TaskBase {
    public:
        ControlCacheTask(const Key& key, std::shared_ptr<Binary> blob, Callback callback);
        void complete() override;

    private:
        Callback m_callback;
    };

    static constexpr std::chrono::milliseconds kReplyWait { 1000 };
    static constexpr std::uint16_t kPortCount = 5;

    manager() = default;
    ~manager();
    manager(const manager&) = delete;
    manager& operator=(const manager&) = delete;

    // See bincache::start and bincache::stop.
    bool start(
        const std::string& host, std::uint16_t basePort, const Settings& settings = Settings::defaults());
    void stop();
    void getBinaryCacheUnTrust(const Key& key, Callback callback);
    void setBinaryCacheUnTrust(const Key& key, std::shared_ptr<Binary> blob, Callback callback);
    void dispatchCompleted();

    // The process-wide client of Client.h.
    static manager& instance();

    // --- used by the exchanges, on the worker thread ---
    const Settings& settings() const { return m_settings; }
    bool isStopping() const { return m_stopFlag.load(); }
    // First use: resolves the host and opens the socket; 0 or a negative result.
    std::int32_t prepare();
    // 31 bits from the time, the port counter and the random bytes.
    std::uint32_t nextRandom();
    // 16 bytes from the time, the id counter and the random bytes.
    RequestId makeRequestId();
    // One datagram to the server at base + nextRandom() mod 5: the bytes sent,
    // kStopping while stopping, kNoAddress without an address, or -1.
    int sendPacket(const std::uint8_t* packet, std::size_t length);
    // The length of the next datagram from the server's address and ports
    // (others are dropped), kTimedOut at the deadline, kStopping once stop is
    // asked for, or kReceiveFailed. A datagram longer than the buffer gives
    // its full length, which the check refuses.
    int awaitPacket(PacketBuffer& buffer, Clock::time_point deadline);
    void reopenSocket();

private:
    void enqueue(std::shared_ptr<TaskBase> task);
    void workerLoop();
    void finish(std::shared_ptr<TaskBase> task);
    void closeSocket();
    bool fromServer(const void* address, std::size_t length) const;

    // Set by start, read by the worker.
    std::string m_host;
    std::uint16_t m_basePort = 0;
    Settings m_settings;
    std::array<std::uint8_t, 32> m_random {};

    // Worker thread only.
    int m_socket = -1;
    int m_family = 0; // 0 unknown, AF_INET or AF_INET6
    std::array<std::uint8_t, 16> m_address {};
    std::uint32_t m_portCounter = 0;
    std::uint32_t m_idCounter = 0;

    std::atomic<bool> m_stopFlag { false };
    int m_wakeFd = -1; // readable once stop is asked for; waits poll it beside the socket

    std::mutex m_workMutex; // guards the three below
    std::condition_variable m_workReady;
    std::deque<std::shared_ptr<TaskBase>> m_work;
    bool m_accepting = false; // started and not stopping
    std::thread m_worker;
    bool m_started = false; // start/stop owner only

    std::mutex m_doneMutex;
    std::deque<std::shared_ptr<TaskBase>> m_done;
};

} // namespace bincache
