#pragma once
// The common way a toolkit dialog is shown: `postDialogTask` locks input of the context's current
// scene and queues the dialog's modal run on the window thread through the context's UI-task queue.
// The task keeps the dialog alive and refers to the context weakly, so a context that has gone by
// the time the task runs shows nothing; the input lock is released when the task is dropped, whether
// it ran or was discarded.
//
// Threads: `postDialogTask` on the frame thread (the current scene is read there); the run on the
// window thread.

#include "kren/framework/Context.h"

#include <functional>
#include <memory>

namespace kren::platform::wx {

// An input lock on the context's current scene, released when its last owner drops it; empty when
// there is no scene.
std::shared_ptr<void> lockSceneInput(framework::Context& context);

// Queues `run` with the live context as a UI task. `keepAlive` is held by the task until it is
// dropped. Nothing happens without a context.
void postDialogTask(const std::shared_ptr<framework::Context>& context, std::shared_ptr<void> keepAlive,
    std::function<void(const std::shared_ptr<framework::Context>& context)> run);

} // namespace kren::platform::wx
