/*
 * Wraps a shared vkmedia sound object and forwards volume changes and stops to it; with an empty
 * pointer the sound counts as inactive and both calls do nothing.
 */
#include "kren/sound/SoundObject.h"

#include <vkmedia/SoundObject.h>

namespace kren::sound {

SoundObject::SoundObject(std::shared_ptr<vk::sound::SoundObject> object)
    : m_object(std::move(object))
{
}

bool SoundObject::isActive() const
{
    return m_object && m_object->isActive();
}

void SoundObject::setVolume(float volume, float fadeSeconds)
{
    if (m_object) {
        m_object->setVolume(volume, fadeSeconds);
    }
}

void SoundObject::stop(float fadeSeconds)
{
    if (m_object) {
        m_object->stop(fadeSeconds);
    }
}

} // namespace kren::sound
