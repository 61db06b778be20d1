/*
 * Connects icon slots with icon bytes that may arrive later from another thread. Binding shows a
 * stored icon or puts the object on the waiting list. Storing an icon or changing a user's key
 * leaves the objects untouched and queues a delivery; pruneListeners, which must run regularly on
 * the frame thread, applies the queue in order. One mutex guards the changing state, and the
 * methods ending in Locked expect it to be held.
 */
#include "kren/client/records/IconStore.h"

#include "kren/client/records/UserInfo.h"
#include "kren/text/TextMeshObject.h"

#include <algorithm>

namespace kren::client {

namespace {

void show(text::TextMeshObject& object, const IconStore::Bytes& bytes)
{
    if (bytes)
        object.setImageData(bytes);
    else
        object.clearImageData();
}

} // namespace

IconStore::IconStore(FindUser findUser, FetchUser fetchUser)
    : m_findUser(std::move(findUser))
    , m_fetchUser(std::move(fetchUser))
{
}

// Also sweeps expired entries, so passing null removes just those. An object must leave the list
// before it is added again, or it would be listed twice.
void IconStore::removeListenerLocked(const text::TextMeshObject* object)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                          [object](const std::weak_ptr<text::TextMeshObject>& held) {
                              const auto locked = held.lock();
                              return locked == nullptr || locked.get() == object;
                          }),
        m_listeners.end());
}

void IconStore::bind(
    int32_t userId, const std::string& key, const std::shared_ptr<text::TextMeshObject>& object)
{
    if (!object || object->boundIconKey() == key)
        return;
    std::lock_guard lock(m_mutex);
    removeListenerLocked(object.get());
    object->bindIcon(userId, key);
    const auto found = m_icons.find(key);
    if (found != m_icons.end()) {
        show(*object, found->second);
        return;
    }
    object->clearImageData();
    m_listeners.push_back(object);
}

void IconStore::bindUser(int32_t userId, const std::shared_ptr<text::TextMeshObject>& object)
{
    if (!object)
        return;
    // No lock is held here: the callback is outside code, and bind takes the same non-recursive
    // mutex itself.
    const auto user = m_findUser ? m_findUser(static_cast<uint32_t>(userId)) : nullptr;
    if (user) {
        bind(userId, user->getIcon(), object);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        removeListenerLocked(object.get());
        // The empty key leaves the object waiting on its user id alone; deliverUserIconLocked
        // later gives it the real key.
        object->bindIcon(userId, std::string());
        object->clearImageData();
        m_listeners.push_back(object);
    }
    if (m_fetchUser)
        m_fetchUser(static_cast<uint32_t>(userId));
}

void IconStore::pruneListeners()
{
    std::lock_guard lock(m_mutex);
    while (!m_deliveries.empty()) {
        const Delivery delivery = std::move(m_deliveries.front());
        m_deliveries.pop_front();
        if (delivery.stored)
            deliverStoredLocked(delivery);
        else
            deliverUserIconLocked(delivery);
    }
    removeListenerLocked(nullptr);
}

void IconStore::deliverStoredLocked(const Delivery& delivery)
{
    auto it = m_listeners.begin();
    while (it != m_listeners.end()) {
        const auto object = it->lock();
        if (!object) {
            it = m_listeners.erase(it);
        } else if (object->boundIconKey() == delivery.key) {
            show(*object, delivery.bytes);
            it = m_listeners.erase(it);
        } else {
            ++it;
        }
    }
}

// Moves a waiting object to the user's new key, then settles it: an empty key clears it, an icon
// already stored is shown, otherwise it keeps waiting. If the key change and then the icon arrive
// before one prune, the icon is shown here and its own delivery finds this object gone from the
// list.
void IconStore::deliverUserIconLocked(const Delivery& delivery)
{
    auto it = m_listeners.begin();
    while (it != m_listeners.end()) {
        const auto object = it->lock();
        if (!object) {
            it = m_listeners.erase(it);
            continue;
        }
        if (static_cast<uint32_t>(object->boundUserId()) != delivery.userId) {
            ++it;
            continue;
        }
        object->bindIcon(object->boundUserId(), delivery.key);
        if (delivery.key.empty()) {
            object->clearImageData();
            it = m_listeners.erase(it);
            continue;
        }
        const auto found = m_icons.find(delivery.key);
        if (found != m_icons.end()) {
            show(*object, found->second);
            it = m_listeners.erase(it);
            continue;
        }
        ++it;
    }
}

bool IconStore::markRequested(const std::string& key)
{
    if (key.empty())
        return false;
    std::lock_guard lock(m_mutex);
    if (m_icons.count(key) != 0)
        return false;
    // Test and mark happen under one lock, so of two callers with the same key just one gets true.
    return m_requested.insert(key).second;
}

void IconStore::storeIcon(const std::string& key, Bytes bytes)
{
    std::lock_guard lock(m_mutex);
    // Null bytes are stored too, so markRequested stays false for a key without a picture. The map
    // copies the pointer first, because the move below empties it.
    m_icons[key] = bytes;
    m_requested.erase(key);
    m_deliveries.push_back({ true, 0, key, std::move(bytes) });
}

void IconStore::updateUserIcon(uint32_t userId, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    m_deliveries.push_back({ false, userId, key, nullptr });
}

bool IconStore::hasIcon(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_icons.count(key) != 0;
}

// Null can also mean a stored key without a picture; hasIcon tells the two apart.
IconStore::Bytes IconStore::findIcon(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_icons.find(key);
    return found == m_icons.end() ? nullptr : found->second;
}

bool IconStore::isRequested(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_requested.count(key) != 0;
}

size_t IconStore::listenerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_listeners.size();
}

} // namespace kren::client
