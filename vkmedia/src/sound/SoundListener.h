#pragma once

// The process-wide 3D listener: ear position, facing (front and up), the near
// distance within which a sound is at full volume and the far distance at
// which it falls silent, and the global 3D switch. Written by the sound
// manager's setters, read by the task threads (atomics, read field by field).

#include "vkmedia/SoundVector.h"

#include <atomic>

namespace vk::sound {

class SoundListener {
public:
    static SoundListener& instance();

    SoundListener() { reset(); }

    void reset();
    void setEar(const SoundVector& ear);
    void setRange(float farDistance, float nearDistance);
    void setFacing(const SoundVector& front, const SoundVector& up);
    void enable(bool on) { m_enabled.store(on); }
    bool enabled() const { return m_enabled.load(); }

    SoundVector ear() const;
    SoundVector front() const;
    SoundVector up() const;
    float farDistance() const { return m_far.load(); }
    float nearDistance() const { return m_near.load(); }

    // Pan (-1 left .. +1 right, with +x right by default) and distance volume of
    // a sound at position. A facing whose up is parallel to its front has no
    // right-hand direction: the sound is then centred.
    void place(const SoundVector& position, float& pan, float& volume) const;

private:
    struct AtomicVector {
        std::atomic<float> x { 0.0f }, y { 0.0f }, z { 0.0f };
        void store(const SoundVector& v);
        SoundVector load() const;
    };

    AtomicVector m_ear;
    AtomicVector m_front;
    AtomicVector m_up;
    std::atomic<float> m_far { 50.0f };
    std::atomic<float> m_near { 1.0f };
    std::atomic<bool> m_enabled { false };
};

} // namespace vk::sound
