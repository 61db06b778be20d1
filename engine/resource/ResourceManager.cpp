/*
 * Loads resources on a background thread and hands each one from queue to queue as a shared
 * pointer. request registers and queues it, runLoader reads and decodes it, onUpdate and then draw
 * drain what the step before left, and draw ends by dropping cached resources nobody else holds. A
 * load that throws a std::exception travels the same path as a good one, so the pending count
 * still comes down.
 */
#include "engine/resource/ResourceManager.h"

#include "engine/cluster/ClusterResource.h"
#include "engine/crypto/PayloadSettings.h"
#include "engine/level/LevelResource.h"
#include "engine/render/ImageResource.h"
#include "engine/resource/Resource.h"
#include "engine/util/ThreadName.h"

#include <exception>
#include <future>
#include <vector>

namespace zek::resource {

ResourceManager::ResourceManager(file::FileManager* fileManager)
    : ResourceManager(fileManager, Pacing {})
{
}

ResourceManager::ResourceManager(file::FileManager* fileManager, Pacing pacing)
    : m_fileManager(fileManager)
    // The defaults live for the whole program: no owner.
    , m_payloadSettings(std::shared_ptr<void>(), &crypto::PayloadSettings::defaults())
    , m_pacing(std::move(pacing))
{
    // A promise, not a local Signal: the thread may still be inside set() when
    // the waiter returns and the local goes away.
    std::promise<void> started;
    std::future<void> running = started.get_future();
    m_loader = std::thread([this, &started] {
        util::nameCurrentThread("zek_loader");
        started.set_value();
        runLoader();
    });
    running.wait();
}

ResourceManager::~ResourceManager()
{
    if (std::this_thread::get_id() == m_loader.get_id() || !m_loader.joinable()) {
        std::terminate(); // the loader cannot join itself
    }
    // Raised before the signal, so that a loader woken from its wait sees it at the next loop
    // test. Requests still queued are read and decoded in that last pass but go no further than
    // the loaded queue.
    m_stop.store(true, std::memory_order_release);
    m_wakeUp.set();
    m_loader.join();
}

void ResourceManager::push(std::mutex& mutex, Queue& queue, std::shared_ptr<Resource> resource)
{
    const std::lock_guard lock(mutex);
    queue.push_back(std::move(resource));
}

std::shared_ptr<Resource> ResourceManager::pop(std::mutex& mutex, Queue& queue)
{
    const std::lock_guard lock(mutex);
    // Null means an empty queue and ends the callers' loops, so a null resource must never be
    // pushed; request filters it out.
    if (queue.empty()) {
        return {};
    }
    std::shared_ptr<Resource> front = std::move(queue.front());
    queue.pop_front();
    return front;
}

void ResourceManager::runLoader()
{
    while (!m_stop.load(std::memory_order_acquire)) {
        m_wakeUp.wait();
        // Every file of the batch is read before any decoding starts.
        std::deque<std::shared_ptr<Resource>> batch;
        while (auto resource = pop(m_requestMutex, m_requests)) {
            // Taken per file, not per batch, which gives detachFileManager a chance to get in
            // between two reads; the pointer is tested again each time.
            const std::lock_guard lock(m_fileMutex);
            if (m_fileManager != nullptr) {
                try {
                    resource->loadBytes(*m_fileManager); // a missing file leaves no bytes
                } catch (const std::exception&) {
                    // Out of memory for the file: it is treated as missing.
                }
            }
            batch.push_back(std::move(resource));
        }
        // Timing starts after the reading, so only decoding uses up the budget.
        auto noted = m_pacing.now();
        while (!batch.empty()) {
            std::shared_ptr<Resource> resource = std::move(batch.front());
            batch.pop_front();
            try {
                resource->load();
            } catch (const std::exception&) {
                // Out of memory while decoding: the resource ends with no content.
            }
            push(m_loadedMutex, m_loaded, std::move(resource));
            // Checked between loads only, so a long decode is never cut short. With the default 5
            // ms budget, three loads of 2 ms each reach 6 ms and are followed by the 1 ms pause.
            if (m_pacing.now() - noted >= m_pacing.budget) {
                m_pacing.sleep(m_pacing.pause);
                noted = m_pacing.now();
            }
        }
    }
}

file::FileManager* ResourceManager::fileManager() const
{
    const std::lock_guard lock(m_fileMutex);
    return m_fileManager;
}

void ResourceManager::detachFileManager()
{
    const std::lock_guard lock(m_fileMutex);
    m_fileManager = nullptr;
}

void ResourceManager::setPayloadSettings(crypto::PayloadSettings settings)
{
    auto shared = std::make_shared<const crypto::PayloadSettings>(std::move(settings));
    const std::lock_guard lock(m_settingsMutex);
    m_payloadSettings = std::move(shared);
}

std::shared_ptr<const crypto::PayloadSettings> ResourceManager::payloadSettings() const
{
    const std::lock_guard lock(m_settingsMutex);
    return m_payloadSettings;
}

void ResourceManager::onUpdate(std::shared_ptr<framework::Context>)
{
    while (auto resource = pop(m_loadedMutex, m_loaded)) {
        resource->onLoaded(*this);
        push(m_finishedMutex, m_finished, std::move(resource));
    }
}

void ResourceManager::draw(render::Renderer& renderer, const render::RenderParam&)
{
    while (auto resource = pop(m_finishedMutex, m_finished)) {
        resource->upload(*this, renderer);
        std::vector<pattern::Listener*> listeners;
        {
            const std::lock_guard lock(m_cacheMutex);
            listeners = this->listeners();
        }
        for (pattern::Listener* listener : listeners) {
            if (auto* resourceListener = dynamic_cast<Listener*>(listener)) {
                resourceListener->onResourceLoaded(*this, resource);
            }
        }
        // Counted down only after the listeners ran: a listener that requests another resource
        // takes the count from 1 to 2 and then back to 1, so isIdle does not answer true in
        // between.
        m_pending.fetch_sub(1, std::memory_order_acq_rel);
    }
    collectGarbage();
}

void ResourceManager::request(const std::shared_ptr<Resource>& resource)
{
    if (!resource) {
        return;
    }
    // Raised before the resource is queued; otherwise draw could finish it first and take the
    // count below zero.
    m_pending.fetch_add(1, std::memory_order_acq_rel);
    registerResource(resource);
    // onRequested has run by now, so the loader cannot start on a resource before that step.
    push(m_requestMutex, m_requests, resource);
    m_wakeUp.set();
}

void ResourceManager::registerResource(const std::shared_ptr<Resource>& resource)
{
    if (!resource) {
        return;
    }
    resource->onRequested(*this);
    const std::lock_guard lock(m_cacheMutex);
    m_cache[resource->path()] = resource;
}

std::shared_ptr<Resource> ResourceManager::find(const std::string& path) const
{
    const std::lock_guard lock(m_cacheMutex);
    const auto found = m_cache.find(path);
    return found != m_cache.end() ? found->second : nullptr;
}

std::size_t ResourceManager::cacheSize() const
{
    const std::lock_guard lock(m_cacheMutex);
    return m_cache.size();
}

void ResourceManager::release(const std::shared_ptr<Resource>& resource)
{
    if (!resource) {
        return;
    }
    resource->onReleased(*this);
    const std::lock_guard lock(m_cacheMutex);
    for (pattern::Listener* listener : std::vector<pattern::Listener*>(listeners())) {
        if (auto* resourceListener = dynamic_cast<Listener*>(listener)) {
            resourceListener->onResourceReleased(*this, resource);
        }
    }
    // A newer resource requested under the same path stays cached.
    const auto found = m_cache.find(resource->path());
    if (found != m_cache.end() && found->second == resource) {
        m_cache.erase(found);
    }
}

void ResourceManager::collectGarbage()
{
    // Held throughout, so no other thread takes a reference between the count
    // and the release.
    const std::lock_guard lock(m_cacheMutex);
    // Repeats because releasing one resource can free others: if A holds the last outside
    // reference to B, the first pass releases A, A dies when the vector goes out of scope, and the
    // second pass finds B.
    for (;;) {
        std::vector<std::shared_ptr<Resource>> unused;
        for (const auto& [path, resource] : m_cache) {
            // A count of 1 is the cache's own reference; a resource in a queue or in a caller's
            // hands has more. Release waits until the walk is over because it erases from the map.
            if (resource->isLoaded() && resource.use_count() == 1) {
                unused.push_back(resource);
            }
        }
        if (unused.empty()) {
            return;
        }
        for (const auto& resource : unused) {
            release(resource);
        }
    }
}

std::shared_ptr<level::LevelResource> ResourceManager::loadLevel(
    const std::string& path, const std::shared_ptr<level::Level>& level)
{
    auto resource = std::make_shared<level::LevelResource>(path, level);
    request(resource);
    return resource;
}

std::shared_ptr<render::ImageResource> ResourceManager::loadImage(const std::string& path)
{
    // The cache is not consulted: a second call for the same path loads the file again, and the
    // newer resource takes the place in the cache.
    auto resource = std::make_shared<render::ImageResource>(path);
    request(resource);
    return resource;
}

std::shared_ptr<cluster::ClusterResource> ResourceManager::loadCluster(
    const std::string& path, const std::shared_ptr<cluster::ClusterManager>& manager)
{
    // A resource of another type under this path fails the cast and is replaced by a new request.
    // On a cache hit the manager argument goes unused.
    if (auto cached = std::dynamic_pointer_cast<cluster::ClusterResource>(find(path))) {
        return cached;
    }
    auto resource = std::make_shared<cluster::ClusterResource>(path, manager);
    request(resource);
    return resource;
}

} // namespace zek::resource
