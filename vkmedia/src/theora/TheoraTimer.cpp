/*
 * Keeps a clock in seconds: update adds the step times the speed, so 0.04 s at speed 2 moves it
 * 0.08 s, while pausing only sets a flag.
 */
#include "theora/TheoraTimer.h"

namespace vk::theora {

float TheoraTimer::getTime()
{
    return m_time.load();
}

void TheoraTimer::update(float dt)
{
    m_time.store(m_time.load() + m_speed.load() * dt);
}

void TheoraTimer::pause()
{
    m_paused.store(true);
}

void TheoraTimer::play()
{
    m_paused.store(false);
}

bool TheoraTimer::isPaused()
{
    return m_paused.load();
}

void TheoraTimer::stop()
{
}

void TheoraTimer::setSpeed(float speed)
{
    m_speed.store(speed);
}

float TheoraTimer::getSpeed()
{
    return m_speed.load();
}

void TheoraTimer::seek(float time)
{
    m_time.store(time);
}

} // namespace vk::theora
