#pragma once

// A clip's clock: time advances by speed * dt in update (callers test the
// paused state). The decode thread reads and seeks it while the caller's
// thread updates it, so its fields are atomics.

#include <atomic>

namespace vk::theora {

class TheoraTimer {
public:
    virtual ~TheoraTimer() = default;
    virtual float getTime();
    virtual void update(float dt);
    virtual void pause();
    virtual void play();
    virtual bool isPaused();
    // Does nothing: stopping is a pause and a seek, done by the callers.
    virtual void stop();
    virtual void setSpeed(float speed);
    virtual float getSpeed();
    virtual void seek(float time);

protected:
    std::atomic<float> m_time { 0.0f };
    std::atomic<float> m_speed { 1.0f };
    std::atomic<bool> m_paused { false };
};

} // namespace vk::theora
