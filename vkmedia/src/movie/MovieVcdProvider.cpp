/*
 * Loads the sound once in the constructor and then answers size and read requests from m_data,
 * with m_loaded deciding whether there is anything to serve.
 */
#include "movie/MovieVcdProvider.h"

#include "movie/MovieFileRead.h"
#include "sound/DebugPrint.h"

#include <algorithm>
#include <cstring>

namespace vk::movie {

MovieVcdProvider::MovieVcdProvider(const std::string& path, const MovieDataCallbacks& callbacks)
{
    if (!callbacksComplete(callbacks))
        return;
    bool whole = false;
    const WholeFileRead result
        = readWholeFile(callbacks, path.c_str(), kMaxCompanionSoundBytes, m_data, &whole);
    // Only the whole file is a sound: a short read (or an empty file) is refused.
    m_loaded = result == WholeFileRead::Read && whole;
    // Missing fails quietly and other failed reads are printed; m_loaded is false in both cases.
    if (result != WholeFileRead::Read && result != WholeFileRead::Missing)
        sound::debugPrint("movie sound %s: cannot read (%s)\n", path.c_str(), describe(result));
    // A short read may have left bytes behind; drop them so m_data holds the whole sound or
    // nothing.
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
    // Cut at the end: with 1000 bytes held, offset 900 and length 400 give 100, and offset 1000
    // gives 0.
    const int n = std::min(length, size - offset);
    std::memcpy(buffer, m_data.data() + offset, static_cast<std::size_t>(n));
    return n;
}

} // namespace vk::movie
