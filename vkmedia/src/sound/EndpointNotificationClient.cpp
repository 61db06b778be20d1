/*
 * Stores the new default id under its mutex before raising the listener's flag, so a reader that
 * sees the flag finds the id.
 */
#include "sound/EndpointNotificationClient.h"

namespace vk::sound {

void DefaultDeviceNote::set(const std::string& id)
{
    std::lock_guard lock(m_mutex);
    // The output cuts its stream's id to the same length before comparing.
    m_id = id.substr(0, EndpointNotificationClient::kMaxIdBytes);
}

std::string DefaultDeviceNote::get() const
{
    std::lock_guard lock(m_mutex);
    return m_id;
}

EndpointNotificationClient::EndpointNotificationClient(int streamIndex, DefaultDeviceNote& note)
    : m_streamIndex(streamIndex)
    , m_note(note)
{
}

void EndpointNotificationClient::onDefaultDeviceChanged(const std::string& deviceId)
{
    m_note.set(deviceId);
    m_changed.store(true);
}

} // namespace vk::sound
