/*
 * Pairs each lock taken on a scene's input with one release, and uses that pair to keep input shut
 * until the main window's close request has run on another thread.
 */
#include "kren/sight/InputLockGuard.h"

#include "engine/sight/Sight.h"
#include "kren/framework/Context.h"
#include "kren/platform/MainWindow.h"

namespace kren::sight {

InputLockGuard::InputLockGuard(zek::sight::Sight& scene, std::shared_ptr<void> owner)
    : m_scene(&scene)
    , m_owner(std::move(owner))
{
    m_scene->lockInput();
}

// Emptying the source leaves one guard responsible for the unlock; the moved-from destructor does
// nothing.
InputLockGuard::InputLockGuard(InputLockGuard&& other) noexcept
    : m_scene(std::exchange(other.m_scene, nullptr))
    , m_owner(std::move(other.m_owner))
{
}

InputLockGuard::~InputLockGuard()
{
    if (m_scene) {
        m_scene->unlockInput();
    }
}

std::shared_ptr<InputLockGuard> makeInputLockGuard(InputLockGuard&& guard)
{
    return std::make_shared<InputLockGuard>(std::move(guard));
}

bool haltWithInputLock(framework::Context& context, MainWindowCloser closeMainWindow)
{
    if (!closeMainWindow) {
        closeMainWindow = [] { platform::requestMainWindowClose(); };
    }
    std::shared_ptr<InputLockGuard> guard;
    if (const std::shared_ptr<zek::sight::Sight> scene = context.getCurrentSight()) {
        guard = makeInputLockGuard(InputLockGuard(*scene, scene));
    }
    // The task owns the guard, so input stays locked after this function returns; the reset comes
    // after close() for the same reason.
    context.postUiTask([guard = std::move(guard), close = std::move(closeMainWindow)]() mutable {
        close();
        guard.reset();
    });
    context.haltRun();
    return true;
}

} // namespace kren::sight
