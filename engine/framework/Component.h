#pragma once
// A renderable that also takes part in the per-frame update and in event
// dispatch. Walks are pre-order: a node's own onUpdate/onEvent/submit before its
// children's, children in list order. A Component has no children; see
// ComponentNode for the child list.

#include "engine/render/Renderable.h"

#include <functional>
#include <memory>

namespace zek::event {
class Event;
}

namespace zek::framework {

class Context;

class Component : public render::Renderable {
public:
    using ChildFunction = std::function<void(Component&)>;

    Component() = default;
    ~Component() override;

    // Submits this object (the Renderable way), then lets every child render
    // itself; answers this object's own result. An invisible node's children
    // still render according to their own flags.
    bool render(render::Renderer& renderer, const render::RenderParam& param) override;

    // onUpdate on this object, then each child's update.
    virtual void update(std::shared_ptr<Context> context);
    // onEvent on this object, then each child's dispatchEvent.
    virtual void dispatchEvent(std::shared_ptr<event::Event> event);
    // Calls `function` once per direct child; none here.
    virtual void forEachChild(const ChildFunction& function);
    virtual void onUpdate(std::shared_ptr<Context> context);
    virtual void onEvent(std::shared_ptr<event::Event> event);
};

} // namespace zek::framework
