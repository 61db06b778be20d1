#pragma once

// The constants a ".bin" payload is checked and deciphered with: the block
// cipher's initial table and the digest salt. Both must match the content
// tools that wrote the payload. They are settings: defaults() holds the
// values this project generated, and a caller with configuration passes its
// own. Never print or log them.

#include "engine/crypto/BlockCipher.h"

#include <string>

namespace zek::crypto {

struct PayloadSettings {
    BlockCipher::InitialTable table {};
    std::string salt; // appended to the enciphered bytes before digesting; 32 ASCII characters by default

    // The project's own values (see PayloadDefaults.cpp).
    static const PayloadSettings& defaults();
};

} // namespace zek::crypto
