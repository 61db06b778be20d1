/*
 * Supplies the library version, 0.2, and its dotted decimal text.
 */
#include "tov/Version.h"

namespace tov {

std::string Version::toString() const
{
    return std::to_string(major) + "." + std::to_string(minor);
}

Version getVersion()
{
    return Version { 0, 2 };
}

} // namespace tov
