#pragma once

// The two colour-conversion threads ("vkmedia_conv"). A decode thread hands
// over the top and the bottom band of a picture and, before it marks the
// frame slot ready, waits until both are written; in between it may decode
// the next picture, and a band that no conversion thread has taken up by then
// (a busy machine) it converts itself rather than wait for one. One pool
// serves every video manager that shares it; the last manager to let go of it
// stops the threads.
//
// Threads: start(), wait() and convert() are called by decode threads (a
// start waits until both threads are free); the conversion threads touch only
// their band of the output.

#include "theora/FrameConversion.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace vk::theora {

class ParallelDecode {
public:
    ParallelDecode();
    // A pool that starts `threads` conversion threads (0 to 2); with fewer than
    // two, finish() converts the bands no thread serves.
    explicit ParallelDecode(int threads);
    // Gives each thread its quit job and joins it.
    ~ParallelDecode();
    ParallelDecode(const ParallelDecode&) = delete;
    ParallelDecode& operator=(const ParallelDecode&) = delete;

    // The pool every manager shares: created by the first caller while none
    // is alive, kept while any manager holds it.
    static std::shared_ptr<ParallelDecode> shared();

    // Hands the two bands to the two threads and returns at once with the
    // ticket that names this conversion. The job's planes and output must
    // stay put until wait() for the ticket has returned.
    std::uint64_t start(const ConversionJob& top, const ConversionJob& bottom);
    // Returns once both bands of the ticket's conversion are written.
    void wait(std::uint64_t ticket);
    // The same, but converts on the calling thread each band of the ticket
    // that no conversion thread has taken up yet.
    void finish(std::uint64_t ticket);
    // start() and wait() in one.
    void convert(const ConversionJob& top, const ConversionJob& bottom);

private:
    enum class JobKind { Convert = 0, Quit = 4 };
    struct Slot {
        bool busy = false; // a job is queued or running
        bool taken = false; // the queued job is being converted
        JobKind kind = JobKind::Convert;
        ConversionJob job;
        std::uint64_t ticket = 0; // of the queued or running job
        std::uint64_t done = 0; // the last ticket written
        std::thread thread;
    };

    void run(int index);
    // Converts the slot's band with the mutex let go meanwhile, then marks it written.
    void convertTaken(Slot& slot, std::unique_lock<std::mutex>& lock);
    // With the lock held: whether both bands of the ticket are written.
    bool written(std::uint64_t ticket) const;

    std::mutex m_mutex; // guards the slots and the ticket count
    std::condition_variable m_work;
    std::condition_variable m_idle;
    Slot m_slots[2];
    std::uint64_t m_tickets = 0; // the last ticket handed out
};

} // namespace vk::theora
