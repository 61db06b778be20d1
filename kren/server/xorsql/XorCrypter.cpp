#include "kren/server/xorsql/XorCrypter.h"

#include <random>

namespace kren::server::xorsql {

void XorCrypter::setKey(std::uint32_t seed, std::uint32_t length)
{
    m_key.resize(length);
    // std::mt19937 seeded with one value is exactly the standard generator
    // (state word i = 1812433253 * (w ^ (w >> 30)) + i).
    std::mt19937 generator(seed);
    for (std::uint8_t& byte : m_key)
        byte = static_cast<std::uint8_t>(generator() & 0xff);
}

void XorCrypter::decrypt(std::uint8_t* buffer, std::uint32_t length, std::uint32_t position) const
{
    if (m_key.empty() || buffer == nullptr)
        return;
    const auto size = static_cast<std::uint32_t>(m_key.size());
    for (std::uint32_t i = 0; i < length; ++i)
        buffer[i] ^= m_key[static_cast<std::uint32_t>(position + i) % size];
}

} // namespace kren::server::xorsql
