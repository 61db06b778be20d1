#pragma once

// A clip's frame slots in display order. The decode thread takes the first
// free slot, fills it and marks it ready; the caller's thread reads ready
// slots from the front and pops them, which moves a slot to the end. Every
// operation runs under the queue's spin lock.
//
// A slot handed out to the caller is held until the caller asks for the next
// frame: while held and no longer ready it is invisible to the queue's
// readers and is never given to the decode thread, so its pixels stay put
// while the caller copies them.

#include "theora/SpinLock.h"
#include "theora/TheoraVideoFrame.h"

#include <cstddef>
#include <list>
#include <memory>

namespace vk::theora {

class TheoraFrameQueue {
public:
    explicit TheoraFrameQueue(TheoraVideoClip* clip);

    // Frees every slot, then makes n new ones of bufferSize bytes (none for n
    // of 0 or less). The caller makes sure no slot is in use by the decode
    // thread (the decode mutex). False when a pixel buffer could not be had;
    // the queue is then empty.
    bool setSize(int n, std::size_t bufferSize);
    // The first slot if it is ready, else null.
    TheoraVideoFrame* frontReady();
    // The slot after the first if the first and it are ready, else null.
    TheoraVideoFrame* secondReady();
    // Every slot becomes not ready and not in use (held ones stay in use).
    void clear();
    // The first slot becomes not ready and not in use and moves to the end.
    void pop();
    int readyCount();
    int size();

    // Decode thread: the first free slot, marked in use and not ready; null
    // when every slot is in use.
    TheoraVideoFrame* acquireFreeSlot();
    // Decode thread: gives an acquired slot back unfilled.
    void releaseSlot(TheoraVideoFrame* frame);
    void markReady(TheoraVideoFrame* frame);
    // Caller: frame (or none) is held from now on; the slot held before is let go.
    void hold(TheoraVideoFrame* frame);

    // The queue's lock, for callers that change several frames at once.
    SpinLock& lock() { return m_lock; }

private:
    using List = std::list<std::unique_ptr<TheoraVideoFrame>>;
    static bool visible(const TheoraVideoFrame& f) { return f.ready || !f.held; }
    List::iterator firstVisible();
    void moveToEnd(TheoraVideoFrame* frame);

    TheoraVideoClip* m_clip;
    SpinLock m_lock;
    List m_frames;
    TheoraVideoFrame* m_held = nullptr;
};

} // namespace vk::theora
