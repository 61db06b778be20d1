/*
 * Answers format and stream queries from one shared device object that holds all the state, so a
 * derived clock and the callers see the same streams.
 */
#include "platform/SharedModeEndpoint.h"

namespace vk::platform {

SharedModeEndpoint::SharedModeEndpoint(const AudioFormat& format, int periodFrames, std::string deviceId)
    : m_device(std::make_shared<SharedModeDevice>(format, periodFrames, std::move(deviceId)))
{
}

bool SharedModeEndpoint::mixFormat(AudioFormat& out)
{
    // With an empty device id the call fails and out stays untouched.
    if (m_device->deviceId().empty())
        return false;
    out = m_device->format();
    return true;
}

bool SharedModeEndpoint::isFormatSupported(const AudioFormat& format, AudioFormat& closest)
{
    const AudioFormat& mix = m_device->format();
    const bool same = format.rate == mix.rate && format.channels == mix.channels
        && format.bitsPerSample == mix.bitsPerSample && format.isFloat() == mix.isFloat()
        && format.blockAlign == mix.blockAlign;
    // Written only on a mismatch, so a caller can preset closest and tell whether an alternative
    // was offered.
    if (!same)
        closest = mix;
    return same;
}

std::unique_ptr<IAudioStream> SharedModeEndpoint::openStream(const AudioFormat& format)
{
    return m_device->openStream(format);
}

} // namespace vk::platform
