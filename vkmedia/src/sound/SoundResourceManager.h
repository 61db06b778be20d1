#pragma once

// Shared sound resources by id. Load and unload requests queue in a ring of
// 1024 entries (a full ring drops the request) and run on the "vkmedia_file"
// thread, which asks the providers from the last added to the first. Each load
// of an id adds one list entry and each unload removes one, so an id stays
// loaded while loads outnumber unloads.
//   callers (game thread, task threads): requestLoad, requestUnload, find
//   consumer: the file thread

#include "sound/SoundResource.h"
#include "sound/util/CountingEvent.h"
#include "vkmedia/ISoundResourceProvider.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vk::sound {

class SoundResourceManager {
public:
    static constexpr int kRingSize = 1024;

    // The process-wide manager (made by the first sound engine).
    static SoundResourceManager* createInstance();
    static SoundResourceManager* getInstance();
    static void releaseInstance();

    // Starts the file thread.
    SoundResourceManager();
    // Stops and joins the file thread.
    ~SoundResourceManager();
    SoundResourceManager(const SoundResourceManager&) = delete;
    SoundResourceManager& operator=(const SoundResourceManager&) = delete;

    void requestLoad(const SoundResourceId& id);
    void requestUnload(const SoundResourceId& id);
    // The first loaded resource with this id, or empty.
    std::shared_ptr<SoundResource> find(const SoundResourceId& id) const;
    bool isLoaded(const SoundResourceId& id) const { return find(id) != nullptr; }

    void addProvider(std::shared_ptr<ISoundResourceProvider> provider);
    // Removes the first entry holding provider.
    void removeProvider(const std::shared_ptr<ISoundResourceProvider>& provider);
    // Removes the last entry added.
    void removeLastProvider();
    int providerCount();

    // Polled: 0 on the first call (the thread is told to stop), then 1 once it has ended.
    int stop();

private:
    enum Kind : std::int32_t { kLoad = 1, kUnload = 2 };
    struct Request {
        std::int32_t kind = 0;
        SoundResourceId id;
    };

    void request(Kind kind, const SoundResourceId& id);
    bool take(Request& out);
    void run();
    void load(const SoundResourceId& id);
    void unload(const SoundResourceId& id);

    std::array<Request, kRingSize> m_ring;
    std::uint16_t m_read = 0;
    std::uint16_t m_write = 0;
    std::uint16_t m_count = 0;
    std::mutex m_ringMutex;

    std::vector<std::shared_ptr<SoundResource>> m_loaded;
    mutable std::mutex m_listMutex;

    std::vector<std::shared_ptr<ISoundResourceProvider>> m_providers;
    std::mutex m_providerMutex;

    util::CountingEvent m_wake;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_alive { true };
    int m_stopStep = 0;
    std::thread m_thread;
};

} // namespace vk::sound
