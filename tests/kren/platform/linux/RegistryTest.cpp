/*
 * Tests a registry that lives in the file system: a key is a folder below the root, and a value is
 * a file in that folder. Most tests give the Registry a temporary root, write through it and then
 * look at both its answers and the files on disk. They fix the difference between a missing and an
 * empty value, the names that are refused, and the order in which nested keys can be deleted. The
 * last test checks where the default root comes from and puts the environment back afterwards.
 */
#include "kren/platform/linux/store/Registry.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace kren::platform::gnulinux {
namespace {

namespace fs = std::filesystem;
// Backslashes separate the parts of a key, and each part becomes one folder level below the root.
constexpr const char* kKey = "HKLM\\SOFTWARE\\vosk\\Quorvane";

TEST(RegistryTest, AValueIsAFileInItsKeysFolder)
{
    qvtest::TempDir root;
    const Registry registry(root.str());
    EXPECT_EQ(registry.readString(kKey, "MachineId"), std::nullopt);
    EXPECT_FALSE(registry.keyExists(kKey));

    ASSERT_TRUE(registry.writeString(kKey, "MachineId", "{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    const fs::path file = root.path() / "HKLM/SOFTWARE/vosk/Quorvane/MachineId";
    ASSERT_TRUE(fs::is_regular_file(file));
    struct stat status { };
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // Other users may read the value file, but only its owner may change it.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_TRUE(registry.keyExists(kKey));
    EXPECT_EQ(registry.readString(kKey, "MachineId"), "{0f8fad5b-d9cb-469f-a165-70867728950e}");

    // Rewriting replaces the value whole and leaves no temporary file.
    ASSERT_TRUE(registry.writeString(kKey, "MachineId", "ü"));
    EXPECT_EQ(registry.readString(kKey, "MachineId"), "ü");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
    // An empty value is still a value: it reads back as "" while a missing one reads as nullopt.
    ASSERT_TRUE(registry.writeString(kKey, "Empty", ""));
    EXPECT_EQ(registry.readString(kKey, "Empty"), "");

    EXPECT_TRUE(registry.deleteValue(kKey, "MachineId"));
    // deleteValue() tells whether there was something to delete, so a repeat answers false.
    EXPECT_FALSE(registry.deleteValue(kKey, "MachineId"));
    EXPECT_EQ(registry.readString(kKey, "MachineId"), std::nullopt);
}

TEST(RegistryTest, PathsThatCouldLeaveTheRootAreRefused)
{
    qvtest::TempDir root;
    const Registry registry((root.path() / "registry").string());
    // The rows cover dot-dot parts, slashes in a key or value name, empty key parts, a missing or
    // unknown first part, a control character, an empty value name, a name containing ".tmp-" and
    // bytes that are not UTF-8.
    const struct {
        const char* key;
        const char* value;
    } refused[] = {
        { "HKLM\\..\\..\\etc", "passwd" },
        { "HKLM\\SOFTWARE", "../escape" },
        { "HKLM\\SOFTWARE", ".." },
        { "HKLM\\SOFTWARE/sub", "v" },
        { "HKLM\\\\SOFTWARE", "v" },
        { "HKLM\\SOFTWARE\\", "v" },
        { "\\SOFTWARE", "v" },
        { "SOFTWARE\\vosk", "v" },
        { "HKXX\\SOFTWARE", "v" },
        { "HKLM\\SOFT\nWARE", "v" },
        { "HKLM\\SOFTWARE", "" },
        { "HKLM\\SOFTWARE", "v.tmp-abcdef" },
        { "HKLM\\bad\xff", "v" },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.value);
        EXPECT_FALSE(registry.writeString(c.key, c.value, "x"));
        EXPECT_EQ(registry.readString(c.key, c.value), std::nullopt);
    }
    // Nothing at all was made, inside the root or beside it.
    EXPECT_FALSE(fs::exists(root.path() / "registry"));
    EXPECT_FALSE(fs::exists(root.path() / "escape"));
    // Values that are not UTF-8 are refused as well.
    EXPECT_FALSE(registry.writeString("HKLM\\SOFTWARE", "v", "bad\xff"));
}

TEST(RegistryTest, AKeyWithSubKeysCannotBeDeleted)
{
    qvtest::TempDir root;
    const Registry registry(root.str());
    ASSERT_TRUE(registry.writeString("HKLM\\A\\B", "value", "1"));
    ASSERT_TRUE(registry.writeString("HKLM\\A", "own", "2"));
    // The refusal has to come before anything is removed, so the key's own value is still readable
    // afterwards. Once B is gone, A can be deleted even though it still holds that value.
    EXPECT_FALSE(registry.deleteKey("HKLM\\A"));
    EXPECT_EQ(registry.readString("HKLM\\A", "own"), "2");
    EXPECT_TRUE(registry.deleteKey("HKLM\\A\\B"));
    EXPECT_FALSE(registry.keyExists("HKLM\\A\\B"));
    EXPECT_TRUE(registry.deleteKey("HKLM\\A"));
    EXPECT_FALSE(registry.keyExists("HKLM\\A"));
    EXPECT_FALSE(registry.deleteKey("HKLM\\A"));
    // A key can exist without values, and the missing parent X is made along with Y.
    EXPECT_TRUE(registry.createKey("HKCU\\X\\Y"));
    EXPECT_TRUE(registry.keyExists("HKCU\\X\\Y"));
}

TEST(RegistryTest, TheRootComesFromTheEnvironment)
{
    const char* old = std::getenv("QUORVANE_REGISTRY_ROOT");
    // The text is copied because the pointer from getenv() may no longer be valid after setenv()
    // or unsetenv().
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("QUORVANE_REGISTRY_ROOT", "/some/where", 1);
    EXPECT_EQ(Registry::defaultRoot(), "/some/where");
    ::unsetenv("QUORVANE_REGISTRY_ROOT");
    EXPECT_EQ(Registry::defaultRoot(), "/var/lib/vosk/registry");
    // Without a saved value the variable was unset at the start, and the unsetenv() above has
    // already restored that.
    if (saved)
        ::setenv("QUORVANE_REGISTRY_ROOT", saved->c_str(), 1);
}

} // namespace
} // namespace kren::platform::gnulinux
