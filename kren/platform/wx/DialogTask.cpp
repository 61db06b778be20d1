/*
 * Queues a dialog's modal run as a UI task, with scene input locked from the moment of posting
 * rather than from when the dialog appears.
 */
#include "kren/platform/wx/DialogTask.h"

#include "engine/sight/Sight.h"

namespace kren::platform::wx {

std::shared_ptr<void> lockSceneInput(framework::Context& context)
{
    auto sight = context.getCurrentSight();
    if (!sight) {
        return {};
    }
    sight->lockInput();
    // A shared pointer to null still runs its deleter when the last owner goes, so only its
    // lifetime matters. The captured scene stays alive until it is unlocked.
    return std::shared_ptr<void>(nullptr, [sight](void*) { sight->unlockInput(); });
}

void postDialogTask(const std::shared_ptr<framework::Context>& context, std::shared_ptr<void> keepAlive,
    std::function<void(const std::shared_ptr<framework::Context>& context)> run)
{
    if (!context) {
        return;
    }
    auto inputLock = lockSceneInput(*context);
    std::weak_ptr<framework::Context> weak = context;
    context->postUiTask(
        [weak, keepAlive = std::move(keepAlive), inputLock = std::move(inputLock), run = std::move(run)] {
            if (const auto live = weak.lock()) {
                run(live);
            }
        });
}

} // namespace kren::platform::wx
