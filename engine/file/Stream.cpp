/*
 * Gives a stream that overrides nothing a fixed behaviour: transfers move 0 bytes, seeking fails
 * and the end is never reported.
 */
#include "engine/file/Stream.h"

namespace zek::file {

std::uint32_t Stream::read(void*, std::uint32_t)
{
    return 0;
}

std::uint32_t Stream::write(const void*, std::uint32_t)
{
    return 0;
}

bool Stream::seek(std::uint32_t)
{
    return false;
}

std::uint32_t Stream::tell()
{
    return 0;
}

bool Stream::eof()
{
    return false;
}

Stream::~Stream() = default;

} // namespace zek::file
