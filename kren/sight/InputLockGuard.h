#pragma once
// Holds one input lock of a scene for as long as it lives: the scene refuses input events while any
// lock is held. A modal step that runs outside the scene (a platform dialog, the quit from a dialog
// command) keeps one until it is over; the shared owner keeps the scene alive meanwhile.
//
// The lock counter is the engine scene's atomic one, so a guard made on the frame thread may be
// destroyed on the window thread. Releasing never takes the counter below 0, so a guard that outlives
// a clearing of the scene's locks (after an error) leaves it at 0.

#include <functional>
#include <memory>

namespace zek::sight {
class Sight;
}
namespace kren::framework {
class Context;
}

namespace kren::sight {

class InputLockGuard {
public:
    // Takes a lock of `scene`; `owner` (usually the scene itself) is held until the guard ends.
    InputLockGuard(zek::sight::Sight& scene, std::shared_ptr<void> owner);
    ~InputLockGuard();
    InputLockGuard(InputLockGuard&& other) noexcept;
    InputLockGuard(const InputLockGuard&) = delete;
    InputLockGuard& operator=(const InputLockGuard&) = delete;
    InputLockGuard& operator=(InputLockGuard&&) = delete;

private:
    zek::sight::Sight* m_scene;
    std::shared_ptr<void> m_owner;
};

// The guard on the heap, so that a task on another thread can own it.
std::shared_ptr<InputLockGuard> makeInputLockGuard(InputLockGuard&& guard);

// Asks the program's main window to close without forcing it (the normal close path); window thread.
using MainWindowCloser = std::function<void()>;

// Quits the program from a dialog command: locks the current scene's input, hands the close of the main
// window to the window thread (the task keeps the lock until it has run) and stops the context's frame
// work. Always answers true. `closeMainWindow` empty: the toolkit's main window.
bool haltWithInputLock(framework::Context& context, MainWindowCloser closeMainWindow = {});

} // namespace kren::sight
