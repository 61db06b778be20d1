#pragma once
// A double-ended queue of shared pointers under one mutex, for the client's event and invitation
// queues. Any thread may push; the consumer tests `empty` on an atomic count, so an idle frame takes no
// lock, then pops one element at a time and runs it without the lock held.

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace kren::client {

template<typename T> class LockedQueue {
public:
    using Pointer = std::shared_ptr<T>;

    void push(Pointer element)
    {
        std::lock_guard lock(m_mutex);
        m_elements.push_back(std::move(element));
        m_count.store(m_elements.size());
    }

    // The front, removed; empty when the queue is.
    Pointer pop()
    {
        std::lock_guard lock(m_mutex);
        if (m_elements.empty()) {
            return {};
        }
        Pointer front = std::move(m_elements.front());
        m_elements.pop_front();
        m_count.store(m_elements.size());
        return front;
    }

    Pointer front() const
    {
        std::lock_guard lock(m_mutex);
        return m_elements.empty() ? Pointer() : m_elements.front();
    }

    // Erases every entry whose element has the user id of `element`; answers how many.
    size_t removeIf(const T& element)
    {
        return eraseWhere([&](const Pointer& entry) { return entry && entry->userId == element.userId; });
    }

    // Erases every entry holding `element` itself.
    size_t removeObject(const Pointer& element)
    {
        return eraseWhere([&](const Pointer& entry) { return entry == element; });
    }

    void clear()
    {
        std::deque<Pointer> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_elements);
            m_count.store(0);
        }
    }

    bool empty() const { return m_count.load() == 0; }
    size_t size() const { return m_count.load(); }

private:
    template<typename Predicate> size_t eraseWhere(Predicate predicate)
    {
        std::lock_guard lock(m_mutex);
        size_t erased = 0;
        for (auto entry = m_elements.begin(); entry != m_elements.end();) {
            if (predicate(*entry)) {
                entry = m_elements.erase(entry);
                ++erased;
            } else {
                ++entry;
            }
        }
        m_count.store(m_elements.size());
        return erased;
    }

    mutable std::mutex m_mutex;
    std::deque<Pointer> m_elements;
    std::atomic<size_t> m_count { 0 };
};

} // namespace kren::client
