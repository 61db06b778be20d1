/*
 * Feeds SystemInfo from a made-up machine, a temporary folder holding copies of the usual Linux
 * fact files and a registry. A test writes the files it needs, then asks for an info object, whose
 * FactCache reads from those sources. The tests fix how raw file texts become display texts, what
 * is answered when files are missing or unreadable as numbers, and that a shared cache keeps its
 * first answers. The files must therefore be in place before the first question is put to a cache.
 */
#include "kren/platform/linux/SystemInfo.h"
#include "kren/platform/linux/store/Registry.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kren::platform::gnulinux {
namespace {

// The key below which machineId() finds its MachineId value.
constexpr const char* kKey = "HKLM\\SOFTWARE\\vosk\\Quorvane";

// A machine made of files: the fact tree and the registry.
class FixtureMachine {
public:
    // The third source is not a path but the architecture text that osArchitecture() answers.
    FixtureMachine()
    {
        m_sources = FactSources { (m_dir.path() / "root").string(), (m_dir.path() / "registry").string(),
            "x86_64" };
    }

    void file(const std::string& relative, const std::string& text) { m_dir.write("root/" + relative, text); }
    // The amount is taken as text so that a test can also pass something that is not a number.
    void memoryKilobytes(const std::string& value)
    {
        file("proc/meminfo", "MemTotal:       " + value + " kB\nMemFree: 1 kB\n");
    }
    Registry registry() const { return Registry(m_sources.registryRoot); }
    // Each call makes a new FactCache, so a later info() sees files changed in between. Tests of
    // caching build one cache and share it themselves.
    SystemInfo info() const { return SystemInfo(std::make_shared<FactCache>(m_sources)); }
    // Hands out a reference so that a test can change the sources; the change counts for caches
    // made afterwards.
    FactSources& sources() { return m_sources; }

private:
    qvtest::TempDir m_dir;
    FactSources m_sources;
};

TEST(SystemInfoTest, FactsComeFromTheFilesOfTheMachine)
{
    FixtureMachine machine;
    machine.file("sys/class/dmi/id/sys_vendor", "Maker Inc.\n");
    machine.file("sys/class/dmi/id/product_name", "Model 7\n");
    machine.file("sys/class/dmi/id/product_family", "Family X\n");
    // The model name is repeated for each processor, but cpuName() answers it once, without the
    // tab and blank around the colon.
    machine.file("proc/cpuinfo",
        "processor\t: 0\nvendor_id\t: Genuine\nmodel name\t: Some CPU @ 3.0GHz\n\n"
        "processor\t: 1\nmodel name\t: Some CPU @ 3.0GHz\n");
    machine.memoryKilobytes("16777216");
    // PRETTY_NAME is preferred to NAME, and its quotes are dropped. The kernel release written
    // below is then appended after " Version ".
    machine.file(
        "etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    machine.file("proc/sys/kernel/osrelease", "6.1.0-13-amd64\n");
    SystemInfo info = machine.info();
    EXPECT_EQ(info.platformName(), "Linux");
    EXPECT_EQ(info.manufacturer(), "Maker Inc.");
    EXPECT_EQ(info.model(), "Model 7");
    EXPECT_EQ(info.systemFamily(), "Family X");
    EXPECT_EQ(info.cpuName(), "Some CPU @ 3.0GHz");
    EXPECT_EQ(info.totalMemory(), "16.0 GB");
    EXPECT_EQ(info.osName(), "Debian GNU/Linux 12 (bookworm) Version 6.1.0-13-amd64");
    EXPECT_EQ(info.osArchitecture(), "x86_64");
}

TEST(SystemInfoTest, MemoryIsShownInGigabytesWithOneDecimal)
{
    // The kilobytes are divided by 1024 * 1024 and rounded: 7812500 / 1048576 = 7.4506, shown as
    // 7.5. A real zero gives "0.0 GB", while a text that is no number gives an empty answer.
    const struct {
        const char* kilobytes;
        const char* expected;
    } cases[] = {
        { "16777216", "16.0 GB" }, // 17179869184 bytes
        { "8388608", "8.0 GB" },
        { "12582912", "12.0 GB" },
        { "7812500", "7.5 GB" }, // 8000000000 bytes
        { "0", "0.0 GB" },
        { "lots", "" },
    };
    for (const auto& c : cases) {
        FixtureMachine machine;
        machine.memoryKilobytes(c.kilobytes);
        EXPECT_EQ(machine.info().totalMemory(), c.expected) << c.kilobytes;
    }
}

TEST(SystemInfoTest, AMachineWithoutFactFilesAnswersEmptyTexts)
{
    FixtureMachine machine;
    // The architecture does not come from a file, so it has to be emptied separately.
    machine.sources().machine.clear();
    SystemInfo info = machine.info();
    EXPECT_EQ(info.manufacturer(), "");
    EXPECT_EQ(info.model(), "");
    EXPECT_EQ(info.systemFamily(), "");
    EXPECT_EQ(info.cpuName(), "");
    EXPECT_EQ(info.totalMemory(), "");
    EXPECT_EQ(info.osArchitecture(), "");
    // The fixed middle part stays even when the name and the kernel release are both empty.
    EXPECT_EQ(info.osName(), " Version ");
    EXPECT_EQ(info.machineId(), "");
}

TEST(SystemInfoTest, TheOsNameFallsBackToNameAndToTheSecondOsReleaseFile)
{
    FixtureMachine machine;
    // Here etc/os-release is absent and PRETTY_NAME is missing, so both fallbacks are needed at
    // once. Single quotes are dropped like double ones. Without a kernel release the name ends in
    // a blank.
    machine.file("usr/lib/os-release", "# comment\nNAME='Plain OS'\nVERSION_ID=3\n");
    EXPECT_EQ(machine.info().osName(), "Plain OS Version ");
}

TEST(SystemInfoTest, FactsAreGatheredOncePerCache)
{
    FixtureMachine machine;
    machine.file("sys/class/dmi/id/sys_vendor", "First\n");
    auto cache = std::make_shared<FactCache>(machine.sources());
    SystemInfo one(cache);
    EXPECT_EQ(one.manufacturer(), "First");
    machine.file("sys/class/dmi/id/sys_vendor", "Second\n");
    // A second SystemInfo on the same cache must not look at the file again, or it would answer
    // "Second".
    SystemInfo two(cache);
    EXPECT_EQ(two.manufacturer(), "First");
}

TEST(SystemInfoTest, TheMachineIdIsTheRegistryTextReadOnce)
{
    FixtureMachine machine;
    const std::string guid = "{0f8fad5b-d9cb-469f-a165-70867728950e}";
    // The NUL is added as a counted string because a plain literal would end there. machineId()
    // must cut the text at that byte and drop "rest".
    ASSERT_TRUE(machine.registry().writeString(kKey, "MachineId", guid + std::string(1, '\0') + "rest"));
    auto cache = std::make_shared<FactCache>(machine.sources());
    EXPECT_EQ(SystemInfo(cache).machineId(), guid);
    // Deleting the value while the program runs does not change the answer.
    ASSERT_TRUE(machine.registry().deleteValue(kKey, "MachineId"));
    EXPECT_EQ(SystemInfo(cache).machineId(), guid);
    // A value that does not fit the 512-byte buffer is not read.
    ASSERT_TRUE(machine.registry().writeString(kKey, "MachineId", std::string(512, 'x')));
    // machine.info() brings a new cache; the shared one above would still answer the first id.
    EXPECT_EQ(machine.info().machineId(), "");
    // 511 characters and a terminating NUL fill the 512 bytes exactly, so this is the longest id
    // that is read.
    ASSERT_TRUE(machine.registry().writeString(kKey, "MachineId", std::string(511, 'x')));
    EXPECT_EQ(machine.info().machineId(), std::string(511, 'x'));
}

} // namespace
} // namespace kren::platform::gnulinux
