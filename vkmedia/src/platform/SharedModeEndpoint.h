#pragma once

// An endpoint over one SharedModeDevice: the part of IAudioEndpoint that every
// back end answers the same way. Back ends derive from it and drive
// device().play from their own clock.

#include "platform/IAudioEndpoint.h"
#include "platform/SharedModeDevice.h"

#include <memory>

namespace vk::platform {

class SharedModeEndpoint : public IAudioEndpoint {
public:
    SharedModeEndpoint(const AudioFormat& format, int periodFrames, std::string deviceId);

    std::string defaultDeviceId() override { return m_device->deviceId(); }
    bool mixFormat(AudioFormat& out) override;
    bool isFormatSupported(const AudioFormat& format, AudioFormat& closest) override;
    int periodFrames() override { return m_device->periodFrames(); }
    std::unique_ptr<IAudioStream> openStream(const AudioFormat& format) override;
    void registerNotification(IAudioNotification* notice) override { m_device->registerNotification(notice); }
    void unregisterNotification(IAudioNotification* notice) override
    {
        m_device->unregisterNotification(notice);
    }

    SharedModeDevice& device() { return *m_device; }

private:
    std::shared_ptr<SharedModeDevice> m_device;
};

} // namespace vk::platform
