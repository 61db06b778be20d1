#include "tov/server/Config.h"

namespace tov::server {

namespace {

// The last row of the yaku table stays off unless a preset clears it.
constexpr std::uint64_t kDefaultDisabledYaku = std::uint64_t { 1 } << 40;

} // namespace

Config::Config()
{
    disabledYaku = kDefaultDisabledYaku;
}

} // namespace tov::server
