#pragma once

// XOR with a fixed key stream taken from a 32-bit Mersenne Twister: key byte
// i is the low byte of the generator's i-th output after seeding it with
// `seed`. Position p uses key byte p mod L, so the transform is its own
// inverse and two parties with the same seed and length agree on every byte.
// An empty key stream leaves data unchanged.
//
// Threads: `setKey` while nobody else uses the object; afterwards any number
// of threads may read it at once.

#include "kren/server/xorsql/Crypter.h"

#include <cstdint>
#include <vector>

namespace kren::server::xorsql {

class XorCrypter : public Crypter {
public:
    XorCrypter() = default;
    XorCrypter(std::uint32_t seed, std::uint32_t length) { setKey(seed, length); }

    void setKey(std::uint32_t seed, std::uint32_t length);

    void decrypt(std::uint8_t* buffer, std::uint32_t length, std::uint32_t position) const override;
    void encrypt(std::uint8_t* buffer, std::uint32_t length, std::uint32_t position) const override
    {
        decrypt(buffer, length, position);
    }

    const std::vector<std::uint8_t>& keyStream() const { return m_key; }

private:
    std::vector<std::uint8_t> m_key;
};

} // namespace kren::server::xorsql
