/*
 * Gives a video clip one reading interface over two kinds of bytes: a file reached through the
 * callbacks, or a vector held in memory. createMovieDataSource picks the class from the option's
 * sourceKind. Reads continue from a current position that seek sets; the callbacks' handle keeps
 * it for a file, m_position for memory. A read answers the number of bytes it gave, 0 when it
 * could give none.
 */
#include "movie/MovieDataSource.h"

#include "movie/MovieFileRead.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vk::movie {

namespace {

// Reads through the callbacks; the size is measured once at opening.
class MovieDataSourceFileName : public MovieDataSource {
public:
    MovieDataSourceFileName(const std::string& path, std::shared_ptr<const MovieDataCallbacks> callbacks)
        : MovieDataSource(path)
        , m_callbacks(std::move(callbacks))
    {
        // Any failure here leaves m_handle null, and the object then acts as an empty source:
        // size, tell and read all answer 0.
        if (!m_callbacks || !callbacksComplete(*m_callbacks))
            return;
        m_handle = m_callbacks->open(path.c_str(), "rb");
        if (!m_handle)
            return;
        // Origin 2 is the end and 0 the start. The second seek is needed so that the first read
        // begins at byte 0.
        m_callbacks->seek(m_handle, 0, 2);
        m_size = std::max(0, m_callbacks->tell(m_handle));
        m_callbacks->seek(m_handle, 0, 0);
    }
    ~MovieDataSourceFileName() override { close(); }

    int read(void* buffer, int n) override
    {
        if (!buffer || !m_handle || n <= 0)
            return 0;
        // A callback that claims more than it was asked for is held to n.
        return std::clamp(m_callbacks->read(buffer, 1, n, m_handle), 0, n);
    }
    void seek(int position) override
    {
        if (m_handle)
            m_callbacks->seek(m_handle, std::max(0, position), 0);
    }
    int size() override { return m_size; }
    int tell() override { return m_handle ? m_callbacks->tell(m_handle) : 0; }
    void close() override
    {
        if (m_handle)
            m_callbacks->close(m_handle);
        // Cleared so that the destructor does not close the handle again after an explicit close.
        m_handle = nullptr;
    }

private:
    std::shared_ptr<const MovieDataCallbacks> m_callbacks;
    void* m_handle = nullptr;
    int m_size = 0;
};

// Reads a byte vector the clip shares.
class MovieDataSourceMemory : public MovieDataSource {
public:
    MovieDataSourceMemory(const std::string& path, std::shared_ptr<std::vector<std::uint8_t>> data)
        : MovieDataSource(path)
        , m_path(path)
        , m_data(std::move(data))
    {
    }

    int read(void* buffer, int n) override
    {
        if (!buffer || n <= 0)
            return 0;
        // With 10 bytes and the position at 8, a read of 5 gives 2 and moves the position to 10;
        // the next read gives 0.
        const int count = std::min(n, size() - m_position);
        if (count <= 0)
            return 0;
        std::memcpy(buffer, m_data->data() + m_position, static_cast<std::size_t>(count));
        m_position += count;
        return count;
    }
    std::string repr() override { return m_path; }
    // A negative position is taken as 0, one beyond the data as its end.
    void seek(int position) override { m_position = std::clamp(position, 0, size()); }
    // Capped at the largest int, so that the cast cannot turn a huge vector into a negative size.
    int size() override { return static_cast<int>(std::min<std::size_t>(m_data->size(), 0x7fffffff)); }
    int tell() override { return m_position; }
    void close() override { }

private:
    std::string m_path;
    std::shared_ptr<std::vector<std::uint8_t>> m_data;
    int m_position = 0;
};

} // namespace

MovieDataSource::MovieDataSource(std::string name)
    : m_name(std::move(name))
{
}

std::unique_ptr<MovieDataSource> MovieDataSource::createMovieDataSource(
    const LoadMovieOption& option, std::shared_ptr<const MovieDataCallbacks> callbacks)
{
    switch (option.sourceKind) {
    case MovieSourceKind::Callbacks:
        return std::make_unique<MovieDataSourceFileName>(option.path, std::move(callbacks));
    case MovieSourceKind::Memory:
        // The memory source uses its vector without a null check, so a missing one is refused
        // here. An empty vector is accepted.
        if (!option.data)
            return nullptr;
        return std::make_unique<MovieDataSourceMemory>(option.path, option.data);
    }
    return nullptr;
}

} // namespace vk::movie
