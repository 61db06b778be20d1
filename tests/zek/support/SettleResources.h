#pragma once
// Steps a resource manager as frames do (the update step, then the upload in
// the draw step) until every request is in; false after the deadline.

#include "WaitFor.h"

#include "engine/framework/Context.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/resource/ResourceManager.h"

#include <chrono>
#include <functional>
#include <memory>

namespace zektest {

inline bool settleResources(zek::resource::ResourceManager& manager,
    const std::shared_ptr<zek::framework::Context>& context, zek::render::Renderer& renderer,
    std::chrono::milliseconds deadline = std::chrono::seconds(10),
    const std::function<bool()>& alsoDone = nullptr)
{
    return qvtest::waitFor(
        [&] {
            manager.onUpdate(context);
            manager.draw(renderer, zek::render::RenderParam());
            return manager.isIdle() && (!alsoDone || alsoDone());
        },
        deadline);
}

} // namespace zektest
