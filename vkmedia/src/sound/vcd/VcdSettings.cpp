#include "sound/vcd/VcdSettings.h"

#include <mutex>

namespace vk::sound::vcd {

namespace {

std::mutex g_mutex;
std::shared_ptr<const VcdSettings> g_current;

} // namespace

std::shared_ptr<const VcdSettings> VcdSettings::current()
{
    std::lock_guard lock(g_mutex);
    if (g_current == nullptr) {
        // The defaults live for the whole process; the pointer owns nothing.
        g_current = std::shared_ptr<const VcdSettings>(&defaults(), [](const VcdSettings*) {});
    }
    return g_current;
}

void VcdSettings::setCurrent(std::shared_ptr<const VcdSettings> settings)
{
    if (settings == nullptr)
        return;
    std::lock_guard lock(g_mutex);
    g_current = std::move(settings);
}

} // namespace vk::sound::vcd
