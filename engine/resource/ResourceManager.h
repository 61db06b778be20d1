#pragma once
// The cache and loader of every file loaded at run time. Resources are cached by
// path; a request goes to the one loader thread, which reads every queued file,
// then runs each resource's `load` (decoding) within a time budget; finished
// loads pass to the update step (`onUpdate`: `onLoaded`) and then to the render
// step (`draw`: `upload`, listeners, garbage collection).
//
// Queues, each named after its consumer and locked only to push or pop one element:
// - request queue: filled by `request` (update or render thread), emptied by the loader;
// - loaded queue: filled by the loader, emptied by `onUpdate` (update thread);
// - finished queue: filled by `onUpdate`, emptied by `draw` (render thread).
// The cache (recursive mutex, so listeners and `onReleased` may look things up)
// and the pending count (atomic) may be touched from any thread.
//
// The file manager belongs to the context, which may outlive neither this
// manager nor its loader: the context detaches it before freeing it, and a
// request after that finds no file. The payload settings are given once, before
// the first request; every resource that checks a ".bin" takes them when it is
// requested.

#include "engine/framework/Component.h"
#include "engine/pattern/Listener.h"
#include "engine/util/Signal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zek::cluster {
class ClusterManager;
class ClusterResource;
} // namespace zek::cluster
namespace zek::crypto {
struct PayloadSettings;
}
namespace zek::file {
class FileManager;
}
namespace zek::level {
class Level;
class LevelResource;
} // namespace zek::level
namespace zek::render {
class ImageResource;
}

namespace zek::resource {

class Resource;

class ResourceManager : public framework::Component, public pattern::Listener::Subject {
public:
    class Listener : public pattern::Listener {
    public:
        virtual void onResourceLoaded(ResourceManager& /*manager*/, std::shared_ptr<Resource> /*resource*/) {
        }
        virtual void onResourceReleased(ResourceManager& /*manager*/, std::shared_ptr<Resource> /*resource*/)
        {
        }
    };

    // The loader's time budget: it decodes for `budget`, then pauses for
    // `pause`. Tests put their own clock and sleep in place.
    struct Pacing {
        using Clock = std::function<std::chrono::steady_clock::time_point()>;
        using Sleep = std::function<void(std::chrono::milliseconds)>;

        Clock now = [] { return std::chrono::steady_clock::now(); };
        Sleep sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
        std::chrono::milliseconds budget { 5 };
        std::chrono::milliseconds pause { 1 };
    };

    // The file manager is not owned; its owner detaches it before freeing it.
    // Returns once the loader thread runs.
    explicit ResourceManager(file::FileManager* fileManager);
    ResourceManager(file::FileManager* fileManager, Pacing pacing);
    // Stops the loader after its current pass; must not run on the loader thread.
    ~ResourceManager() override;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Render step: uploads finished loads, tells the listeners, collects garbage.
    void draw(render::Renderer& renderer, const render::RenderParam& param) override;
    // Update step: `onLoaded` for every load the loader thread finished.
    void onUpdate(std::shared_ptr<framework::Context> context) override;

    // Caches the resource and queues it for the loader; null is ignored.
    void request(const std::shared_ptr<Resource>& resource);
    // onRequested, then caches the resource under its path (replacing any other).
    void registerResource(const std::shared_ptr<Resource>& resource);
    std::shared_ptr<Resource> find(const std::string& path) const;
    // onReleased, listeners, then the cache forgets the resource (only when it
    // is still the one cached under its path).
    void release(const std::shared_ptr<Resource>& resource);
    // Releases every loaded resource only the cache holds, until none is left.
    void collectGarbage();

    // True when every request has been uploaded.
    bool isIdle() const { return m_pending.load(std::memory_order_acquire) == 0; }
    std::int32_t pendingCount() const { return m_pending.load(std::memory_order_acquire); }
    std::size_t cacheSize() const;
    file::FileManager* fileManager() const;
    // Waits for a read in progress, then reads no more files (they are missing).
    void detachFileManager();

    // The constants ".bin" payloads are checked with (the defaults until set).
    void setPayloadSettings(crypto::PayloadSettings settings);
    std::shared_ptr<const crypto::PayloadSettings> payloadSettings() const;

    // Typed requests: a new resource of the kind, requested and returned.
    std::shared_ptr<level::LevelResource> loadLevel(
        const std::string& path, const std::shared_ptr<level::Level>& level);
    std::shared_ptr<render::ImageResource> loadImage(const std::string& path);
    // The cached cluster resource of the path when there is one.
    std::shared_ptr<cluster::ClusterResource> loadCluster(
        const std::string& path, const std::shared_ptr<cluster::ClusterManager>& manager);

private:
    using Queue = std::deque<std::shared_ptr<Resource>>;

    void runLoader();
    static void push(std::mutex& mutex, Queue& queue, std::shared_ptr<Resource> resource);
    static std::shared_ptr<Resource> pop(std::mutex& mutex, Queue& queue);

    mutable std::mutex m_fileMutex; // held while the loader reads through the file manager
    file::FileManager* m_fileManager;
    mutable std::mutex m_settingsMutex;
    std::shared_ptr<const crypto::PayloadSettings> m_payloadSettings;
    Pacing m_pacing;
    mutable std::recursive_mutex m_cacheMutex;
    std::map<std::string, std::shared_ptr<Resource>> m_cache;
    std::mutex m_requestMutex;
    Queue m_requests;
    std::mutex m_loadedMutex;
    Queue m_loaded;
    std::mutex m_finishedMutex;
    Queue m_finished;
    util::Signal m_wakeUp;
    std::atomic<bool> m_stop { false };
    std::thread m_loader;
    std::atomic<std::int32_t> m_pending { 0 };
};

} // namespace zek::resource
