/*
 * Checks how a package's state is worked out from the output of a dpkg-query program and how it is
 * put into words. A name is checked for its form, the program's output is searched for state
 * lines, and the result is one ProductState. The last tests ask the real database, then point the
 * `program` field at a path that does not exist and at a small script.
 */
#include "tools/common/ProductState.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vosk::tools {
namespace {

TEST(ProductStateTest, StateTexts)
{
    // Numbers without a state of their own, such as 0 and 3, give "(unknown)", which is a
    // different text from the "UNKNOWN" of -1.
    const std::pair<int, const char*> cases[] = {
        { 1, "ADVERTISED" },
        { 2, "ABSENT" },
        { 5, "DEFAULT" },
        { -2, "INVALIDARG" },
        { -1, "UNKNOWN" },
        { 0, "(unknown)" },
        { 3, "(unknown)" },
        { -7, "(unknown)" },
    };
    for (const auto& [state, text] : cases)
        EXPECT_EQ(productStateText(state), text) << state;
}

TEST(ProductStateTest, TheQueryOutputGivesTheState)
{
    struct Case {
        const char* output;
        ProductState state;
    };
    // A line counts only if it begins with "state=", and a carriage return at its end is ignored.
    // With several such lines the order is of no importance: installed wins whether it comes first
    // or last.
    const Case cases[] = {
        { "state=installed\n", ProductState::Default },
        { "state=triggers-pending\n", ProductState::Default },
        { "state=unpacked\n", ProductState::Advertised },
        { "state=half-configured\n", ProductState::Advertised },
        { "state=config-files\n", ProductState::Absent },
        { "state=not-installed\n", ProductState::Unknown },
        { "dpkg-query: no packages found matching libnone\n", ProductState::Unknown },
        { "", ProductState::Unknown },
        // Two architectures: the more installed one counts.
        { "state=config-files\nstate=installed\n", ProductState::Default },
        { "state=installed\r\nstate=unpacked\r\n", ProductState::Default },
        // The error text on the same pipe does not disturb the answer.
        { "dpkg-query: warning: something\nstate=unpacked\n", ProductState::Advertised },
        { "xstate=installed\n", ProductState::Unknown },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(productStateFromQuery(c.output), c.state);
    }
}

TEST(ProductStateTest, NamesThatAreNoPackageNamesAreRefused)
{
    for (const char* name : { "dpkg", "libstdc++6", "libc6:amd64", "g++-12", "0ad" })
        EXPECT_TRUE(isPackageName(name)) << name;
    // A leading hyphen would be read as an option by the queried program. After a colon an
    // architecture in lower case is required, so both "a:" and "pkg:AMD" fail.
    for (const char* name : { "", "a", "-x", "--help", "Dpkg", "a b", "lib;rm", "a:", "pkg:AMD", "a/b", "*" })
        EXPECT_FALSE(isPackageName(name)) << name;
    PackageDatabase database;
    // InvalidArgument is kept apart from Unknown, which is the answer for a well-formed name the
    // database does not have.
    EXPECT_EQ(database.state("--help"), ProductState::InvalidArgument);
    EXPECT_EQ(getProductStateText("$(reboot)"), "INVALIDARG");
}

TEST(ProductStateTest, TheRealPackageDatabaseAnswers)
{
    const PackageDatabase database;
    // dpkg-query belongs to dpkg, so dpkg is installed wherever it runs.
    EXPECT_EQ(database.state("dpkg"), ProductState::Default);
    EXPECT_EQ(getProductStateText("dpkg"), "DEFAULT");
    EXPECT_EQ(database.state("qv-no-such-package-exists"), ProductState::Unknown);
}

TEST(ProductStateTest, ADatabaseThatCannotBeAskedKnowsNothing)
{
    qvtest::TempDir dir;
    PackageDatabase missing;
    // Nothing was written at this path, so the program cannot be started, and the answer is
    // Unknown.
    missing.program = (dir.path() / "dpkg-query").string();
    EXPECT_EQ(missing.state("dpkg"), ProductState::Unknown);

    // A fake database whose only package was removed, leaving its configuration behind.
    const auto fake = dir.write("fake-query", "#!/bin/sh\necho state=config-files\n");
    // The script is started as a program and needs its execute permission.
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    PackageDatabase scripted;
    scripted.program = fake.string();
    // The script ignores its arguments, so the answer comes from its fixed line and not from the
    // name.
    EXPECT_EQ(scripted.state("libfoo1"), ProductState::Absent);
}

} // namespace
} // namespace vosk::tools
