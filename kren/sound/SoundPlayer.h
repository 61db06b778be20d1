#pragma once
// The game's hold on the sound library: made with the context, it creates and initialises the
// library's one manager; `terminate` ends it (waiting, within a deadline, until the library says it is
// done) and releases it. The music, effect and voice glue of the UI layer builds on this.
//
// Threads: made and terminated on the window thread.

#include <chrono>

namespace vk::sound {
class SoundManager;
}

namespace kren::sound {

class SoundPlayer {
public:
    // Output rate asked of the library.
    static constexpr int outputRate = 48000;
    // The longest wait for the library's initialisation or termination.
    static constexpr std::chrono::milliseconds pollDeadline { 5000 };

    SoundPlayer();
    // Terminates when that has not been done.
    virtual ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    virtual void terminate();

    // Empty before initialisation succeeded and after `terminate`.
    vk::sound::SoundManager* manager() const { return m_manager; }
    bool isTerminated() const { return m_terminated; }

private:
    vk::sound::SoundManager* m_manager = nullptr;
    bool m_created = false;
    bool m_terminated = false;
};

} // namespace kren::sound
