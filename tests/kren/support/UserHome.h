#pragma once
// Points XDG_CONFIG_HOME and XDG_DATA_HOME at fresh folders for one test, so that the settings store
// and the album cache the program makes for itself read and write there; the old values come back at
// the end.

#include "kren/framework/ApplicationId.h"

#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace krentest {

class UserHome {
public:
    UserHome()
        : m_config(saved("XDG_CONFIG_HOME"))
        , m_data(saved("XDG_DATA_HOME"))
    {
        ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir.path() / "data").c_str(), 1);
    }
    ~UserHome()
    {
        restore("XDG_CONFIG_HOME", m_config);
        restore("XDG_DATA_HOME", m_data);
    }
    UserHome(const UserHome&) = delete;
    UserHome& operator=(const UserHome&) = delete;

    std::filesystem::path settingsFolder() const { return m_dir.path() / "config/vosk/Quorvane"; }
    std::filesystem::path settingsFile() const
    {
        return settingsFolder() / std::string(kren::framework::kApplicationId);
    }
    // Writes the settings file as the toolkit's file configuration holds it: `lines` of KEY=value in
    // the game's group.
    void writeSettings(std::string_view lines) const
    {
        m_dir.write(std::filesystem::relative(settingsFile(), m_dir.path()).string(),
            "[vosk/Quorvane]\n" + std::string(lines));
    }
    // Writes the settings file's bytes exactly as given.
    void writeSettingsBytes(std::string_view bytes) const
    {
        m_dir.write(std::filesystem::relative(settingsFile(), m_dir.path()).string(), bytes);
    }

private:
    static std::optional<std::string> saved(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    qvtest::TempDir m_dir;
    std::optional<std::string> m_config;
    std::optional<std::string> m_data;
};

} // namespace krentest
