#pragma once

// A movie's companion sound file, read whole through the movie data
// callbacks when the clip loads and served to the sound engine from memory.
// Reads are bounded by the data held.

#include "vkmedia/ISoundResourceProvider.h"
#include "vkmedia/MovieDataCallbacks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk::movie {

class MovieVcdProvider : public sound::ISoundResourceProvider {
public:
    MovieVcdProvider(const std::string& path, const MovieDataCallbacks& callbacks);

    // The data size when loaded, else -1 (the id is not consulted).
    int getSize(const sound::SoundResourceId& id) override;
    // Up to length bytes from offset when loaded, else -1.
    int readData(const sound::SoundResourceId& id, int offset, unsigned char* buffer, int length) override;
    bool isLoaded() const { return m_loaded; }

private:
    std::vector<std::uint8_t> m_data;
    bool m_loaded = false;
};

} // namespace vk::movie
