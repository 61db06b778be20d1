/*
 * Frame slots circulate through one list whose order is the display order: acquireFreeSlot()
 * reserves a slot, markReady() publishes it, and pop() sends it to the end for reuse. A held slot
 * stays in use through pop() and clear() until hold() moves to another frame. m_lock guards the
 * list and the flags; firstVisible() and moveToEnd() do not take it and rely on their caller
 * having it.
 */
#include "theora/TheoraFrameQueue.h"

#include <mutex>

namespace vk::theora {

TheoraFrameQueue::TheoraFrameQueue(TheoraVideoClip* clip)
    : m_clip(clip)
{
}

bool TheoraFrameQueue::setSize(int n, std::size_t bufferSize)
{
    std::lock_guard guard(m_lock);
    // Destroys the old frames, so pointers handed out earlier end here, m_held among them. If one
    // new frame gets no pixel memory, the queue is left empty.
    m_frames.clear();
    m_held = nullptr;
    for (int i = 0; i < n; ++i) {
        auto frame = std::make_unique<TheoraVideoFrame>(m_clip, bufferSize);
        if (!frame->pixels()) {
            m_frames.clear();
            return false;
        }
        m_frames.push_back(std::move(frame));
    }
    return true;
}

TheoraFrameQueue::List::iterator TheoraFrameQueue::firstVisible()
{
    auto it = m_frames.begin();
    while (it != m_frames.end() && !visible(**it))
        ++it;
    return it;
}

TheoraVideoFrame* TheoraFrameQueue::frontReady()
{
    std::lock_guard guard(m_lock);
    auto it = firstVisible();
    // A first frame that is still being decoded gives null even when a later one is ready, which
    // keeps the display order.
    return it != m_frames.end() && (*it)->ready ? it->get() : nullptr;
}

TheoraVideoFrame* TheoraFrameQueue::secondReady()
{
    std::lock_guard guard(m_lock);
    auto it = firstVisible();
    if (it == m_frames.end() || !(*it)->ready)
        return nullptr;
    ++it;
    while (it != m_frames.end() && !visible(**it))
        ++it;
    return it != m_frames.end() && (*it)->ready ? it->get() : nullptr;
}

void TheoraFrameQueue::clear()
{
    std::lock_guard guard(m_lock);
    for (auto& f : m_frames) {
        f->ready = false;
        f->inUse = f->held;
    }
}

void TheoraFrameQueue::pop()
{
    std::lock_guard guard(m_lock);
    auto it = firstVisible();
    if (it == m_frames.end())
        return;
    TheoraVideoFrame& f = **it;
    f.ready = false;
    f.inUse = f.held;
    // splice moves the list node itself, so pointers to the frame stay valid.
    m_frames.splice(m_frames.end(), m_frames, it);
}

int TheoraFrameQueue::readyCount()
{
    std::lock_guard guard(m_lock);
    int n = 0;
    for (auto& f : m_frames)
        n += f->ready ? 1 : 0;
    return n;
}

int TheoraFrameQueue::size()
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_frames.size());
}

TheoraVideoFrame* TheoraFrameQueue::acquireFreeSlot()
{
    std::lock_guard guard(m_lock);
    for (auto& f : m_frames) {
        if (!f->inUse) {
            // Reserved under the same lock as the test, so two callers cannot get one slot.
            f->inUse = true;
            f->ready = false;
            return f.get();
        }
    }
    return nullptr;
}

void TheoraFrameQueue::releaseSlot(TheoraVideoFrame* frame)
{
    std::lock_guard guard(m_lock);
    frame->inUse = frame->held;
    frame->ready = false;
}

void TheoraFrameQueue::markReady(TheoraVideoFrame* frame)
{
    std::lock_guard guard(m_lock);
    frame->ready = true;
}

void TheoraFrameQueue::moveToEnd(TheoraVideoFrame* frame)
{
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
        if (it->get() == frame) {
            m_frames.splice(m_frames.end(), m_frames, it);
            return;
        }
    }
}

void TheoraFrameQueue::hold(TheoraVideoFrame* frame)
{
    std::lock_guard guard(m_lock);
    if (m_held && m_held != frame) {
        m_held->held = false;
        // A frame that is still ready keeps its place; with held now false, the later pop() frees
        // it.
        if (!m_held->ready) {
            // Let go after it left the ready frames: free again, behind the
            // slots that are in use so that display order stays intact.
            m_held->inUse = false;
            moveToEnd(m_held);
        }
    }
    m_held = frame;
    if (frame)
        frame->held = true;
}

} // namespace vk::theora
