/*
 * Works out the per-user paths from the environment, with the account database as a fallback for
 * the home folder. configHome() and dataHome() each prefer their XDG variable and otherwise build
 * on homeDir(); the remaining functions append fixed parts to those two. The answers are plain
 * text, and no folder is checked for existence.
 */
#include "kren/platform/linux/store/UserDirs.h"

#include "kren/framework/ApplicationId.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kren::platform::gnulinux {
namespace {

constexpr const char* kAppSuffix = "/vosk/Quorvane";

std::string absoluteEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // An empty value fails this test too, as its first character is the terminator.
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

std::string homeDir()
{
    std::string home = absoluteEnvironment("HOME");
    if (!home.empty())
        return home;
    // No usable HOME: the account database's entry, as the shell would.
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    // A user without an entry gives a result of 0 with found still null, so both are tested.
    // pw_dir points into buffer, and the return copies it before buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

// Every caller appends "/..." to the answer, so the root folder becomes the
// empty text here.
std::string withoutTrailingSlash(std::string path)
{
    // "/home/a/" becomes "/home/a", and "/" becomes "", so that configHome() gives "/.config" and
    // not "//.config".
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string configHome()
{
    const std::string xdg = absoluteEnvironment("XDG_CONFIG_HOME");
    if (!xdg.empty())
        return withoutTrailingSlash(xdg);
    return withoutTrailingSlash(homeDir()) + "/.config";
}

std::string dataHome()
{
    const std::string xdg = absoluteEnvironment("XDG_DATA_HOME");
    if (!xdg.empty())
        return withoutTrailingSlash(xdg);
    return withoutTrailingSlash(homeDir()) + "/.local/share";
}

std::string appConfigDir()
{
    return configHome() + kAppSuffix;
}

std::string appDataDir()
{
    return dataHome() + kAppSuffix;
}

std::string settingsFile()
{
    return appConfigDir() + "/" + std::string(framework::kApplicationId);
}

} // namespace kren::platform::gnulinux
