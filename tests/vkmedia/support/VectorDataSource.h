#pragma once

// A video player data source over bytes in memory, for the tests, the fuzz
// target and the benchmark. It can cut reads short (at most maxRead bytes a
// call) to show that the player copes with sources that return less than
// asked, and counts the bytes it served.

#include "theora/TheoraDataSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vktest {

class VectorDataSource : public vk::theora::TheoraDataSource {
public:
    VectorDataSource(std::vector<std::uint8_t> bytes, std::string name = "memory.ogv", int maxRead = 1 << 30)
        : m_bytes(std::move(bytes))
        , m_name(std::move(name))
        , m_maxRead(maxRead)
    {
    }

    int read(void* buffer, int n) override
    {
        const int left = static_cast<int>(m_bytes.size()) - m_position;
        const int count = std::max(0, std::min({ n, left, m_maxRead }));
        if (count > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, static_cast<std::size_t>(count));
        m_position += count;
        m_served += count;
        return count;
    }
    std::string repr() override { return m_name; }
    void seek(int position) override
    {
        m_seeks.push_back(position);
        m_position = std::clamp(position, 0, static_cast<int>(m_bytes.size()));
    }
    int size() override { return static_cast<int>(m_bytes.size()); }
    int tell() override { return m_position; }
    void close() override { }

    long long served() const { return m_served; }
    // Every position seek was given, in order.
    const std::vector<int>& seeks() const { return m_seeks; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::string m_name;
    int m_maxRead;
    int m_position = 0;
    long long m_served = 0;
    std::vector<int> m_seeks;
};

inline std::unique_ptr<VectorDataSource> sourceOf(
    std::vector<std::uint8_t> bytes, std::string name = "memory.ogv")
{
    return std::make_unique<VectorDataSource>(std::move(bytes), std::move(name));
}

} // namespace vktest
