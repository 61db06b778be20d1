/*
 * Passes the game's calls on to the parts that do the work: the base object for sound objects,
 * pausing and status, the resource manager for loading and providers, the mixer for volumes and
 * speeds, the listener for 3D. createInstance sets up the pool before the manager, because the
 * manager's own operator new draws on the allocator, and releaseInstance takes them down in the
 * opposite order. Volume and speed calls use the mixer directly and need it to exist, while
 * loading and provider calls do nothing without a resource manager.
 */
#include "vkmedia/SoundManager.h"

#include "sound/DebugPrint.h"
#include "sound/FileHooks.h"
#include "sound/SoundHeapState.h"
#include "sound/SoundListener.h"
#include "sound/SoundManagerBase.h"
#include "sound/SoundMixer.h"
#include "sound/SoundObjectBase.h"
#include "sound/SoundResourceManager.h"
#include "sound/WorkSignal.h"
#include "vkmedia/SoundMemoryAllocator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>

namespace vk::sound {

namespace {

// Neither this pointer nor the pool pointer has a lock, so creating and releasing must not run
// beside each other or beside code that still uses the manager.
SoundManager* g_manager = nullptr;
// The pool block of createInstance, handed back once nothing lives in it.
void* g_pool = nullptr;

// NaN is tested first because std::clamp would hand it back unchanged; it becomes silence. Other
// values are limited, so 1.7 gives 1.0.
float clampUnit(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

SoundMixer* mixer()
{
    return SoundMixer::getInstance();
}

// Guards the array accesses below, where a negative category cast to size_t would become a huge
// index.
bool validCategory(SoundCategory c)
{
    return c >= 0 && c < SoundMixer::kCategoryCount;
}

} // namespace

void SoundManager::createInstance(std::shared_ptr<ISoundResourceProvider> provider, int poolSize)
{
    // A further call only adds its provider to the running manager; its poolSize has no effect.
    if (g_manager) {
        g_manager->addResourceProvider(std::move(provider));
        return;
    }
    // A pool can outlive its manager when blocks in it were still held at release. It is then kept
    // for the next manager, whatever size is asked for now.
    if (poolSize > 0 && !g_pool) {
        g_pool = std::malloc(static_cast<std::size_t>(poolSize));
        if (g_pool)
            SoundMemoryAllocator::createInstance(g_pool, poolSize);
        else
            debugPrint("sound pool of %d bytes not allocated; using the process heap\n", poolSize);
    }
    // Running out of memory leaves getInstance answering null instead of throwing at the game. If
    // the constructor throws, the language first returns the manager's block through the class's
    // operator delete.
    try {
        g_manager = new SoundManager(std::move(provider));
    } catch (const std::bad_alloc&) {
        g_manager = nullptr;
    }
}

SoundManager* SoundManager::getInstance()
{
    return g_manager;
}

void SoundManager::releaseInstance()
{
    if (!g_manager)
        return;
    // While more than one provider is registered, a release gives up the last one and the manager
    // stays, the counterpart of createInstance calls that found a manager and added a provider.
    SoundResourceManager* resources = SoundResourceManager::getInstance();
    if (resources && resources->providerCount() > 1) {
        resources->removeLastProvider();
        resources->removeProvider(nullptr);
        return;
    }
    // Deleting comes before the heap test, so that blocks the manager gives back no longer count
    // as in use.
    delete g_manager;
    g_manager = nullptr;
    // Blocks the game still holds (sound objects, provider copies) keep the pool alive.
    if (g_pool && !isLargeHeapInUse()) {
        // The allocator lets go of the pool before the memory is freed; the other way round it
        // would still refer to freed memory.
        SoundMemoryAllocator::createInstance(nullptr, 0);
        std::free(g_pool);
        g_pool = nullptr;
    }
}

SoundManager::SoundManager(std::shared_ptr<ISoundResourceProvider> provider)
    : m_base(new SoundManagerBase(std::move(provider)))
{
}

SoundManager::~SoundManager()
{
    delete m_base;
}

int SoundManager::doInitialize(int rate)
{
    return m_base->doInitialize(rate);
}

int SoundManager::doTerminate()
{
    return m_base->doTerminate();
}

std::shared_ptr<SoundObject> SoundManager::create(const SoundResourceId& id, SoundCategory category)
{
    return m_base->create(id, category);
}

std::shared_ptr<SoundObject> SoundManager::create(
    std::shared_ptr<ISoundResourceProvider> provider, SoundCategory category)
{
    return m_base->create(std::move(provider), category);
}

// The pointer comes by value, so this drops only its own copy; the object's memory lives on while
// the caller keeps another.
void SoundManager::release(std::shared_ptr<SoundObject> object)
{
    if (object)
        object->getBase()->release();
}

void SoundManager::loadRequest(const SoundResourceId& id)
{
    if (SoundResourceManager* resources = SoundResourceManager::getInstance())
        resources->requestLoad(id);
}

void SoundManager::unloadRequest(const SoundResourceId& id)
{
    if (SoundResourceManager* resources = SoundResourceManager::getInstance())
        resources->requestUnload(id);
}

bool SoundManager::isLoaded(const SoundResourceId& id)
{
    SoundResourceManager* resources = SoundResourceManager::getInstance();
    return resources && resources->isLoaded(id);
}

// Polls every 100 ms and blocks the calling thread meanwhile. It does not request the load itself,
// so an id nobody asked for can keep it waiting; it also ends when the resource manager is gone.
void SoundManager::waitUntilLoaded(const SoundResourceId& id)
{
    while (SoundResourceManager::getInstance() && !isLoaded(id))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void SoundManager::addResourceProvider(std::shared_ptr<ISoundResourceProvider> provider)
{
    if (SoundResourceManager* resources = SoundResourceManager::getInstance())
        resources->addProvider(std::move(provider));
}

void SoundManager::removeResourceProvider(std::shared_ptr<ISoundResourceProvider> provider)
{
    if (SoundResourceManager* resources = SoundResourceManager::getInstance())
        resources->removeProvider(provider);
}

void SoundManager::setMasterVolume(float volume)
{
    mixer()->masterVolume.store(clampUnit(volume));
}

float SoundManager::getMasterVolume()
{
    return mixer()->masterVolume.load();
}

void SoundManager::setCategoryVolume(SoundCategory category, float volume)
{
    if (validCategory(category))
        mixer()->categoryVolume[static_cast<std::size_t>(category)].store(clampUnit(volume));
}

// An invalid category answers 0, the same value as one that is turned down fully.
float SoundManager::getCategoryVolume(SoundCategory category)
{
    return validCategory(category) ? mixer()->categoryVolume[static_cast<std::size_t>(category)].load()
                                   : 0.0f;
}

// Speeds are held to 0.2 to 5.0, so 7 is stored as 5.0, and NaN becomes the normal speed 1.0. An
// invalid category is ignored.
void SoundManager::setCategorySpeed(SoundCategory category, float speed)
{
    if (validCategory(category))
        mixer()->categorySpeed[static_cast<std::size_t>(category)].store(
            std::isnan(speed) ? 1.0f : std::clamp(speed, 0.2f, 5.0f));
}

void SoundManager::setLayerVolume(unsigned char layer, float volume)
{
    if (layer < SoundMixer::kLayerCount)
        mixer()->layerVolume[layer].store(clampUnit(volume));
}

float SoundManager::getLayerVolume(unsigned char layer)
{
    return layer < SoundMixer::kLayerCount ? mixer()->layerVolume[layer].load() : 0.0f;
}

void SoundManager::setLayerSpeed(unsigned char layer, float speed)
{
    if (layer < SoundMixer::kLayerCount)
        mixer()->layerSpeed[layer].store(speed);
}

float SoundManager::getLayerSpeed(unsigned char layer)
{
    return layer < SoundMixer::kLayerCount ? mixer()->layerSpeed[layer].load() : 0.0f;
}

void SoundManager::setAudibleByLayer(unsigned char layer, bool audible)
{
    mixer()->setLayerAudible(layer, audible);
}

void SoundManager::setSilentMode(bool silent)
{
    mixer()->silent.store(silent ? 1 : 0);
}

bool SoundManager::getSilentMode()
{
    return mixer()->silent.load() != 0;
}

void SoundManager::setLegacyMode()
{
    mixer()->legacy.store(1);
}

// Switching off ignores level and uses 1.0, which means no reduction. Target and factor go back to
// 1.0 in both cases, so ducking starts from full volume and not from a factor left by an earlier
// use: enabling with 0.3 hands 0.3 to the base while the factor still stands at 1.0.
void SoundManager::setVoiceAutoDuckingMode(bool enable, float level)
{
    m_base->setDuckLevel(enable ? level : 1.0f);
    mixer()->ducking.store(enable ? 1 : 0);
    mixer()->duckTarget.store(1.0f);
    mixer()->duckFactor.store(1.0f);
    // After every store: the next pass sets the duck target from the new level.
    WorkSignal::instance().post();
}

void SoundManager::setSpeedUnaffectedTime(float seconds)
{
    mixer()->speedUnaffectedTime.store(seconds);
}

void SoundManager::pauseOn()
{
    m_base->pause(true);
}

void SoundManager::pauseOff()
{
    m_base->pause(false);
}

void SoundManager::reset()
{
    m_base->reset();
}

void SoundManager::setEarPosition(const SoundVector& position)
{
    SoundListener::instance().setEar(position);
}

void SoundManager::setEarRange(float farDistance, float nearDistance)
{
    SoundListener::instance().setRange(farDistance, nearDistance);
}

void SoundManager::setFaceDirection(const SoundVector& front, const SoundVector& up)
{
    SoundListener::instance().setFacing(front, up);
}

void SoundManager::enable3d(bool enable)
{
    SoundListener::instance().enable(enable);
}

int SoundManager::getStatus(SoundStatus* out, int count)
{
    return m_base->getStatus(out, count);
}

void SoundManager::dump()
{
    m_base->dump();
}

void SoundManager::enableDebugLog(bool enable)
{
    setDebugLogEnabled(enable);
}

void SoundManager::getSoundMemoryInfo(char* buffer, int length)
{
    SoundMemoryAllocator::getInfo(buffer, length);
}

void SoundManager::setCallback_open_l(int (*hook)(const char*, int, int))
{
    setOpenHook(hook);
}

void SoundManager::setCallback_read_l(int (*hook)(int, char*, int))
{
    setReadHook(hook);
}

void SoundManager::setCallback_close_l(void (*hook)(int))
{
    setCloseHook(hook);
}

void SoundManager::setCallback_lseek64_l(long long (*hook)(int, long long, int))
{
    setSeekHook(hook);
}

void SoundManager::setCallback_write_l(int (*)(int, const char*, int))
{
}
void SoundManager::setCallback_rename_l(int (*)(const char*, const char*))
{
}
void SoundManager::setCallback_unlink_l(int (*)(const char*))
{
}
void SoundManager::setCallback_chmod_l(int (*)(const char*, int))
{
}
void SoundManager::suspend()
{
}
void SoundManager::resume()
{
}
void SoundManager::setHalfChannelMode(bool)
{
}

// The allocator takes an int, so sizes above 0x7fffffff are refused here; 0x80000000 would
// otherwise turn negative in the cast.
void* SoundManager::malloc_l(unsigned int size)
{
    return size > 0x7fffffffu ? nullptr : SoundMemoryAllocator::allocMem(static_cast<int>(size));
}

void SoundManager::free_l(void* p)
{
    SoundMemoryAllocator::freeMem(p);
}

// A throwing operator new may not return null, so a refused size or a failed allocation becomes
// bad_alloc, which createInstance catches for the manager itself.
void* SoundManager::operator new(std::size_t size)
{
    void* p = size > 0x7fffffff ? nullptr : SoundMemoryAllocator::allocMem(static_cast<int>(size));
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Inside the class the plain name finds the member operator above, so arrays get the same size
// check and the same allocator.
void* SoundManager::operator new[](std::size_t size)
{
    return operator new(size);
}

// Must stay paired with operator new: the block came from the sound allocator, so the global
// delete could not take it back.
void SoundManager::operator delete(void* p) noexcept
{
    SoundMemoryAllocator::freeMem(p);
}

void SoundManager::operator delete[](void* p) noexcept
{
    SoundMemoryAllocator::freeMem(p);
}

} // namespace vk::sound
