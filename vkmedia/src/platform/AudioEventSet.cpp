/*
 * Collects stream events in one 32-bit word under a mutex: setters add bits and notify, and
 * waitAny sleeps until there is a bit, a wake or a timeout, then takes the word.
 */
#include "platform/AudioEventSet.h"

#include <chrono>

namespace vk::platform {

void AudioEventSet::set(int index)
{
    if (index < 0 || index >= 32)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_bits |= 1u << index;
    }
    m_changed.notify_one();
}

void AudioEventSet::setMask(std::uint32_t bits)
{
    if (bits == 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_bits |= bits;
    }
    m_changed.notify_one();
}

void AudioEventSet::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_one();
}

std::uint32_t AudioEventSet::waitAny(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Checked before sleeping too, so a bit set while nobody waited is not lost.
    const auto ready = [this] { return m_bits != 0 || m_woken; };
    if (timeoutMs < 0)
        m_changed.wait(lock, ready);
    else
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    // Bits 1 and 3 come out together as 0xA.
    const std::uint32_t bits = m_bits;
    m_bits = 0;
    m_woken = false;
    return bits;
}

} // namespace vk::platform
