#pragma once

// The library's version, sent to the game server in the greeting.

#include <cstdint>
#include <string>

namespace tov {

struct Version {
    std::int32_t major = 0;
    std::int32_t minor = 0;

    // Major, ".", minor in decimal ("0.2").
    std::string toString() const;
};

Version getVersion();

} // namespace tov
