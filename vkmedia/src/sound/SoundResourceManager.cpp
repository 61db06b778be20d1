/*
 * Loads and unloads sound resources on its own thread, so requesters don't wait for a provider's
 * reads. Requests pass through a fixed ring to run, which changes the list of loaded resources and
 * then signals the work pass; find looks in that list. The ring, the list and the providers each
 * have their own mutex. The list doubles as a use count, with one entry per successful load of an
 * id.
 */
#include "sound/SoundResourceManager.h"

#include "sound/WorkSignal.h"
#include "sound/util/ThreadName.h"
#include "vkmedia/SoundMemoryAllocator.h"

#include <algorithm>

namespace vk::sound {

namespace {

SoundResourceManager* g_instance = nullptr;

} // namespace

SoundResourceManager* SoundResourceManager::createInstance()
{
    if (!g_instance)
        g_instance = new SoundResourceManager();
    return g_instance;
}

SoundResourceManager* SoundResourceManager::getInstance()
{
    return g_instance;
}

void SoundResourceManager::releaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

SoundResourceManager::SoundResourceManager()
    : m_thread([this] { run(); })
{
}

SoundResourceManager::~SoundResourceManager()
{
    // The first stop only asks and answers 0; repeating it waits until run has left its loop.
    while (stop() == 0)
        std::this_thread::yield();
    if (m_thread.joinable())
        m_thread.join();
}

void SoundResourceManager::requestLoad(const SoundResourceId& id)
{
    request(kLoad, id);
}

void SoundResourceManager::requestUnload(const SoundResourceId& id)
{
    request(kUnload, id);
}

void SoundResourceManager::request(Kind kind, const SoundResourceId& id)
{
    {
        std::lock_guard lock(m_ringMutex);
        const auto next = static_cast<std::uint16_t>((m_write + 1) % kRingSize);
        // One slot stays empty, because equal indices mean an empty ring: with N slots, N - 1
        // requests fit.
        if (next == m_read)
            return; // full: the request is dropped
        m_ring[m_write].kind = kind;
        m_ring[m_write].id = id;
        m_write = next;
        ++m_count;
    }
    m_wake.post();
}

bool SoundResourceManager::take(Request& out)
{
    std::lock_guard lock(m_ringMutex);
    if (m_read == m_write)
        return false;
    out = std::move(m_ring[m_read]);
    // Resets the slot so that it keeps nothing of the moved request until the ring comes round
    // again.
    m_ring[m_read] = Request {};
    m_read = static_cast<std::uint16_t>((m_read + 1) % kRingSize);
    --m_count;
    return true;
}

// The caller shares ownership, so the bytes outlive an unload for as long as the pointer is held.
std::shared_ptr<SoundResource> SoundResourceManager::find(const SoundResourceId& id) const
{
    std::lock_guard lock(m_listMutex);
    for (const auto& resource : m_loaded)
        if (resource->id() == id)
            return resource;
    return nullptr;
}

void SoundResourceManager::addProvider(std::shared_ptr<ISoundResourceProvider> provider)
{
    std::lock_guard lock(m_providerMutex);
    m_providers.push_back(std::move(provider));
}

void SoundResourceManager::removeProvider(const std::shared_ptr<ISoundResourceProvider>& provider)
{
    std::lock_guard lock(m_providerMutex);
    auto it = std::find(m_providers.begin(), m_providers.end(), provider);
    if (it != m_providers.end())
        m_providers.erase(it);
}

void SoundResourceManager::removeLastProvider()
{
    std::lock_guard lock(m_providerMutex);
    if (!m_providers.empty())
        m_providers.pop_back();
}

int SoundResourceManager::providerCount()
{
    std::lock_guard lock(m_providerMutex);
    return static_cast<int>(m_providers.size());
}

int SoundResourceManager::stop()
{
    if (m_stopStep == 0) {
        m_stopStep = 1;
        m_stop.store(true);
        // Without this post the thread could sleep in wait and not see m_stop.
        m_wake.post();
        return 0;
    }
    return m_alive.load() ? 0 : 1;
}

void SoundResourceManager::run()
{
    util::setCurrentThreadName("vkmedia_file");
    while (!m_stop.load()) {
        m_wake.wait();
        Request request;
        // Empties the ring on each wake, so m_stop is looked at again only once no request is
        // left.
        while (take(request)) {
            try {
                if (request.kind == kLoad)
                    load(request.id);
                else
                    unload(request.id);
            } catch (...) {
                // Out of memory for an id or a list entry: the request is lost, as a failed load is.
            }
            // Objects waiting for this load look again in the next work pass.
            WorkSignal::instance().post();
        }
    }
    m_alive.store(false);
}

void SoundResourceManager::load(const SoundResourceId& id)
{
    if (auto existing = find(id)) {
        std::lock_guard lock(m_listMutex);
        // A repeated load adds a second entry for the same bytes: after two loads, one unload
        // still leaves the id findable.
        m_loaded.push_back(std::move(existing));
        return;
    }
    std::vector<std::shared_ptr<ISoundResourceProvider>> providers;
    {
        std::lock_guard lock(m_providerMutex);
        // Works on a copy, so slow reads don't block addProvider or removeProvider, and a provider
        // removed meanwhile stays alive until the load ends.
        providers = m_providers;
    }
    // Newest provider first: a later one overrides earlier ones for the same id. A size below 1
    // passes the id on to the next, but a failed read ends the search.
    for (auto it = providers.rbegin(); it != providers.rend(); ++it) {
        if (!*it)
            continue;
        const int size = (*it)->getSize(id);
        if (size < 1)
            continue;
        auto* bytes = static_cast<std::uint8_t*>(SoundMemoryAllocator::allocMem(size));
        if (!bytes)
            return;
        const int read = readWholeResource(**it, id, bytes, size);
        // A short read leaves the id unloaded, as a failed one does.
        if (read != size) {
            SoundMemoryAllocator::freeMem(bytes);
            return;
        }
        std::shared_ptr<SoundResource> resource;
        try {
            resource = std::make_shared<SoundResource>(id, bytes, size);
        } catch (...) {
            // No SoundResource owns the bytes yet, so they are freed here before run swallows the
            // exception.
            SoundMemoryAllocator::freeMem(bytes);
            throw;
        }
        std::lock_guard lock(m_listMutex);
        m_loaded.push_back(std::move(resource));
        return;
    }
}

void SoundResourceManager::unload(const SoundResourceId& id)
{
    // Declared before the lock and so destroyed after it: if this was the last holder, the bytes
    // are freed with the list mutex already released.
    std::shared_ptr<SoundResource> dropped;
    std::lock_guard lock(m_listMutex);
    auto it = std::find_if(
        m_loaded.begin(), m_loaded.end(), [&](const auto& resource) { return resource->id() == id; });
    if (it != m_loaded.end()) {
        dropped = std::move(*it);
        m_loaded.erase(it);
    }
}

} // namespace vk::sound
