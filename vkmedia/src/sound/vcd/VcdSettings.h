#pragma once

// The constants a scrambled ".vcd" payload is keyed with: the block cipher's
// initial table and the constant table that follows the seed into the key
// digest. Both must match the content tools that wrote the file. They are
// settings: defaults() holds the values this project generated, and a caller
// with configuration passes its own. Never print or log them.

#include "engine/crypto/BlockCipher.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vk::sound::vcd {

struct VcdSettings {
    static constexpr std::size_t kConstantBytes = 16384;
    using ConstantTable = std::array<std::uint8_t, kConstantBytes>;

    zek::crypto::BlockCipher::InitialTable table {};
    ConstantTable constant {};

    // The project's own values (see VcdDefaults.cpp).
    static const VcdSettings& defaults();

    // What sound objects read scrambled payloads with: the defaults until the
    // game passes the values of its configuration. Any thread; a reader keeps
    // the settings it took for as long as it uses them.
    static std::shared_ptr<const VcdSettings> current();
    static void setCurrent(std::shared_ptr<const VcdSettings> settings);
};

} // namespace vk::sound::vcd
