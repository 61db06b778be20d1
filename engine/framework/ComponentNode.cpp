/*
 * Keeps an ordered child list that may change while it is being walked. Each running forEachChild
 * places a Walk record on its own stack and links it to m_walk, innermost first. The removal
 * functions go through that chain and correct each position, while appending needs no correction
 * because the loop rereads the size.
 */
#include "engine/framework/ComponentNode.h"

#include <algorithm>

namespace zek::framework {

ComponentNode::~ComponentNode()
{
    m_children.clear();
}

void ComponentNode::forEachChild(const ChildFunction& function)
{
    Walk walk { 0, m_walk };
    m_walk = &walk;
    // Restores the outer walk even when the callback throws.
    struct Unlink {
        Walk*& head;
        Walk* outer;
        ~Unlink() { head = outer; }
    } unlink { m_walk, walk.outer };

    while (walk.next < m_children.size()) {
        // The copy keeps the child alive through its call even if it leaves the list.
        const std::shared_ptr<Component> child = m_children[walk.next];
        // Advanced before the call, so the position already names the next sibling when the
        // callback removes a child.
        ++walk.next;
        function(*child);
    }
}

void ComponentNode::addChild(std::shared_ptr<Component> child)
{
    m_children.push_back(std::move(child));
}

bool ComponentNode::removeChild(const Component* child)
{
    const auto found
        = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == child; });
    if (found == m_children.end()) {
        return false;
    }
    // Taken before the erase, which invalidates the iterator.
    const auto index = static_cast<uint32_t>(found - m_children.begin());
    // Move out before erasing: the child's destructor may run here and must see a
    // consistent list.
    std::shared_ptr<Component> removed = std::move(*found);
    m_children.erase(found);
    for (Walk* walk = m_walk; walk; walk = walk->outer) {
        // With children A, B, C and B being visited, next is 2. Removing B (index 1) lowers it to
        // 1, where C now stands; removing C (index 2) leaves it at 2.
        if (index < walk->next) {
            --walk->next;
        }
    }
    return true;
}

void ComponentNode::removeAllChildren()
{
    // Swapped out so that the list is empty and every walk is reset before the children are
    // released, which happens when this local goes out of scope.
    std::vector<std::shared_ptr<Component>> removed;
    removed.swap(m_children);
    for (Walk* walk = m_walk; walk; walk = walk->outer) {
        walk->next = 0;
    }
}

std::shared_ptr<Component> ComponentNode::getChild(uint32_t index) const
{
    return index < m_children.size() ? m_children[index] : nullptr;
}

std::shared_ptr<Component> ComponentNode::findChild(const Predicate& predicate) const
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        // The index and the copied pointer stay usable even if the predicate changes the list,
        // where an iterator could dangle.
        const std::shared_ptr<Component> child = m_children[i];
        if (predicate(child)) {
            return child;
        }
        if (const auto* node = dynamic_cast<const ComponentNode*>(child.get())) {
            if (auto found = node->findChild(predicate)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace zek::framework
