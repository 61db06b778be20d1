#pragma once

// The null back end: a render device with no sound that keeps real time. Its
// clock thread plays every stream at the device rate and throws the mix away,
// so buffer events arrive as from a device and sounds play to their end.

#include "platform/SharedModeEndpoint.h"

#include <atomic>
#include <thread>

namespace vk::platform {

class NullEndpoint final : public SharedModeEndpoint {
public:
    static constexpr int kRate = 48000;
    static constexpr int kPeriod = 480; // 10 ms

    NullEndpoint();
    ~NullEndpoint() override;
    NullEndpoint(const NullEndpoint&) = delete;
    NullEndpoint& operator=(const NullEndpoint&) = delete;

private:
    void run();

    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace vk::platform
