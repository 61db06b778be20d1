#pragma once

// The front of the sound engine. One per process:
//   SoundManager::createInstance(provider, poolSize);
//   while (manager->doInitialize(rate) == 0) {}      // polled, 1 when done
//   ... create, play, volumes ...
//   while (manager->doTerminate() == 0) {}           // polled, 1 when done
//   SoundManager::releaseInstance();
// Setters are plain stores read by the library's threads.

#include "vkmedia/Export.h"
#include "vkmedia/ISoundResourceProvider.h"
#include "vkmedia/SoundCategory.h"
#include "vkmedia/SoundObject.h"
#include "vkmedia/SoundResourceId.h"
#include "vkmedia/SoundStatus.h"
#include "vkmedia/SoundVector.h"

#include <cstddef>
#include <memory>

namespace vk::sound {

class SoundManagerBase;

class VKMEDIA_API SoundManager {
public:
    // With a manager already made, only adds provider. A pool size above 0 sets
    // up the allocator's large heap over a block of that many bytes.
    static void createInstance(std::shared_ptr<ISoundResourceProvider> provider, int poolSize);
    static SoundManager* getInstance();
    // Undoes the last createInstance: drops its provider, or ends the manager.
    static void releaseInstance();

    explicit SoundManager(std::shared_ptr<ISoundResourceProvider> provider);
    virtual ~SoundManager();
    // The manager owns its engine: a copy would end it twice.
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Polled: -20 for a rate above 48000, 0 in progress, 1 done.
    int doInitialize(int rate);
    // Polled: 0 in progress, 1 done.
    int doTerminate();

    // Empty when 256 objects are listed.
    std::shared_ptr<SoundObject> create(const SoundResourceId& id, SoundCategory category);
    std::shared_ptr<SoundObject> create(
        std::shared_ptr<ISoundResourceProvider> provider, SoundCategory category);
    void release(std::shared_ptr<SoundObject> object);
    void loadRequest(const SoundResourceId& id);
    void unloadRequest(const SoundResourceId& id);
    bool isLoaded(const SoundResourceId& id);
    void waitUntilLoaded(const SoundResourceId& id);
    void addResourceProvider(std::shared_ptr<ISoundResourceProvider> provider);
    void removeResourceProvider(std::shared_ptr<ISoundResourceProvider> provider);

    void setMasterVolume(float volume);
    float getMasterVolume();
    void setCategoryVolume(SoundCategory category, float volume);
    float getCategoryVolume(SoundCategory category);
    void setCategorySpeed(SoundCategory category, float speed);
    void setLayerVolume(unsigned char layer, float volume);
    float getLayerVolume(unsigned char layer);
    void setLayerSpeed(unsigned char layer, float speed);
    float getLayerSpeed(unsigned char layer);
    void setAudibleByLayer(unsigned char layer, bool audible);
    void setSilentMode(bool silent);
    bool getSilentMode();
    void setLegacyMode();
    void setVoiceAutoDuckingMode(bool enable, float level);
    void setSpeedUnaffectedTime(float seconds);
    void pauseOn();
    void pauseOff();
    void reset();

    void setEarPosition(const SoundVector& position);
    void setEarRange(float farDistance, float nearDistance);
    void setFaceDirection(const SoundVector& front, const SoundVector& up);
    void enable3d(bool enable);

    int getStatus(SoundStatus* out, int count);
    void dump();
    void enableDebugLog(bool enable);
    void getSoundMemoryInfo(char* buffer, int length);

    static void setCallback_open_l(int (*hook)(const char* path, int flags, int mode));
    static void setCallback_read_l(int (*hook)(int fd, char* buffer, int length));
    static void setCallback_close_l(void (*hook)(int fd));
    static void setCallback_lseek64_l(long long (*hook)(int fd, long long offset, int whence));
    // Accepted and unused.
    static void setCallback_write_l(int (*hook)(int fd, const char* buffer, int length));
    static void setCallback_rename_l(int (*hook)(const char* from, const char* to));
    static void setCallback_unlink_l(int (*hook)(const char* path));
    static void setCallback_chmod_l(int (*hook)(const char* path, int mode));
    void suspend();
    void resume();
    void setHalfChannelMode(bool half);

    static void* malloc_l(unsigned int size);
    static void free_l(void* p);
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;

private:
    SoundManagerBase* m_base;
};

} // namespace vk::sound
