/*
 * Each conversion fills two slots, the top band in slot 0 and the bottom band in slot 1. start()
 * queues them, and a slot's own thread in run() or a caller in finish() claims each through
 * convertTaken(), which converts unlocked and then records the ticket as done. m_work announces
 * queued jobs, m_idle finished ones.
 */
#include "theora/ParallelDecode.h"

#include "sound/util/ThreadName.h"

#include <algorithm>

namespace vk::theora {

ParallelDecode::ParallelDecode()
    : ParallelDecode(2)
{
}

ParallelDecode::ParallelDecode(int threads)
{
    for (int i = 0; i < std::min(threads, 2); ++i)
        m_slots[i].thread = std::thread([this, i] { run(i); });
}

ParallelDecode::~ParallelDecode()
{
    {
        std::unique_lock lock(m_mutex);
        // The quit job overwrites the slot, so a queued band must be written first, by its thread
        // or by finish().
        m_idle.wait(lock, [&] { return !m_slots[0].busy && !m_slots[1].busy; });
        for (Slot& slot : m_slots) {
            slot.busy = true;
            slot.taken = false;
            slot.kind = JobKind::Quit;
        }
        m_work.notify_all();
    }
    // Joined with the mutex released, since each thread needs it to see its quit job.
    for (Slot& slot : m_slots)
        if (slot.thread.joinable())
            slot.thread.join();
}

std::shared_ptr<ParallelDecode> ParallelDecode::shared()
{
    static std::mutex mutex;
    static std::weak_ptr<ParallelDecode> current;
    // Covers both the test and the creation, so two first callers cannot build two pools.
    std::lock_guard lock(mutex);
    auto pool = current.lock();
    if (!pool) {
        pool = std::make_shared<ParallelDecode>();
        current = pool;
    }
    return pool;
}

std::uint64_t ParallelDecode::start(const ConversionJob& top, const ConversionJob& bottom)
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return !m_slots[0].busy && !m_slots[1].busy; });
    const std::uint64_t ticket = ++m_tickets;
    const ConversionJob* jobs[2] = { &top, &bottom };
    for (int i = 0; i < 2; ++i) {
        Slot& slot = m_slots[i];
        slot.busy = true;
        slot.kind = JobKind::Convert;
        slot.job = *jobs[i];
        slot.ticket = ticket;
    }
    m_work.notify_all();
    return ticket;
}

bool ParallelDecode::written(std::uint64_t ticket) const
{
    // Each slot's jobs are written in ticket order, so a later ticket done
    // means this one is done too.
    return m_slots[0].done >= ticket && m_slots[1].done >= ticket;
}

void ParallelDecode::wait(std::uint64_t ticket)
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return written(ticket); });
}

void ParallelDecode::finish(std::uint64_t ticket)
{
    std::unique_lock lock(m_mutex);
    for (Slot& slot : m_slots) {
        // The ticket is compared because a finished slot may already hold a band of a later
        // conversion, queued by another caller.
        if (!slot.busy || slot.taken || slot.kind != JobKind::Convert || slot.ticket != ticket)
            continue;
        // Still queued while the next picture was decoded: its thread is not
        // getting the processor, and waiting for it would cost more.
        convertTaken(slot, lock);
    }
    m_idle.wait(lock, [&] { return written(ticket); });
}

void ParallelDecode::convertTaken(Slot& slot, std::unique_lock<std::mutex>& lock)
{
    // Set before the mutex is let go, so no second thread claims the band. busy stays true
    // meanwhile, which keeps start() from replacing the job or its ticket.
    slot.taken = true;
    const ConversionJob job = slot.job;
    lock.unlock();
    convertBand(job);
    lock.lock();
    slot.done = slot.ticket;
    slot.busy = false;
    slot.taken = false;
    m_idle.notify_all();
}

void ParallelDecode::convert(const ConversionJob& top, const ConversionJob& bottom)
{
    wait(start(top, bottom));
}

void ParallelDecode::run(int index)
{
    sound::util::setCurrentThreadName("vkmedia_conv");
    Slot& slot = m_slots[index];
    for (;;) {
        std::unique_lock lock(m_mutex);
        // A band claimed by finish() is busy but taken, so this thread sleeps on.
        m_work.wait(lock, [&] { return slot.busy && !slot.taken; });
        if (slot.kind == JobKind::Quit) {
            slot.busy = false;
            m_idle.notify_all();
            return;
        }
        convertTaken(slot, lock);
    }
}

} // namespace vk::theora
