#pragma once
// Every player icon received so far, by icon key, and the text mesh objects (icon slots of the screens)
// waiting for theirs. A bound object shows its icon at once when it is here, else it waits as a listener
// until the icon or the user's icon key arrives. Icons are never evicted, so each key is fetched once per
// run.
//
// Threads: the frame thread binds and prunes; the web worker's replies store icons and change users' icon
// keys. One mutex guards the maps and the listeners. Text mesh objects belong to the frame thread, so the
// worker's two calls change the maps at once and leave a note for the listeners, which the frame thread's
// next `pruneListeners` delivers in order. The store never calls out with its lock held.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kren::text {
class TextMeshObject;
}

namespace kren::client {

class UserInfo;

class IconStore {
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    // The client's record for a user id, empty when unknown.
    using FindUser = std::function<std::shared_ptr<UserInfo>(uint32_t userId)>;
    // Asks the web service for a user the client does not know.
    using FetchUser = std::function<void(uint32_t userId)>;

    IconStore(FindUser findUser, FetchUser fetchUser);

    // --- frame thread
    // Nothing when the object's key is already `key`; else binds it and shows the icon, or waits for it.
    void bind(int32_t userId, const std::string& key, const std::shared_ptr<text::TextMeshObject>& object);
    // Binds to the user's icon key; an unknown user leaves the object blank and waiting, and is fetched.
    void bindUser(int32_t userId, const std::shared_ptr<text::TextMeshObject>& object);
    // Delivers what the worker stored since the last call, then drops expired listeners (every frame).
    void pruneListeners();

    // --- any thread
    // True once per key that is neither requested nor here (and not empty): the caller fetches it.
    bool markRequested(const std::string& key);
    // Keeps the bytes (empty: the key has no picture) under the key and serves its listeners.
    void storeIcon(const std::string& key, Bytes bytes);
    // The user's icon key changed: the listeners bound to the user move to the new key.
    void updateUserIcon(uint32_t userId, const std::string& key);
    bool hasIcon(const std::string& key) const;
    // The stored bytes, empty when none (or the key has no picture).
    Bytes findIcon(const std::string& key) const;
    bool isRequested(const std::string& key) const;
    size_t listenerCount() const;

private:
    struct Delivery {
        bool stored = false; // an icon arrived; else a user's key changed
        uint32_t userId = 0;
        std::string key;
        Bytes bytes;
    };

    void removeListenerLocked(const text::TextMeshObject* object);
    void deliverStoredLocked(const Delivery& delivery);
    void deliverUserIconLocked(const Delivery& delivery);

    const FindUser m_findUser;
    const FetchUser m_fetchUser;
    mutable std::mutex m_mutex; // guards the members below
    std::set<std::string> m_requested;
    std::map<std::string, Bytes> m_icons;
    std::vector<std::weak_ptr<text::TextMeshObject>> m_listeners;
    std::deque<Delivery> m_deliveries;
};

} // namespace kren::client
