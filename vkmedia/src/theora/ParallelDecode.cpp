#include "theora/ParallelDecode.h"

#include "sound/util/ThreadName.h"

namespace vk::theora {

ParallelDecode::ParallelDecode()
{
    for (int i = 0; i < 2; ++i)
        m_slots[i].thread = std::thread([this, i] { run(i); });
}

ParallelDecode::~ParallelDecode()
{
    for (int i = 0; i < 2; ++i) {
        submit(i, JobKind::Quit, ConversionJob {});
        m_slots[i].thread.join();
    }
}

std::shared_ptr<ParallelDecode> ParallelDecode::shared()
{
    static std::mutex mutex;
    static std::weak_ptr<ParallelDecode> current;
    std::lock_guard lock(mutex);
    auto pool = current.lock();
    if (!pool) {
        pool = std::make_shared<ParallelDecode>();
        current = pool;
    }
    return pool;
}

void ParallelDecode::submit(int index, JobKind kind, const ConversionJob& job)
{
    std::unique_lock lock(m_mutex);
    Slot& slot = m_slots[index];
    m_idle.wait(lock, [&] { return !slot.busy; });
    slot.busy = true;
    slot.kind = kind;
    slot.job = job;
    m_work.notify_all();
}

void ParallelDecode::convert(const ConversionJob& top, const ConversionJob& bottom)
{
    std::lock_guard serial(m_submitMutex);
    submit(0, JobKind::Convert, top);
    submit(1, JobKind::Convert, bottom);
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return !m_slots[0].busy && !m_slots[1].busy; });
}

void ParallelDecode::run(int index)
{
    sound::util::setCurrentThreadName("vkmedia_conv");
    Slot& slot = m_slots[index];
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_work.wait(lock, [&] { return slot.busy; });
        if (slot.kind == JobKind::Quit) {
            slot.busy = false;
            m_idle.notify_all();
            return;
        }
        const ConversionJob job = slot.job;
        lock.unlock();
        convertBand(job);
        lock.lock();
        slot.busy = false;
        m_idle.notify_all();
    }
}

} // namespace vk::theora
