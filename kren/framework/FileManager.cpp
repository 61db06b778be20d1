/*
 * Adds two per-user folder lookups to the engine's file manager, delegating both to the Linux
 * directory helpers and keeping no state.
 */
#include "kren/framework/FileManager.h"

#include "kren/platform/linux/store/UserDirs.h"

namespace kren::framework {

FileManager::FileManager(const std::shared_ptr<zek::framework::Context>& context)
    : zek::file::FileManager(context)
{
}

FileManager::~FileManager() = default;

std::string FileManager::getLocalDataDir() const
{
    return platform::gnulinux::appDataDir();
}

std::string FileManager::getDataDir() const
{
    // Despite the method's name, this is the config folder, not the data one.
    return platform::gnulinux::appConfigDir();
}

} // namespace kren::framework
