#pragma once
// The game's component node: the engine's node with children, with the same weak reference to its
// owning scene as the game's component (Component.h).

#include "engine/framework/ComponentNode.h"
#include "kren/framework/Component.h"

#include <memory>

namespace kren::framework {

class ComponentNode : public zek::framework::ComponentNode, public SightLink {
public:
    explicit ComponentNode(std::weak_ptr<sight::Sight> sight)
        : SightLink(std::move(sight))
    {
    }
};

} // namespace kren::framework
