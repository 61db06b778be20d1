#include "platform/NullEndpoint.h"

#include "sound/util/ThreadName.h"

#include <chrono>

namespace vk::platform {

NullEndpoint::NullEndpoint()
    : SharedModeEndpoint(AudioFormat::make(kFormatPcm, 2, kRate, 16), kPeriod, "null")
    , m_thread([this] { run(); })
{
}

NullEndpoint::~NullEndpoint()
{
    m_stop.store(true);
    m_thread.join();
}

void NullEndpoint::run()
{
    sound::util::setCurrentThreadName("vkmedia_null");
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long long played = 0;
    while (!m_stop.load()) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        const long long due = elapsed.count() * kRate / 1000000;
        // Whole periods, as a device plays them.
        while (due - played >= kPeriod) {
            device().play(kPeriod, nullptr);
            played += kPeriod;
        }
        // Until the next period is due, rounded up so that it is due on waking.
        std::this_thread::sleep_until(
            start + std::chrono::microseconds(((played + kPeriod) * 1000000 + kRate - 1) / kRate));
    }
}

} // namespace vk::platform
