/*
 * Walks a component tree for rendering, updating and events: each walk handles the node itself,
 * then passes the same arguments to its children through forEachChild. That hook is empty here, so
 * the recursion ends at a component that does not override it.
 */
#include "engine/framework/Component.h"

#include "engine/event/Event.h"

namespace zek::framework {

Component::~Component() = default;

bool Component::render(render::Renderer& renderer, const render::RenderParam& param)
{
    const bool submitted = Renderable::render(renderer, param);
    forEachChild([&](Component& child) { child.render(renderer, param); });
    return submitted;
}

void Component::update(std::shared_ptr<Context> context)
{
    onUpdate(context);
    forEachChild([&](Component& child) { child.update(context); });
}

void Component::dispatchEvent(std::shared_ptr<event::Event> event)
{
    onEvent(event);
    forEachChild([&](Component& child) { child.dispatchEvent(event); });
}

void Component::forEachChild(const ChildFunction&) { }

void Component::onUpdate(std::shared_ptr<Context>) { }

void Component::onEvent(std::shared_ptr<event::Event>) { }

} // namespace zek::framework
