#pragma once

// The per-user folders of the game, after the XDG base directories: settings
// and other configuration below $XDG_CONFIG_HOME (default ~/.config), local
// data such as the album cache below $XDG_DATA_HOME (default
// ~/.local/share), each followed by the vendor and the application name. The
// game and the report tool compute them here only.
//
// A relative XDG value is ignored, as the XDG rules ask. Nothing is created
// and nothing is cached: every call reads the environment.

#include <string>

namespace kren::platform::gnulinux {

// $XDG_CONFIG_HOME, else the home folder followed by "/.config".
std::string configHome();
// $XDG_DATA_HOME, else the home folder followed by "/.local/share".
std::string dataHome();

// configHome() followed by "/vosk/Quorvane": the settings folder.
std::string appConfigDir();
// dataHome() followed by "/vosk/Quorvane".
std::string appDataDir();

// The settings file: appConfigDir() followed by "/" and the application
// identifier. The diagnostic report names the same path.
std::string settingsFile();

} // namespace kren::platform::gnulinux
