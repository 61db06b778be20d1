#pragma once
// The game's component: the engine's, with a weak reference to the scene that owns
// it, given at construction. The battle's 3D scene and managers, the result panels, the score plates,
// the countdown and the dialogs derive from it or from the node (ComponentNode.h) and reach the scene's
// services through it.
//
// The reference is weak because the scene owns them (as children or through its managers): a component
// that outlives its scene, for instance one held by a task still queued, finds no scene and no context
// and does nothing with them.
//
// Threads: the frame thread, like the scene.

#include "engine/framework/Component.h"

#include <memory>

namespace kren::sight {
class Sight;
}

namespace kren::framework {

class Context;

// What both classes keep of their scene.
class SightLink {
public:
    explicit SightLink(std::weak_ptr<sight::Sight> sight)
        : m_sight(std::move(sight))
    {
    }
    // The owning scene; empty once it is gone.
    std::shared_ptr<sight::Sight> getSight() const { return m_sight.lock(); }
    // The owning scene's context; empty when the scene or its context is gone.
    std::shared_ptr<Context> getContext() const;

private:
    std::weak_ptr<sight::Sight> m_sight;
};

class Component : public zek::framework::Component, public SightLink {
public:
    explicit Component(std::weak_ptr<sight::Sight> sight)
        : SightLink(std::move(sight))
    {
    }
};

} // namespace kren::framework
