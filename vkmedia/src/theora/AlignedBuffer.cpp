#include "theora/AlignedBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include <unistd.h>

namespace vk::theora {

namespace {

constexpr std::size_t kAlignment = 128;
constexpr std::size_t kSlack = 256;

struct Header {
    void* raw;
    std::size_t size;
};

Header* headerOf(unsigned char* data)
{
    return reinterpret_cast<Header*>(data - kAlignment);
}

} // namespace

AlignedBuffer::AlignedBuffer(std::size_t size)
{
    if (size == 0 || size > SIZE_MAX - kSlack)
        return;
    void* raw = std::calloc(1, size + kSlack);
    if (!raw)
        return;
    // Each page written now, so that the page faults fall here, when the slot is made, and not
    // on the decode thread's first conversion into it: calloc leaves fresh pages unmapped, and a
    // plain memset after malloc is itself turned into calloc by the compiler. A volatile write
    // is kept.
    auto* bytes = static_cast<volatile unsigned char*>(raw);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t at = 0; at < size + kSlack; at += page)
        bytes[at] = 0;
    // At least 128 bytes lie below the aligned address for the header.
    const auto address = reinterpret_cast<std::uintptr_t>(raw) + kAlignment;
    const auto aligned = (address + kAlignment - 1) & ~(kAlignment - 1);
    m_data = reinterpret_cast<unsigned char*>(aligned);
    *headerOf(m_data) = Header { raw, size };
}

AlignedBuffer::~AlignedBuffer()
{
    release();
}

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
{
}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

std::size_t AlignedBuffer::size() const
{
    return m_data ? headerOf(m_data)->size : 0;
}

void AlignedBuffer::release()
{
    if (m_data)
        std::free(headerOf(m_data)->raw);
    m_data = nullptr;
}

} // namespace vk::theora
