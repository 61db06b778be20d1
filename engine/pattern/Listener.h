#pragma once
// Observer base: a listener is told about a subject's events through the hooks
// of its own interface; a subject keeps a list of listeners it does not own.
// Listeners are added and removed explicitly; a listener must be removed from
// every subject before it is destroyed.

#include <algorithm>
#include <vector>

namespace zek::pattern {

class Listener {
public:
    class Subject;

    Listener() = default;
    Listener(const Listener&) = default;
    Listener& operator=(const Listener&) = default;
    virtual ~Listener() = default;

    // Called when the listener joins or leaves a subject's list.
    virtual void onListenerAdded(Subject& /*subject*/) { }
    virtual void onListenerRemoved(Subject& /*subject*/) { }
};

class Listener::Subject {
public:
    Subject() = default;
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;
    virtual ~Subject() = default;

    // A listener already in the list is not added twice; null is ignored.
    void addListener(Listener* listener)
    {
        if (listener == nullptr || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            return;
        m_listeners.push_back(listener);
        listener->onListenerAdded(*this);
    }

    void removeListener(Listener* listener)
    {
        const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (found == m_listeners.end())
            return;
        m_listeners.erase(found);
        listener->onListenerRemoved(*this);
    }

    const std::vector<Listener*>& listeners() const { return m_listeners; }

private:
    std::vector<Listener*> m_listeners; // not owned, in the order added
};

} // namespace zek::pattern
