#pragma once

// One output stream's listener for default-device changes: a render-device
// change sets its changed flag and records the new default id, which the
// output compares with the stream's own device before it fills or re-opens.
//   writer: the endpoint's thread; readers: the driver and mixer threads

#include "platform/IAudioEndpoint.h"

#include <atomic>
#include <mutex>
#include <string>

namespace vk::sound {

// The id of the latest default device, shared by the 20 streams' listeners.
class DefaultDeviceNote {
public:
    void set(const std::string& id);
    std::string get() const;

private:
    mutable std::mutex m_mutex;
    std::string m_id;
};

class EndpointNotificationClient final : public platform::IAudioNotification {
public:
    static constexpr std::size_t kMaxIdBytes = 128;

    EndpointNotificationClient(int streamIndex, DefaultDeviceNote& note);

    void onDefaultDeviceChanged(const std::string& deviceId) override;
    bool changed() const { return m_changed.load(); }
    void clearChanged() { m_changed.store(false); }
    int streamIndex() const { return m_streamIndex; }

private:
    const int m_streamIndex;
    DefaultDeviceNote& m_note;
    std::atomic<bool> m_changed { false };
};

} // namespace vk::sound
