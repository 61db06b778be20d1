#pragma once

// The two colour-conversion threads ("vkmedia_conv"). A decode thread hands
// over the top and the bottom band of a picture and, before it marks the
// frame slot ready, waits until both are written; in between it may decode
// the next picture. One pool serves every video manager that shares it; the
// last manager to let go of it stops the threads.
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
    // start() and wait() in one.
    void convert(const ConversionJob& top, const ConversionJob& bottom);

private:
    enum class JobKind { Convert = 0, Quit = 4 };
    struct Slot {
        bool busy = false; // a job is queued or running
        JobKind kind = JobKind::Convert;
        ConversionJob job;
        std::uint64_t ticket = 0; // of the queued or running job
        std::uint64_t done = 0; // the last ticket written
        std::thread thread;
    };

    void run(int index);

    std::mutex m_mutex; // guards the slots and the ticket count
    std::condition_variable m_work;
    std::condition_variable m_idle;
    Slot m_slots[2];
    std::uint64_t m_tickets = 0; // the last ticket handed out
};

} // namespace vk::theora
