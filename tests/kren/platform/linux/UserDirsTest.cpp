/*
 * Tests how the settings and data folders are derived from HOME, XDG_CONFIG_HOME and
 * XDG_DATA_HOME, first directly and then through FileManager. The variables belong to the whole
 * process, so the tests change them through a scope object that puts the old values back.
 */
#include "kren/platform/linux/store/UserDirs.h"
#include "kren/framework/FileManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kren::platform::gnulinux {
namespace {

// Sets (or, for nullptr, removes) environment variables for one scope.
class Environment {
public:
    // The old value is copied before the variable is changed, since the pointer from getenv() may
    // not survive setenv(). List a name once per object: values are put back in list order.
    Environment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    // nullopt marks a variable that was unset, which is restored differently from one that was set
    // to an empty text.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(UserDirsTest, FoldersFollowTheXdgBaseDirectories)
{
    // A nullptr means unset and "" means set but empty; both fall back to the folders below HOME.
    // Trailing slashes are dropped, so "/dat//" still gives "/dat/vosk/Quorvane".
    const struct {
        const char* home;
        const char* config;
        const char* data;
        const char* expectedConfig;
        const char* expectedData;
    } cases[] = {
        { "/home/p", "/cfg", "/dat", "/cfg/vosk/Quorvane", "/dat/vosk/Quorvane" },
        { "/home/p", nullptr, nullptr, "/home/p/.config/vosk/Quorvane",
            "/home/p/.local/share/vosk/Quorvane" },
        { "/home/p/", "", "", "/home/p/.config/vosk/Quorvane", "/home/p/.local/share/vosk/Quorvane" },
        // A relative XDG value is ignored.
        { "/home/p", "relative", "also/relative", "/home/p/.config/vosk/Quorvane",
            "/home/p/.local/share/vosk/Quorvane" },
        { "/home/p", "/cfg/", "/dat//", "/cfg/vosk/Quorvane", "/dat/vosk/Quorvane" },
    };
    for (const auto& c : cases) {
        // config may be nullptr, which must not be used to make a std::string.
        SCOPED_TRACE(std::string(c.home) + " " + (c.config ? c.config : "(unset)"));
        Environment environment { { "HOME", c.home }, { "XDG_CONFIG_HOME", c.config },
            { "XDG_DATA_HOME", c.data } };
        EXPECT_EQ(appConfigDir(), c.expectedConfig);
        EXPECT_EQ(appDataDir(), c.expectedData);
    }
}

TEST(UserDirsTest, TheFileManagerNamesTheSettingsFolderAndTheLocalDataFolder)
{
    Environment environment { { "XDG_CONFIG_HOME", "/roaming" }, { "XDG_DATA_HOME", "/local" } };
    framework::FileManager files(nullptr);
    EXPECT_EQ(files.getDataDir(), "/roaming/vosk/Quorvane");
    EXPECT_EQ(files.getLocalDataDir(), "/local/vosk/Quorvane");
    // Asked again, the environment is read again.
    Environment changed { { "XDG_CONFIG_HOME", "/other" } };
    // `changed` is destroyed before `environment`, so the two scopes unwind in the right order.
    EXPECT_EQ(files.getDataDir(), "/other/vosk/Quorvane");
}

} // namespace
} // namespace kren::platform::gnulinux
