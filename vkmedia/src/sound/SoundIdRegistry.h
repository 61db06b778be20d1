#pragma once

// The sound objects that hold a voice, in the order they got it (at most 256;
// an object that finds it full is not listed). The same-id play flags ask it
// whether an object with the same id got its voice earlier or later.
//   callers: the task threads (enter, leave, queries), the work thread (reset)

#include "vkmedia/SoundResourceId.h"

#include <array>
#include <mutex>

namespace vk::sound {

class SoundIdRegistry {
public:
    static constexpr int kCapacity = 256;

    static SoundIdRegistry& instance();

    void enter(const void* object, const SoundResourceId& id);
    void leave(const void* object);
    // Another object with id entered before object (every listed one when object is not listed).
    bool hasEarlier(const void* object, const SoundResourceId& id) const;
    // Another object with id entered after object.
    bool hasLater(const void* object, const SoundResourceId& id) const;

private:
    struct Entry {
        const void* object = nullptr;
        SoundResourceId id;
    };
    int find(const void* object) const;

    mutable std::mutex m_mutex;
    std::array<Entry, kCapacity> m_entries;
    int m_count = 0;
};

} // namespace vk::sound
