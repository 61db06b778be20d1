/*
 * Checks how the machine identifier is made, migrated from a legacy key and read back. The
 * registry is a folder tree in a TempDir: keys are folders, values are files, and tests prepare or
 * inspect it with plain file access. ensureMachineId is called with a replaceable identifier
 * source, so tests can count or fail the making of new ones. The last two tests run the built tool
 * on such a tree, one of them reading the result through the game's SystemInfo.
 */
#include "MachineId.h"

#include "RunTool.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "kren/platform/linux/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace vosk::tools::machineid {
namespace {

namespace fs = std::filesystem;
using kren::platform::gnulinux::Registry;

constexpr const char* kCurrentFile = "HKLM/SOFTWARE/vosk/Quorvane/MachineId";
// The legacy key lacks the "a" of the current one. The spelling matters: corrected, both constants
// would name the same key and the migration tests would test nothing.
constexpr const char* kLegacyFolder = "HKLM/SOFTWARE/vosk/Quorvne";
constexpr const char* kLegacyFile = "HKLM/SOFTWARE/vosk/Quorvne/MachineId";
constexpr const char* kGuidA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kGuidB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

bool isGuidText(const std::string& text)
{
    // Version 4 shape: the third group starts with 4 and the fourth with 8, 9, a or b. Upper-case
    // digits are refused, and regex_match demands that the whole text fits.
    static const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(text, shape);
}

TEST(MachineIdTest, TheThreeOutcomesAndTheirStores)
{
    struct Case {
        const char* name;
        std::optional<std::string> current; // the file's text, nothing: no file
        std::optional<std::string> legacy;
        std::string expectedCurrent; // "new": a fresh identifier
        bool legacyRemains;
    };
    // An identifier in the current key wins without any check of its form. A legacy one is moved
    // when the current key holds none. Empty text counts as no identifier in either place, but an
    // empty legacy key is left standing rather than removed.
    const Case cases[] = {
        { "fresh store", std::nullopt, std::nullopt, "new", false },
        { "legacy migrated", std::nullopt, std::string(kGuidB), kGuidB, false },
        { "existing kept", std::string(kGuidA), std::nullopt, kGuidA, false },
        { "both: current kept, legacy removed", std::string(kGuidA), std::string(kGuidB), kGuidA, false },
        { "an empty current value holds none", std::string(""), std::nullopt, "new", false },
        { "an empty legacy value is no identifier", std::nullopt, std::string(""), "new", true },
        { "an odd current value is still kept", std::string("hand-made"), std::nullopt, "hand-made", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir root;
        if (c.current)
            root.write(kCurrentFile, *c.current);
        if (c.legacy)
            root.write(kLegacyFile, *c.legacy);
        int made = 0;
        const auto source = [&] {
            ++made;
            // Gives "11111111-d9cb-469f-a165-70867728950e", which differs from both constants, so
            // a fresh identifier cannot be mistaken for a kept or migrated one.
            return std::string(kGuidA).replace(0, 8, "11111111");
        };
        ASSERT_TRUE(ensureMachineId(Registry(root.str()), source));
        const std::string stored = root.read(kCurrentFile).value_or("(none)");
        if (c.expectedCurrent == "new") {
            EXPECT_EQ(made, 1);
            EXPECT_EQ(stored, std::string(kGuidA).replace(0, 8, "11111111"));
        } else {
            // A kept or migrated identifier must not even ask the source for a new one.
            EXPECT_EQ(made, 0);
            EXPECT_EQ(stored, c.expectedCurrent);
        }
        EXPECT_EQ(fs::exists(root.path() / kLegacyFolder), c.legacyRemains);
        // A second run finds the identifier and changes nothing.
        ASSERT_TRUE(ensureMachineId(Registry(root.str()), source));
        EXPECT_EQ(root.read(kCurrentFile).value_or("(none)"), stored);
    }
}

TEST(MachineIdTest, ALegacyKeyWithSubKeysStaysAndTheToolStillSucceeds)
{
    qvtest::TempDir root;
    root.write(kLegacyFile, kGuidB);
    // A sub key holds data the tool does not know. The identifier is still copied to the current
    // key, but the legacy key stays whole, its own value included.
    root.write(std::string(kLegacyFolder) + "/Sub/Value", "x");
    ASSERT_TRUE(ensureMachineId(Registry(root.str()), [] { return std::string(kGuidA); }));
    EXPECT_EQ(root.read(kCurrentFile), kGuidB);
    EXPECT_EQ(root.read(kLegacyFile), kGuidB);
}

TEST(MachineIdTest, AStoreThatCannotBeWrittenFailsAndKeepsTheLegacyKey)
{
    qvtest::TempDir dir;
    // The key's folder cannot be made: "SOFTWARE" is a file (root or not).
    dir.write("root/HKLM/SOFTWARE", "blocked");
    const std::string root = (dir.path() / "root").string();
    EXPECT_FALSE(ensureMachineId(Registry(root), [] { return std::string(kGuidA); }));

    qvtest::TempDir legacyDir;
    legacyDir.write(kLegacyFile, kGuidB);
    // The current key's parent "vosk/Quorvane" is blocked by a file.
    legacyDir.write("HKLM/SOFTWARE/vosk/Quorvane", "blocked");
    EXPECT_FALSE(ensureMachineId(Registry(legacyDir.str()), [] { return std::string(kGuidA); }));
    // The legacy value may go away after the new one is stored, not before; in the other order a
    // failed write would lose the machine's identifier.
    EXPECT_EQ(legacyDir.read(kLegacyFile), kGuidB);
}

TEST(MachineIdTest, NoIdentifierMadeMeansNothingStoredAndFailure)
{
    qvtest::TempDir root;
    // An empty text from the source means that making one failed. Storing it would leave a value
    // that later counts as no identifier.
    EXPECT_FALSE(ensureMachineId(Registry(root.str()), [] { return std::string(); }));
    EXPECT_FALSE(fs::exists(root.path() / kCurrentFile));
}

TEST(MachineIdTest, NewIdentifiersAreLowerCaseRandomGuids)
{
    const std::string first = newGuidString();
    const std::string second = newGuidString();
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(first.size(), 36u);
    EXPECT_TRUE(isGuidText(first)) << first;
    EXPECT_TRUE(isGuidText(second)) << second;
    EXPECT_NE(first, second);
}

TEST(MachineIdTest, ReadingRefusesWhatDoesNotFitTheBuffer)
{
    qvtest::TempDir root;
    // 1023 characters are the longest value read back. One more gives empty text instead of a
    // shortened identifier, the same answer as for a missing key.
    root.write(kCurrentFile, std::string(1023, 'a'));
    const Registry registry(root.str());
    // Registry names use backslashes here, yet reach the file written above through a path with
    // slashes.
    EXPECT_EQ(readMachineId(registry, "HKLM\\SOFTWARE\\vosk\\Quorvane"), std::string(1023, 'a'));
    root.write(kCurrentFile, std::string(1024, 'a'));
    EXPECT_EQ(readMachineId(registry, "HKLM\\SOFTWARE\\vosk\\Quorvane"), "");
    EXPECT_EQ(readMachineId(registry, "HKLM\\SOFTWARE\\vosk\\Nothing"), "");
}

// Runs the tool program with its registry root in the environment.
int runToolWithRoot(const std::string& root)
{
    // The child inherits this process's environment. runTool waits for the child to end, so the
    // variable is still set for the whole run and is put back on return.
    const qvtest::ScopedEnvironment registryRoot("QUORVANE_REGISTRY_ROOT", root);
    // The tool takes no options, and stray arguments must not change its result.
    return qvtest::runTool(QV_MACHINE_ID_TOOL, { "ignored", "-x" });
}

TEST(MachineIdTest, TheToolStoresAnIdentifierThatTheGameReads)
{
    qvtest::TempDir dir;
    const std::string root = (dir.path() / "registry").string();
    dir.write("registry/HKLM/SOFTWARE/vosk/Quorvne/MachineId", kGuidB);
    ASSERT_EQ(runToolWithRoot(root), 0);
    EXPECT_EQ(dir.read(std::string("registry/") + kCurrentFile), kGuidB);
    EXPECT_FALSE(fs::exists(dir.path() / "registry" / kLegacyFolder));

    // The game's system information, made over that registry.
    kren::platform::gnulinux::FactSources sources;
    // Both roots lie in the temporary folder, so the identifier found can be the migrated one and
    // not one stored on the machine running the test.
    sources.fileRoot = (dir.path() / "files").string();
    sources.registryRoot = root;
    kren::platform::gnulinux::SystemInfo info(std::make_shared<kren::platform::gnulinux::FactCache>(sources));
    EXPECT_EQ(info.machineId(), kGuidB);
}

TEST(MachineIdTest, TheToolMakesAFreshIdentifierAndExitsOneWhenItCannotStoreIt)
{
    qvtest::TempDir dir;
    const std::string root = (dir.path() / "registry").string();
    ASSERT_EQ(runToolWithRoot(root), 0);
    const std::string stored = dir.read(std::string("registry/") + kCurrentFile).value_or("");
    EXPECT_TRUE(isGuidText(stored)) << stored;
    // The real tool makes random identifiers, so a second run that replaced the stored one would
    // show as a different text.
    ASSERT_EQ(runToolWithRoot(root), 0);
    EXPECT_EQ(dir.read(std::string("registry/") + kCurrentFile), stored);

    // With a plain file as the registry root no key can be created below it. The tool must report
    // 1 and leave the file's content as it was.
    const fs::path blocker = dir.write("not-a-folder", "x");
    EXPECT_EQ(runToolWithRoot(blocker.string()), 1);
    EXPECT_EQ(dir.read("not-a-folder"), "x");
}

} // namespace
} // namespace vosk::tools::machineid
