#include "movie/MovieVcdProvider.h"

#include <algorithm>
#include <cstring>

namespace vk::movie {

MovieVcdProvider::MovieVcdProvider(const std::string& path, const MovieDataCallbacks& callbacks)
{
    if (!callbacks.open)
        return;
    void* handle = callbacks.open(path.c_str(), "rb");
    if (!handle)
        return;
    callbacks.seek(handle, 0, 2);
    const int size = callbacks.tell(handle);
    if (size > 0) {
        callbacks.seek(handle, 0, 0);
        m_data.resize(static_cast<std::size_t>(size));
        int got = 0;
        while (got < size) {
            const int n = callbacks.read(m_data.data() + got, 1, size - got, handle);
            if (n <= 0)
                break;
            got += std::min(n, size - got);
        }
        m_loaded = got == size;
    }
    callbacks.close(handle);
    if (!m_loaded)
        m_data.clear();
}

int MovieVcdProvider::getSize(const sound::SoundResourceId&)
{
    return m_loaded ? static_cast<int>(m_data.size()) : -1;
}

int MovieVcdProvider::readData(const sound::SoundResourceId&, int offset, unsigned char* buffer, int length)
{
    if (!m_loaded)
        return -1;
    const int size = static_cast<int>(m_data.size());
    if (!buffer || offset < 0 || length < 0 || offset > size)
        return 0;
    const int n = std::min(length, size - offset);
    std::memcpy(buffer, m_data.data() + offset, static_cast<std::size_t>(n));
    return n;
}

} // namespace vk::movie
