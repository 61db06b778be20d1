#pragma once
// A first-in first-out queue that any thread may push to and that one consumer drains. The mutex is
// held only to push or to take one element, never while the consumer runs what it took, so an element
// may push further elements into the queue it came from.

#include <deque>
#include <mutex>
#include <utility>

namespace kren::framework {

template<typename T> class LockedQueue {
public:
    void push(T element)
    {
        std::lock_guard lock(m_mutex);
        m_elements.push_back(std::move(element));
    }

    // Moves the front element into `out`; false when the queue is empty.
    bool pop(T& out)
    {
        std::lock_guard lock(m_mutex);
        if (m_elements.empty()) {
            return false;
        }
        out = std::move(m_elements.front());
        m_elements.pop_front();
        return true;
    }

    // Runs `function` on every element, those pushed meanwhile included, until the queue is empty.
    template<typename Function> void drain(Function&& function)
    {
        T element;
        while (pop(element)) {
            function(element);
            element = T();
        }
    }

    // Drops every element without running it.
    void clear()
    {
        std::deque<T> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_elements);
        }
    }

    size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_elements.size();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<T> m_elements;
};

} // namespace kren::framework
