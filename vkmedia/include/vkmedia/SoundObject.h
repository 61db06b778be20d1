#pragma once

// One playable sound, handed out by SoundManager::create as a shared object.
// Every call only records a request; the library's threads advance the sound.
// An object made here directly, not through create, is never advanced.

#include "vkmedia/Export.h"
#include "vkmedia/ISoundResourceProvider.h"
#include "vkmedia/SoundCategory.h"
#include "vkmedia/SoundPlayInfo.h"
#include "vkmedia/SoundResourceId.h"
#include "vkmedia/SoundStatus.h"
#include "vkmedia/SoundVector.h"

#include <cstddef>
#include <memory>

namespace vk::movie {
class MovieClip;
}

namespace vk::sound {

class SoundObjectBase;

class VKMEDIA_API SoundObject {
public:
    SoundObject();
    SoundObject(const SoundResourceId& id, SoundCategory category);
    SoundObject(std::shared_ptr<ISoundResourceProvider> provider, SoundCategory category);
    virtual ~SoundObject();
    // The object owns its engine object: a copy would free it twice.
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    void play(const SoundPlayInfo& info);
    // fade 0 stops at the next update; otherwise fades to 0 over fade seconds, then stops.
    void stop(float fade);
    // volume is clamped to 0..1; fade 0 sets it at once.
    void setVolume(float volume, float fade);
    void setSpeed(float speed);
    void setPan(float pan);
    void setPosition(const SoundVector& position);
    void enable3d(bool enable);
    // Layers 1..63; 0 is the always-audible layer and cannot be chosen.
    void setLayer(unsigned char layer);
    unsigned char getLayer() const;
    void setTag(unsigned int tag);
    unsigned int getTag() const;
    const SoundResourceId& getId() const;
    bool isActive() const;
    bool isPlaying() const;
    bool hasResource() const;
    void suspend();
    void resume();
    void getStatus(SoundStatus* out) const;
    void dump() const;

    static void* malloc_l(unsigned int size);
    static void free_l(void* p);
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;

private:
    friend class SoundManager;
    friend class SoundManagerBase;
    friend class vk::movie::MovieClip; // reads the playback position of a movie's sound
    SoundObjectBase* getBase() const { return m_base; }

    SoundObjectBase* m_base;
};

} // namespace vk::sound
