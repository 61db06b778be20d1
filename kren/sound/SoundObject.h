#pragma once
// One sound the game started: the library's sound object behind the three operations the game
// uses. The library advances it on its own threads; every call only records a request.
//
// Threads: the frame thread.

#include <memory>

namespace vk::sound {
class SoundObject;
}

namespace kren::sound {

class SoundObject {
public:
    explicit SoundObject(std::shared_ptr<vk::sound::SoundObject> object);

    // Whether the library still plays (or holds) the sound.
    bool isActive() const;
    // volume 0..1 reached over `fadeSeconds` (0: at once).
    void setVolume(float volume, float fadeSeconds);
    // Fades to silence over `fadeSeconds`, then stops.
    void stop(float fadeSeconds);

    const std::shared_ptr<vk::sound::SoundObject>& object() const { return m_object; }

private:
    std::shared_ptr<vk::sound::SoundObject> m_object;
};

} // namespace kren::sound
