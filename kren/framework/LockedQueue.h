#pragma once
// A first-in first-out queue that any thread may push to and that one consumer drains: the context's
// event and task queues, the client's event and invitation queues, the web client's job queue. Each
// owner says where it declares the queue which threads produce into it and which one consumes it.
//
// The consumer tests `empty` on an atomic count, so an idle frame takes no lock; the mutex is held only
// to push, to take or erase elements, never while the consumer runs what it took, so an element may
// push further elements into the queue it came from.

#include <atomic>
#include <cstddef>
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
        m_count.store(m_elements.size());
    }

    // Moves the front element into `out`; false when the queue is empty.
    bool pop(T& out)
    {
        if (empty()) {
            return false;
        }
        std::lock_guard lock(m_mutex);
        if (m_elements.empty()) {
            return false;
        }
        out = std::move(m_elements.front());
        m_elements.pop_front();
        m_count.store(m_elements.size());
        return true;
    }

    // The front, removed; an empty element when the queue is empty.
    T pop()
    {
        T element {};
        pop(element);
        return element;
    }

    // A copy of the front; an empty element when the queue is empty.
    T front() const
    {
        if (empty()) {
            return T {};
        }
        std::lock_guard lock(m_mutex);
        return m_elements.empty() ? T {} : m_elements.front();
    }

    // Runs `function` on every element, those pushed meanwhile included, until the queue is empty.
    template<typename Function> void drain(Function&& function)
    {
        T element {};
        while (pop(element)) {
            function(element);
            element = T {};
        }
    }

    // Erases every entry for which `predicate` answers true; answers how many.
    template<typename Predicate> std::size_t removeWhere(Predicate predicate)
    {
        std::deque<T> erased;
        std::lock_guard lock(m_mutex);
        for (auto entry = m_elements.begin(); entry != m_elements.end();) {
            if (predicate(*entry)) {
                erased.push_back(std::move(*entry));
                entry = m_elements.erase(entry);
            } else {
                ++entry;
            }
        }
        m_count.store(m_elements.size());
        return erased.size();
    }

    // For queues of pointers to records that carry a user id: erases every entry whose record has the
    // user id of `record`; answers how many.
    template<typename Record> std::size_t removeIf(const Record& record)
    {
        return removeWhere([&](const T& entry) { return entry && entry->userId == record.userId; });
    }

    // Erases every entry equal to `element` (for shared pointers: holding that very object).
    std::size_t removeObject(const T& element)
    {
        return removeWhere([&](const T& entry) { return entry == element; });
    }

    // Drops every element without running it.
    void clear()
    {
        std::deque<T> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_elements);
            m_count.store(0);
        }
    }

    bool empty() const { return m_count.load() == 0; }
    std::size_t size() const { return m_count.load(); }

private:
    mutable std::mutex m_mutex;
    std::deque<T> m_elements;
    std::atomic<std::size_t> m_count { 0 };
};

} // namespace kren::framework
