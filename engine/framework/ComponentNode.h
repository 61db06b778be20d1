#pragma once
// A component with an ordered list of children, owned through shared pointers.
//
// The child list may change while forEachChild walks it (objects that leave at
// the end of an animation remove themselves during their own update):
// - a child appended during a walk is visited in the same walk;
// - removing the child being visited, or an earlier one, never skips or repeats
//   the next sibling; removing a later one means it is simply not reached;
// - removeAllChildren ends the walk after the current call;
// - the child being visited stays alive until its call returns.
// A walk started from inside another walk of the same node (an onUpdate that
// dispatches an event to its parent) keeps its own position, and removals
// correct every running walk, so neither disturbs the other.

#include "engine/framework/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zek::framework {

class ComponentNode : public Component {
public:
    using Predicate = std::function<bool(std::shared_ptr<Component>)>;

    ComponentNode() = default;
    ~ComponentNode() override;

    void forEachChild(const ChildFunction& function) override;

    // Appends; no check for duplicates or for an existing parent.
    void addChild(std::shared_ptr<Component> child);
    // Removes the first entry equal to `child`; answers whether one was found.
    bool removeChild(const Component* child);
    void removeAllChildren();
    // Empty when `index` is not below the child count.
    std::shared_ptr<Component> getChild(uint32_t index) const;
    uint32_t childCount() const { return static_cast<uint32_t>(m_children.size()); }
    // First descendant, depth-first in list order, for which `predicate` is
    // true; the node itself is never tested. Empty when none.
    std::shared_ptr<Component> findChild(const Predicate& predicate) const;

    // Position of the innermost running walk (the index after the child being
    // visited), 0 when no walk runs.
    uint32_t cursor() const { return m_walk ? m_walk->next : 0; }

private:
    // One running forEachChild; walks of the same node nest through `outer`.
    struct Walk {
        uint32_t next = 0;
        Walk* outer = nullptr;
    };

    std::vector<std::shared_ptr<Component>> m_children;
    Walk* m_walk = nullptr;
};

} // namespace zek::framework
