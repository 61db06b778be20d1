/*
 * Passes the public sound calls straight to a SoundObjectBase, which each object creates in its
 * constructor and deletes in its destructor, so the playing state and its locking live there. The
 * requests take effect when that object's update next runs, not before the call returns. Memory
 * for the objects comes from SoundMemoryAllocator, so anything obtained through these allocation
 * functions has to go back through the matching ones here.
 */
#include "vkmedia/SoundObject.h"

#include "sound/SoundObjectBase.h"
#include "vkmedia/SoundMemoryAllocator.h"

#include <new>

namespace vk::sound {

SoundObject::SoundObject()
    : m_base(new SoundObjectBase(SoundResourceId(), kSoundCategory0))
{
}

SoundObject::SoundObject(const SoundResourceId& id, SoundCategory category)
    : m_base(new SoundObjectBase(id, category))
{
}

SoundObject::SoundObject(std::shared_ptr<ISoundResourceProvider> provider, SoundCategory category)
    : m_base(new SoundObjectBase(std::move(provider), category))
{
}

// Deleting the base object gives back a voice it still holds and closes its decoder.
SoundObject::~SoundObject()
{
    delete m_base;
}

void SoundObject::play(const SoundPlayInfo& info)
{
    m_base->play(info);
}
void SoundObject::stop(float fade)
{
    m_base->stop(fade);
}
void SoundObject::setVolume(float volume, float fade)
{
    m_base->setVolume(volume, fade);
}
void SoundObject::setSpeed(float speed)
{
    m_base->setSpeed(speed);
}
void SoundObject::setPan(float pan)
{
    m_base->setPan(pan);
}
void SoundObject::setPosition(const SoundVector& position)
{
    m_base->setPosition(position);
}
void SoundObject::enable3d(bool enable)
{
    m_base->enable3d(enable);
}
void SoundObject::setLayer(unsigned char layer)
{
    m_base->setLayer(layer);
}
unsigned char SoundObject::getLayer() const
{
    return m_base->getLayer();
}
void SoundObject::setTag(unsigned int tag)
{
    m_base->setTag(tag);
}
unsigned int SoundObject::getTag() const
{
    return m_base->getTag();
}
const SoundResourceId& SoundObject::getId() const
{
    return m_base->getId();
}
bool SoundObject::isActive() const
{
    return m_base->isActive();
}
bool SoundObject::isPlaying() const
{
    return m_base->isPlaying();
}
bool SoundObject::hasResource() const
{
    return m_base->hasResource();
}
void SoundObject::suspend()
{
    m_base->suspend();
}
void SoundObject::resume()
{
    m_base->resume();
}
void SoundObject::getStatus(SoundStatus* out) const
{
    m_base->getStatus(out);
}
void SoundObject::dump() const
{
    m_base->dump();
}

// Reports failure as null, where operator new below throws std::bad_alloc, so callers must test
// the result.
void* SoundObject::malloc_l(unsigned int size)
{
    return size > 0x7fffffffu ? nullptr : SoundMemoryAllocator::allocMem(static_cast<int>(size));
}

void SoundObject::free_l(void* p)
{
    SoundMemoryAllocator::freeMem(p);
}

void* SoundObject::operator new(std::size_t size)
{
    // The allocator takes an int: a size above 0x7fffffff is refused before the cast, as
    // 0x80000000 would arrive as a negative number.
    void* p = size > 0x7fffffff ? nullptr : SoundMemoryAllocator::allocMem(static_cast<int>(size));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* SoundObject::operator new[](std::size_t size)
{
    return operator new(size);
}

void SoundObject::operator delete(void* p) noexcept
{
    SoundMemoryAllocator::freeMem(p);
}

void SoundObject::operator delete[](void* p) noexcept
{
    SoundMemoryAllocator::freeMem(p);
}

} // namespace vk::sound
