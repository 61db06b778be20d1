/*
 * Checks two tables supplied by the caller, builds a fresh settings object from them and makes it
 * the current one; a null pointer or a wrong size is refused before that.
 */
#include "vkmedia/VcdKeys.h"

#include "sound/vcd/VcdSettings.h"

#include <algorithm>

namespace vk::sound {

bool setVcdKeyTables(const std::uint8_t* table, std::size_t tableBytes, const std::uint8_t* constant,
    std::size_t constantBytes)
{
    auto settings = std::make_shared<vcd::VcdSettings>();
    if (table == nullptr || constant == nullptr || tableBytes != settings->table.size() * 4
        || constantBytes != settings->constant.size())
        return false;
    for (std::size_t i = 0; i < settings->table.size(); ++i) {
        const std::uint8_t* word = table + 4 * i;
        // The words are read big-endian: bytes 12 34 56 78 (hex) become 0x12345678.
        settings->table[i] = std::uint32_t(word[0]) << 24 | std::uint32_t(word[1]) << 16
            | std::uint32_t(word[2]) << 8 | std::uint32_t(word[3]);
    }
    std::copy(constant, constant + constantBytes, settings->constant.begin());
    vcd::VcdSettings::setCurrent(std::move(settings));
    return true;
}

} // namespace vk::sound
