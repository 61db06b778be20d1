/*
 * Checks how system files are turned into the seven sections of a report. FactTree builds a small
 * file system in a temporary folder, and its sections() runs gatherWmicSections on that folder, so
 * the results don't depend on the machine running the test. The tests go from an empty tree
 * through a fully furnished one to an overlong update log. An unknown query is tried without a
 * tree, and the last test reads the real system, where only facts common to Linux machines can be
 * checked.
 */
#include "tools/common/WmicFacts.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

namespace vosk::tools {
namespace {

namespace fs = std::filesystem;

// Owns the temporary folder and the FactFiles that point to it. Files and links have to be put in
// place before sections() is called, since each call gathers a new result from the tree as it then
// stands.
class FactTree {
public:
    // The architecture and host name are set as plain values, not files, so they are present even
    // when the tree is empty.
    FactTree()
    {
        m_files.root = m_dir.str();
        m_files.machine = "x86_64";
        m_files.hostName = "desk";
    }
    void file(const std::string& relative, const std::string& text) { m_dir.write(relative, text); }
    void files(std::initializer_list<std::pair<std::string, std::string>> texts)
    {
        for (const auto& [relative, text] : texts)
            m_dir.write(relative, text);
    }
    // Creates the folders above the link but not its target. A relative target is resolved from
    // the folder holding the link, not from the root of the tree.
    void link(const std::string& relative, const std::string& target)
    {
        fs::create_directories((m_dir.path() / relative).parent_path());
        fs::create_symlink(target, m_dir.path() / relative);
    }
    WmicInfo sections() const
    {
        WmicInfo info;
        gatherWmicSections(info, m_files);
        return info;
    }

private:
    qvtest::TempDir m_dir;
    FactFiles m_files;
};

TEST(WmicFactsTest, AnEmptyMachineGivesEverySectionWithEmptyValuesOrNoRecords)
{
    FactTree tree;
    const WmicInfo info = tree.sections();
    // Five sections that list devices or updates, which may be empty, plus CSPRODUCT and OS.
    ASSERT_EQ(info.size(), 7u);
    for (const char* listed : { "CPU", "QFE", "SOUNDDEV", "VIDEO", "CAMERA" }) {
        SCOPED_TRACE(listed);
        EXPECT_TRUE(info.at(listed).empty());
    }
    // The product and the system are one record each, whatever is missing.
    ASSERT_EQ(info.at("CSPRODUCT").size(), 1u);
    const WmicRecord& product = info.at("CSPRODUCT")[0];
    // A value whose file is missing is still present as an empty string; at() would throw if the
    // key were left out.
    EXPECT_EQ(product.at("Vendor"), "");
    EXPECT_EQ(product.at("UUID"), "");
    EXPECT_EQ(product.at("Caption"), "Computer System Product");
    ASSERT_EQ(info.at("OS").size(), 1u);
    const WmicRecord& os = info.at("OS")[0];
    EXPECT_EQ(os.at("Caption"), "");
    EXPECT_EQ(os.at("TotalVisibleMemorySize"), "");
    EXPECT_EQ(os.at("OSArchitecture"), "x86_64");
    EXPECT_EQ(os.at("CSName"), "desk");
}

TEST(WmicFactsTest, EachSectionReadsItsFiles)
{
    FactTree tree;
    // Path below the root and text of each fact file.
    tree.files({
        { "sys/class/dmi/id/sys_vendor", "雀 Works\n" },
        { "sys/class/dmi/id/product_name", "Table 9000\n" },
        { "sys/class/dmi/id/product_serial", "SN-1\n" },
        { "proc/cpuinfo",
            "processor\t: 0\nvendor_id\t: GenuineX\ncpu family\t: 6\nmodel\t\t: 158\nstepping\t: 10\n"
            "model name\t: Chip @ 3.00GHz\ncpu MHz\t\t: 3000.123\nphysical id\t: 0\ncpu cores\t: 2\n\n"
            "processor\t: 1\nmodel name\t: Chip @ 3.00GHz\nphysical id\t: 0\n\n"
            "processor\t: 2\nmodel name\t: Other\nphysical id\t: 1\ncpu cores\t: 1\n" },
        { "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4100000\n" },
        { "etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n" },
        { "proc/meminfo", "MemTotal:       16318748 kB\nMemFree: 1 kB\nMemAvailable:   8000000 kB\n" },
        { "proc/sys/kernel/osrelease", "6.1.0-13-amd64\n" },
        { "var/log/dpkg.log",
            "2024-01-05 10:11:12 startup archives unpack\n"
            "2024-01-05 10:11:13 upgrade libfoo:amd64 1.0-1 1.0-2\n"
            "2024-01-05 10:11:14 status installed libfoo:amd64 1.0-2\n"
            "2024-02-01 08:00:00 upgrade bar:all 2 3\n" },
        { "proc/asound/cards",
            " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
            "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
            " 1 [Camera         ]: USB-Audio - USB カメラ\n"
            "                      Maker USB at usb-0000:00:14.0-1\n" },
        { "sys/devices/pci0000:00/0000:00:02.0/vendor", "0x8086\n" },
        { "sys/devices/pci0000:00/0000:00:02.0/device", "0x3e92\n" },
        { "sys/bus/pci/drivers/i915/.keep", "" },
        { "sys/class/drm/card0-HDMI-A-1/status", "disconnected\n" },
        { "sys/class/drm/card0-eDP-1/status", "connected\n" },
        { "sys/class/drm/card0-eDP-1/modes", "1920x1080\n1280x720\n" },
        { "sys/class/drm/renderD128/dev", "226:128\n" },
        { "sys/class/video4linux/video0/name", "Integrated Camera: 雀\n" },
        { "sys/class/video4linux/video0/index", "0\n" },
        { "sys/class/video4linux/video1/name", "Integrated Camera: meta\n" },
        { "sys/class/video4linux/video1/index", "1\n" },
    });
    // Three steps up from the device's folder lead to sys, and from there to bus/pci/drivers/i915.
    // The .keep file above exists only to create that folder.
    tree.link("sys/devices/pci0000:00/0000:00:02.0/driver", "../../../bus/pci/drivers/i915");
    // This link also creates the card0 folder, which has no files of its own. The vendor, device
    // and driver of the card are reached through it.
    tree.link("sys/class/drm/card0/device", "../../../devices/pci0000:00/0000:00:02.0");

    const WmicInfo info = tree.sections();
    const WmicRecord& product = info.at("CSPRODUCT").at(0);
    EXPECT_EQ(product.at("Vendor"), "雀 Works");
    // Values lose the line end that their files carry.
    EXPECT_EQ(product.at("Name"), "Table 9000");
    EXPECT_EQ(product.at("IdentifyingNumber"), "SN-1");

    const std::vector<WmicRecord>& cpus = info.at("CPU");
    ASSERT_EQ(cpus.size(), 2u); // two packages
    // Processors 0 and 1 share physical id 0 and so form one record with two logical processors.
    // The clock 3000.123 is cut to whole MHz, and the maximum of 4100000 kHz becomes 4100. The
    // caption joins the machine value set by FactTree with the family, model and stepping from
    // cpuinfo.
    EXPECT_EQ(cpus[0],
        (WmicRecord { { "Caption", "x86_64 Family 6 Model 158 Stepping 10" }, { "CurrentClockSpeed", "3000" },
            { "DeviceID", "CPU0" }, { "Manufacturer", "GenuineX" }, { "MaxClockSpeed", "4100" },
            { "Name", "Chip @ 3.00GHz" }, { "NumberOfCores", "2" }, { "NumberOfLogicalProcessors", "2" } }));
    EXPECT_EQ(cpus[1].at("Name"), "Other");
    // The number is that of the package: its only processor is number 2, yet the record is CPU1.
    EXPECT_EQ(cpus[1].at("DeviceID"), "CPU1");
    EXPECT_EQ(cpus[1].at("NumberOfLogicalProcessors"), "1");
    EXPECT_EQ(cpus[1].at("MaxClockSpeed"), ""); // no cpufreq for cpu2

    const WmicRecord& os = info.at("OS").at(0);
    EXPECT_EQ(os.at("Caption"), "Debian GNU/Linux 12 (bookworm)");
    // Name comes from NAME and Caption from PRETTY_NAME, both without their quotes.
    EXPECT_EQ(os.at("Name"), "Debian GNU/Linux");
    EXPECT_EQ(os.at("Version"), "6.1.0-13-amd64");
    EXPECT_EQ(os.at("TotalVisibleMemorySize"), "16318748");
    // Free memory is taken from MemAvailable; MemFree says 1 in this tree, so a mix-up would show.
    // The kB unit is dropped.
    EXPECT_EQ(os.at("FreePhysicalMemory"), "8000000");

    const std::vector<WmicRecord>& updates = info.at("QFE");
    // Of the four log lines only the two with "upgrade" count. The record names the package and
    // the new version, so 1.0-1 to 1.0-2 gives "libfoo:amd64 1.0-2".
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].at("HotFixID"), "libfoo:amd64 1.0-2");
    EXPECT_EQ(updates[0].at("InstalledOn"), "2024-01-05");
    EXPECT_EQ(updates[1].at("HotFixID"), "bar:all 3");

    const std::vector<WmicRecord>& sound = info.at("SOUNDDEV");
    // Each card takes two lines in the file, and the indented second one must not count as a card.
    ASSERT_EQ(sound.size(), 2u);
    EXPECT_EQ(sound[0].at("DeviceID"), "card0");
    EXPECT_EQ(sound[0].at("Manufacturer"), "HDA-Intel");
    EXPECT_EQ(sound[0].at("Name"), "HDA Intel PCH");
    EXPECT_EQ(sound[1].at("Name"), "USB カメラ");

    const std::vector<WmicRecord>& video = info.at("VIDEO");
    ASSERT_EQ(video.size(), 1u); // connectors and render nodes are no cards
    EXPECT_EQ(video[0].at("DriverName"), "i915");
    // The ids lose their 0x and are written in upper case: 0x3e92 becomes DEV_3E92.
    EXPECT_EQ(video[0].at("PNPDeviceID"), "PCI\\VEN_8086&DEV_3E92");
    // The mode is the first line listed by the connected eDP-1 connector; the HDMI one is
    // disconnected.
    EXPECT_EQ(video[0].at("VideoModeDescription"), "1920x1080");

    const std::vector<WmicRecord>& cameras = info.at("CAMERA");
    ASSERT_EQ(cameras.size(), 1u); // the metadata node is the same camera
    EXPECT_EQ(cameras[0].at("Name"), "Integrated Camera: 雀");
    EXPECT_EQ(cameras[0].at("PNPClass"), "Camera");
}

TEST(WmicFactsTest, OnlyTheLatestUpdatesAreListed)
{
    FactTree tree;
    std::string log;
    // All lines have the same time, so the order of the result can only come from the order in the
    // log.
    for (int i = 0; i < 150; ++i)
        log += "2024-03-01 00:00:00 upgrade p" + std::to_string(i) + " 1 2\n";
    tree.file("var/log/dpkg.log", log);
    const WmicInfo info = tree.sections();
    const std::vector<WmicRecord>& updates = info.at("QFE");
    // With 150 upgrades and a limit of 100 the first 50, p0 to p49, fall away. The rest keep the
    // log's order, oldest first.
    ASSERT_EQ(updates.size(), 100u);
    EXPECT_EQ(updates.front().at("HotFixID"), "p50 2");
    EXPECT_EQ(updates.back().at("HotFixID"), "p149 2");
}

TEST(WmicFactsTest, AnUnknownQueryGivesNoTable)
{
    FactTree tree;
    EXPECT_EQ(wmicTable("path Win32_Nothing", FactFiles {}), "");
    WmicInfo info;
    // The section is entered under its name even though the query yields nothing, so a reader
    // finds an empty list and not a missing key.
    queryWmic(info, "NOTHING", "path Win32_Nothing", FactFiles {});
    ASSERT_EQ(info.count("NOTHING"), 1u);
    EXPECT_TRUE(info.at("NOTHING").empty());
}

// Nothing here may depend on the hardware: a machine without a sound card or camera still has to
// pass, so only the number of sections and the OS record are checked.
TEST(WmicFactsTest, TheRealMachineGivesEverySection)
{
    WmicInfo info;
    gatherWmicSections(info, FactFiles::system());
    EXPECT_EQ(info.size(), 7u);
    ASSERT_EQ(info.at("OS").size(), 1u);
    EXPECT_FALSE(info.at("OS")[0].at("Version").empty()); // /proc is always there
}

} // namespace
} // namespace vosk::tools
