/*
 * Stores the listener's pose and hearing range in atomics and turns a sound's position into a pan
 * and a volume. Vectors are stored one component at a time, so a reader beside a setter may see
 * old and new components mixed. Pan is the cosine of the angle between the sound's direction and
 * the listener's right, and volume falls in a straight line between the near and far distances.
 */
#include "sound/SoundListener.h"

#include <algorithm>
#include <cmath>

namespace vk::sound {

SoundListener& SoundListener::instance()
{
    static SoundListener listener;
    return listener;
}

void SoundListener::AtomicVector::store(const SoundVector& v)
{
    x.store(v.x);
    y.store(v.y);
    z.store(v.z);
}

SoundVector SoundListener::AtomicVector::load() const
{
    return { x.load(), y.load(), z.load() };
}

void SoundListener::reset()
{
    m_ear.store({ 0.0f, 0.0f, 0.0f });
    m_front.store({ 0.0f, 0.0f, 1.0f });
    m_up.store({ 0.0f, 1.0f, 0.0f });
    m_far.store(50.0f);
    m_near.store(1.0f);
    m_enabled.store(false);
}

void SoundListener::setEar(const SoundVector& ear)
{
    m_ear.store(ear);
}

void SoundListener::setRange(float farDistance, float nearDistance)
{
    m_far.store(farDistance);
    m_near.store(nearDistance);
}

// Neither vector needs unit length: place divides by the length of their cross product.
void SoundListener::setFacing(const SoundVector& front, const SoundVector& up)
{
    m_front.store(front);
    m_up.store(up);
}

SoundVector SoundListener::ear() const
{
    return m_ear.load();
}
SoundVector SoundListener::front() const
{
    return m_front.load();
}
SoundVector SoundListener::up() const
{
    return m_up.load();
}

void SoundListener::place(const SoundVector& position, float& pan, float& volume) const
{
    const SoundVector e = ear();
    const double dx = double(position.x) - e.x, dy = double(position.y) - e.y, dz = double(position.z) - e.z;
    const double h = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!std::isfinite(h)) {
        pan = 0.0f;
        volume = 0.0f;
        return;
    }
    // At the ear itself there is no direction to pan to, and h would be a divisor near zero.
    if (h < 0.01) {
        pan = 0.0f;
    } else {
        // With the default facing the right is (1, 0, 0), so a sound 3 right and 4 ahead has h = 5
        // and pan 3 / 5 = 0.6.
        const SoundVector f = front();
        const SoundVector u = up();
        // r = up x front: the listener's right.
        const double rx = double(u.y) * f.z - double(u.z) * f.y;
        const double ry = double(u.z) * f.x - double(u.x) * f.z;
        const double rz = double(u.x) * f.y - double(u.y) * f.x;
        const double r = std::sqrt(rx * rx + ry * ry + rz * rz);
        if (!(r > 1e-12) || !std::isfinite(r))
            pan = 0.0f;
        else
            pan = static_cast<float>(std::clamp((dx * rx + dy * ry + dz * rz) / (h * r), -1.0, 1.0));
    }
    const double nearD = m_near.load();
    const double farD = m_far.load();
    // Testing both limits first leaves near < h < far for the slope, so its divisor is above zero.
    // With near 1 and far 50, h = 25.5 gives 1 - 24.5 / 49 = 0.5.
    if (h <= nearD)
        volume = 1.0f;
    else if (h >= farD)
        volume = 0.0f;
    else
        volume = static_cast<float>(std::clamp(1.0 - (h - nearD) / (farD - nearD), 0.0, 1.0));
}

} // namespace vk::sound
