/*
 * Serves one sound file, named by a path that the provider keeps its own copy of; the resource id
 * plays no part. Nothing stays open between calls: getSize and readData each open the file through
 * the hooks, do their work and close it again on each way out. Failures come back as negative
 * numbers.
 */
#include "vkmedia/SoundResourceProviderFile.h"

#include "sound/FileHooks.h"
#include "vkmedia/SoundMemoryAllocator.h"

#include <climits>
#include <cstring>

namespace vk::sound {

SoundResourceProviderFile::SoundResourceProviderFile(const char* path)
{
    assign(path);
}

SoundResourceProviderFile::SoundResourceProviderFile(const SoundResourceProviderFile& other)
    : ISoundResourceProvider(other)
{
    assign(other.m_path);
}

SoundResourceProviderFile& SoundResourceProviderFile::operator=(const SoundResourceProviderFile& other)
{
    if (this != &other) {
        // The old copy is freed and the pointer cleared first, because assign leaves m_path alone
        // when the other path is null; without the reset it would dangle.
        SoundMemoryAllocator::freeMem(m_path);
        m_path = nullptr;
        assign(other.m_path);
    }
    return *this;
}

SoundResourceProviderFile::~SoundResourceProviderFile()
{
    SoundMemoryAllocator::freeMem(m_path);
}

void SoundResourceProviderFile::assign(const char* path)
{
    if (!path)
        return;
    const std::size_t n = std::strlen(path);
    // The length with its final zero must fit the int that allocMem is given.
    if (n >= INT_MAX)
        return;
    m_path = static_cast<char*>(SoundMemoryAllocator::allocMem(static_cast<int>(n + 1)));
    if (m_path)
        std::memcpy(m_path, path, n + 1);
}

int SoundResourceProviderFile::getSize(const SoundResourceId&)
{
    if (!m_path)
        return -1;
    const int fd = openSoundFile(m_path);
    if (fd < 0)
        return fd;
    const long long end = seekSoundFile(fd, 0, SEEK_END);
    closeSoundFile(fd);
    if (end < 0)
        return -1;
    // A resource is addressed with int offsets; a larger file cannot be one.
    return end > INT_MAX ? -1 : static_cast<int>(end);
}

int SoundResourceProviderFile::readData(const SoundResourceId&, int offset, unsigned char* buffer, int length)
{
    if (!m_path || !buffer || offset < 0 || length < 0)
        return -1;
    const int fd = openSoundFile(m_path);
    if (fd < 0)
        return fd;
    if (offset > 0 && seekSoundFile(fd, offset, SEEK_SET) != offset) {
        closeSoundFile(fd);
        return -1;
    }
    // One read may deliver less than asked, so reading goes on until length bytes or the end: a
    // 10-byte file read from offset 4 with length 8 answers 6.
    int total = 0;
    while (total < length) {
        const int n = readSoundFile(fd, reinterpret_cast<char*>(buffer) + total, length - total);
        if (n < 0) {
            closeSoundFile(fd);
            return n;
        }
        if (n == 0 || n > length - total)
            break; // the file ended early (or the hook misbehaved): deliver what arrived
        total += n;
    }
    closeSoundFile(fd);
    return total;
}

} // namespace vk::sound
