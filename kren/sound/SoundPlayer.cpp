/*
 * Brings the library's single sound manager up and down. The constructor creates the instance and
 * polls its initialisation; `terminate`, also run by the destructor, polls the shutdown and then
 * releases it. `m_created` records that an instance exists, `m_manager` that initialisation
 * succeeded, so a failed start is still released.
 */
#include "kren/sound/SoundPlayer.h"

#include <thread>
#include <vkmedia/SoundManager.h>

namespace kren::sound {

namespace {

// Polls `step` (1 when done) with short sleeps until it is done or the deadline passes.
template<typename Step> bool pollUntilDone(Step&& step)
{
    const auto until = std::chrono::steady_clock::now() + SoundPlayer::pollDeadline;
    for (;;) {
        const int result = step();
        if (result == 1) {
            return true;
        }
        // Negative means failure and ends the wait at once. The deadline is tested after the step,
        // which therefore runs at least once.
        if (result < 0 || std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

SoundPlayer::SoundPlayer()
{
    vk::sound::SoundManager::createInstance(nullptr, 0);
    auto* manager = vk::sound::SoundManager::getInstance();
    if (manager == nullptr) {
        return;
    }
    m_created = true;
    if (pollUntilDone([&] { return manager->doInitialize(outputRate); })) {
        m_manager = manager;
    }
}

SoundPlayer::~SoundPlayer()
{
    terminate();
}

void SoundPlayer::terminate()
{
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    if (!m_created) {
        return;
    }
    if (auto* manager = vk::sound::SoundManager::getInstance()) {
        pollUntilDone([&] { return manager->doTerminate(); });
    }
    vk::sound::SoundManager::releaseInstance();
    m_manager = nullptr;
}

} // namespace kren::sound
