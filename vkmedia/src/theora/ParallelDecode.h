#pragma once

// The two colour-conversion threads ("vkmedia_conv"). A decode thread hands
// over the top and the bottom band of a picture and waits until both are
// written, so a frame slot is marked ready only after its whole picture is
// there. One pool serves every video manager that shares it; the last
// manager to let go of it stops the threads.
//
// Threads: convert() is called by decode threads (one call at a time; other
// callers wait); the conversion threads touch only their band of the output.

#include "theora/FrameConversion.h"

#include <condition_variable>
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

    // Converts the two bands on the two threads at once and returns when both
    // are done.
    void convert(const ConversionJob& top, const ConversionJob& bottom);

private:
    enum class JobKind { Convert = 0, Quit = 4 };
    struct Slot {
        bool busy = false; // a job is queued or running
        JobKind kind = JobKind::Convert;
        ConversionJob job;
        std::thread thread;
    };

    void run(int index);
    void submit(int index, JobKind kind, const ConversionJob& job);

    std::mutex m_submitMutex; // one convert() at a time
    std::mutex m_mutex; // guards the slots' busy flags, kinds and jobs
    std::condition_variable m_work;
    std::condition_variable m_idle;
    Slot m_slots[2];
};

} // namespace vk::theora
