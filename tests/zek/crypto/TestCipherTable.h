#pragma once

// A deterministic cipher table for known-answer tests, so the expected values
// do not depend on the project's generated defaults. The vectors in the tests
// were computed with an independent implementation written from the cipher's
// description.

#include "engine/crypto/BlockCipher.h"

namespace zek::crypto::test {

inline const BlockCipher::InitialTable& testCipherTable()
{
    static const BlockCipher::InitialTable table = [] {
        BlockCipher::InitialTable t {};
        for (std::uint32_t i = 0; i < t.size(); ++i) {
            std::uint32_t v = i * 0x9E3779B9u + 0x7F4A7C15u;
            v = v << 13 | v >> 19;
            t[i] = v ^ (i * 0x01000193u);
        }
        return t;
    }();
    return table;
}

} // namespace zek::crypto::test
