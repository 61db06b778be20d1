/*
 * Turns Linux's fact files into the report's tables and records. The query text picks one table
 * builder, which reads its files below the root given in FactFiles and fills a Table; that is
 * printed as fixed-width text, and queryWmic parses the text straight back into records. The
 * values in the records have therefore passed through the printer's and the parser's rules. The
 * builders share nothing but the FactFiles passed to them, which they only read.
 */
#include "tools/common/WmicFacts.h"

#include "kren/platform/linux/store/AtomicFile.h"
#include "kren/platform/linux/store/FactText.h"

#include <dirent.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace vosk::tools {
namespace {

using kren::platform::gnulinux::factField;
using kren::platform::gnulinux::factKeyValue;
using kren::platform::gnulinux::factLines;
using kren::platform::gnulinux::osReleaseValue;
using kren::platform::gnulinux::trimFactText;

// Fact files are small; a long dpkg log is the largest.
constexpr std::size_t kMaxFactFileBytes = 16u << 20;
// The updates section lists the latest of them only.
constexpr std::size_t kMaxUpdates = 100;

// Values belong to columns by position alone, so a column added or moved here needs the same
// change in the rows pushed for it.
struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;

    std::string text() const { return formatWmicTable(columns, rows); }
};

// Adds a slash only where the root lacks one: "/" gives "/proc/cpuinfo" and "/tmp/tree" gives
// "/tmp/tree/proc/cpuinfo". An empty root counts as "/". `relative` is given without a leading
// slash.
std::string pathOf(const FactFiles& files, std::string_view relative)
{
    std::string path = files.root;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += relative;
    return path;
}

// A failed read becomes empty text, so callers treat a missing file and an empty one alike.
std::string readRaw(const FactFiles& files, std::string_view relative)
{
    return kren::platform::gnulinux::readFileCapped(pathOf(files, relative), kMaxFactFileBytes)
        .value_or(std::string());
}

// For files that hold one value. The result is a copy because the trimmed view points into the
// temporary text, which is gone after this line.
std::string readValue(const FactFiles& files, std::string_view relative)
{
    return std::string(trimFactText(readRaw(files, relative)));
}

// Names in a folder that begin with `prefix` followed by digits only, in
// the order of their numbers.
std::vector<std::pair<long, std::string>> numberedEntries(
    const FactFiles& files, std::string_view folder, std::string_view prefix)
{
    std::vector<std::pair<long, std::string>> found;
    DIR* listing = ::opendir(pathOf(files, folder).c_str());
    // A folder that cannot be opened counts as one without entries.
    if (listing == nullptr)
        return found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = name.substr(prefix.size());
        long number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole rest of the name has to be the number: "card0-HDMI-A-1" stops at the dash and
        // is left out, so an output is not taken for a card.
        if (error == std::errc() && end == digits.data() + digits.size())
            found.emplace_back(number, std::string(name));
    }
    ::closedir(listing);
    // readdir promises no order. The pairs compare by number first, which puts card2 before
    // card10; sorting by name would not.
    std::sort(found.begin(), found.end());
    return found;
}

// The number at the start of a text such as "16318748 kB" or "3400.000".
std::string leadingInteger(std::string_view text)
{
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    // "3400.000" gives "3400"; text that does not begin with a digit gives an empty value.
    return std::string(text.substr(0, digits));
}

// The division drops the fraction: "3799999" gives "3799". Text with no number at its start, such
// as that of a missing cpufreq file, gives an empty value instead of 0.
std::string kilohertzToMegahertz(const std::string& text)
{
    std::uint64_t kilohertz = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kilohertz);
    if (error != std::errc() || end == text.data())
        return {};
    return std::to_string(kilohertz / 1000);
}

// Gives exactly one record, even when none of the DMI files can be read; the fixed captions then
// stand beside empty values.
Table productTable(const FactFiles& files)
{
    const auto dmi
        = [&](const char* name) { return readValue(files, std::string("sys/class/dmi/id/") + name); };
    Table table;
    table.columns
        = { "Caption", "Description", "IdentifyingNumber", "Name", "SKUNumber", "UUID", "Vendor", "Version" };
    table.rows.push_back(
        { "Computer System Product", "Computer System Product", dmi("product_serial"), dmi("product_name"),
            dmi("product_sku"), dmi("product_uuid"), dmi("sys_vendor"), dmi("product_version") });
    return table;
}

Table processorTable(const FactFiles& files)
{
    // One record a physical package; the logical processors of a package
    // share its "physical id".
    struct Package {
        // The facts of the first block seen for the package; they stand for the whole package.
        std::map<std::string, std::string> first;
        // Stays -1 when the block has no readable "processor" number, and the maximum clock is
        // then left empty.
        long firstProcessor = -1;
        std::size_t logical = 0;
    };
    std::map<std::string, Package> packages;
    // The map sorts its ids as text, so this list keeps the order in which the packages first
    // appear. The position in it also gives the DeviceID: CPU0, CPU1 and so on.
    std::vector<std::string> order;
    std::map<std::string, std::string> block;
    // Ends the block of one logical processor. The first block of a package stores its facts, and
    // later ones only raise the count: eight blocks with physical id 0 give one record with 8
    // logical processors. Blocks without a physical id are all counted for package "0". An empty
    // block is ignored, so two blank lines in a row add no processor.
    const auto flush = [&] {
        if (block.empty())
            return;
        const std::string id = block.count("physical id") != 0 ? block["physical id"] : std::string("0");
        auto [found, added] = packages.try_emplace(id);
        if (added) {
            order.push_back(id);
            found->second.first = block;
            // A missing "processor" key is looked up as an empty string, which from_chars refuses,
            // leaving the number at -1.
            std::from_chars(block["processor"].data(), block["processor"].data() + block["processor"].size(),
                found->second.firstProcessor);
        }
        ++found->second.logical;
        block.clear();
    };
    // The lines are views into this text, so it must stay alive for the whole loop.
    const std::string cpuinfo = readRaw(files, "proc/cpuinfo");
    for (std::string_view line : factLines(cpuinfo)) {
        if (trimFactText(line).empty()) {
            flush();
            continue;
        }
        auto [key, value] = factKeyValue(line);
        if (!key.empty())
            block.emplace(std::move(key), std::move(value));
    }
    // The text may end without a blank line, which leaves the last block open; otherwise this call
    // does nothing.
    flush();

    Table table;
    table.columns = { "Caption", "CurrentClockSpeed", "DeviceID", "Manufacturer", "MaxClockSpeed", "Name",
        "NumberOfCores", "NumberOfLogicalProcessors" };
    for (std::size_t i = 0; i < order.size(); ++i) {
        Package& package = packages[order[i]];
        std::map<std::string, std::string>& facts = package.first;
        std::string caption = files.machine;
        // Gives for instance "x86_64 Family 6 Model 158 Stepping 10". Without a "cpu family" line
        // the caption is the machine name alone.
        if (!facts["cpu family"].empty())
            caption += " Family " + facts["cpu family"] + " Model " + facts["model"] + " Stepping "
                + facts["stepping"];
        // cpufreq has a folder for each logical processor, so the package's first one is asked: a
        // package that begins at processor 8 reads from cpu8.
        const std::string maxClock = package.firstProcessor < 0
            ? std::string()
            : kilohertzToMegahertz(readValue(files,
                "sys/devices/system/cpu/cpu" + std::to_string(package.firstProcessor)
                    + "/cpufreq/cpuinfo_max_freq"));
        // Trimming matters when the machine name is empty, as the caption would then begin with a
        // space.
        table.rows.push_back({ std::string(trimFactText(caption)), leadingInteger(facts["cpu MHz"]),
            "CPU" + std::to_string(i), facts["vendor_id"], maxClock, facts["model name"], facts["cpu cores"],
            std::to_string(package.logical) });
    }
    return table;
}

Table systemTable(const FactFiles& files)
{
    // The copy below usr/lib is read only when the one in etc is missing or empty.
    std::string osRelease = readRaw(files, "etc/os-release");
    if (osRelease.empty())
        osRelease = readRaw(files, "usr/lib/os-release");
    const std::string meminfo = readRaw(files, "proc/meminfo");
    Table table;
    table.columns = { "BuildNumber", "Caption", "CSName", "FreePhysicalMemory", "Name", "OSArchitecture",
        "TotalVisibleMemorySize", "Version" };
    // The memory sizes stay in the kB that meminfo counts in, without the unit: "16318748 kB"
    // becomes "16318748".
    table.rows.push_back({ readValue(files, "proc/sys/kernel/version"),
        osReleaseValue(osRelease, "PRETTY_NAME"), files.hostName,
        leadingInteger(factField(meminfo, "MemAvailable")), osReleaseValue(osRelease, "NAME"), files.machine,
        leadingInteger(factField(meminfo, "MemTotal")), readValue(files, "proc/sys/kernel/osrelease") });
    return table;
}

// Walks the log from its start and holds the latest upgrades in a queue, so the records come out
// in log order. The sample line below gives the HotFixID "libfoo:amd64 1.0-2", with the new
// version and not the old one, and the InstalledOn "2024-01-05".
Table updateTable(const FactFiles& files)
{
    // "2024-01-05 10:11:12 upgrade libfoo:amd64 1.0-1 1.0-2"
    std::deque<std::vector<std::string>> latest;
    const std::string log = readRaw(files, "var/log/dpkg.log");
    for (std::string_view line : factLines(log)) {
        std::vector<std::string_view> words;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t space = line.find(' ', at);
            const std::size_t end = space == std::string_view::npos ? line.size() : space;
            // Several spaces in a row give no empty words, which would upset the count of six
            // below.
            if (end > at)
                words.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        if (words.size() != 6 || words[2] != "upgrade")
            continue;
        latest.push_back({ files.hostName, "Update", std::string(words[3]) + " " + std::string(words[5]),
            std::string(words[0]) });
        // Dropping from the front after each addition keeps the queue at 100 and lets the earliest
        // upgrade go first.
        if (latest.size() > kMaxUpdates)
            latest.pop_front();
    }
    Table table;
    table.columns = { "CSName", "Description", "HotFixID", "InstalledOn" };
    table.rows.assign(latest.begin(), latest.end());
    return table;
}

Table soundTable(const FactFiles& files)
{
    // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH"
    Table table;
    table.columns = { "DeviceID", "Manufacturer", "Name", "ProductName", "Status" };
    const std::string cards = readRaw(files, "proc/asound/cards");
    for (std::string_view line : factLines(cards)) {
        const std::string_view text = trimFactText(line);
        const std::size_t open = text.find(" [");
        const std::size_t close = text.find("]: ");
        // The file gives each card a second line with its long name; such a line fails here or at
        // the number test below, so a card makes one record.
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            continue;
        const std::string number(trimFactText(text.substr(0, open)));
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string_view rest = text.substr(close + 3);
        const std::size_t dash = rest.find(" - ");
        // The sample line gives the driver "HDA-Intel" and the name "HDA Intel PCH"; the dash
        // inside the driver has no spaces round it and does not split. Without " - " the whole
        // rest is the driver, and serves as the name too.
        const std::string driver(trimFactText(rest.substr(0, dash)));
        const std::string name(
            dash == std::string_view::npos ? driver : std::string(trimFactText(rest.substr(dash + 3))));
        table.rows.push_back({ "card" + number, driver, name, name, "OK" });
    }
    return table;
}

// The last part of a link's target: a link to "../../bus/pci/drivers/i915" gives "i915". A missing
// link, or a file that is no link, gives an empty name.
std::string linkName(const FactFiles& files, const std::string& relative)
{
    std::array<char, 4096> buffer {};
    const ssize_t length = ::readlink(pathOf(files, relative).c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    // readlink writes no closing zero, so the returned length must bound the text.
    const std::string_view target(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

// "0x8086" as "8086".
std::string pciId(const std::string& text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return text.substr(2);
    return text;
}

// Changes ASCII letters only, whatever the locale, which is enough for hexadecimal ids.
std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Joins each card with its outputs, which are folders beside it named after it, such as
// "card0-HDMI-A-1". A card without a connected output still gets a record, with an empty mode.
Table videoTable(const FactFiles& files)
{
    Table table;
    table.columns = { "DeviceID", "DriverName", "Name", "PNPDeviceID", "Status", "VideoModeDescription" };
    const auto cards = numberedEntries(files, "sys/class/drm", "card");
    std::vector<std::string> connectors;
    if (DIR* listing = ::opendir(pathOf(files, "sys/class/drm").c_str())) {
        while (const dirent* entry = ::readdir(listing))
            connectors.emplace_back(entry->d_name);
        ::closedir(listing);
        // Sorted names make the "first" connected output the same one on each run.
        std::sort(connectors.begin(), connectors.end());
    }
    std::size_t index = 0;
    for (const auto& [number, card] : cards) {
        const std::string device = "sys/class/drm/" + card + "/device/";
        const std::string vendor = upper(pciId(readValue(files, device + "vendor")));
        const std::string model = upper(pciId(readValue(files, device + "device")));
        const std::string driver = linkName(files, device + "driver");
        // The first mode of the first connected output, as "1920x1080".
        std::string mode;
        for (const std::string& connector : connectors) {
            // The dash in the test keeps card1 from taking the outputs of card10.
            if (connector.rfind(card + "-", 0) != 0)
                continue;
            const std::string folder = "sys/class/drm/" + connector + "/";
            if (readValue(files, folder + "status") != "connected")
                continue;
            const std::string modeList = readRaw(files, folder + "modes");
            const std::vector<std::string_view> modes = factLines(modeList);
            // A connected output that lists no modes is passed over, and the next one is tried.
            if (!modes.empty()) {
                mode = std::string(trimFactText(modes.front()));
                break;
            }
        }
        // Driver i915 with the ids 0x8086 and 0x3e9b gives the name "i915 (8086:3E9B)" and the
        // PNPDeviceID "PCI\VEN_8086&DEV_3E9B". With neither id the name is the driver alone and
        // the PNPDeviceID is empty.
        std::string name = driver;
        if (!vendor.empty() || !model.empty())
            name += (name.empty() ? "" : " ") + std::string("(") + vendor + ":" + model + ")";
        const std::string pnp
            = vendor.empty() && model.empty() ? std::string() : "PCI\\VEN_" + vendor + "&DEV_" + model;
        // The DeviceID counts the records from 1 and does not follow the card's number.
        table.rows.push_back({ "VideoController" + std::to_string(++index), driver, name, pnp, "OK", mode });
    }
    return table;
}

// The maker's path depends on the system following the `device` link before it applies "..", which
// leads to the parent of the link's target. Shortening that path as text would point it at the
// video node's own folder.
Table cameraTable(const FactFiles& files)
{
    Table table;
    table.columns = { "Caption", "DeviceID", "Manufacturer", "Name", "PNPClass", "Status" };
    for (const auto& [number, video] : numberedEntries(files, "sys/class/video4linux", "video")) {
        const std::string folder = "sys/class/video4linux/" + video + "/";
        // A camera shows as several nodes; the first of them (index 0) is
        // the picture.
        const std::string index = readValue(files, folder + "index");
        // A node without a readable index is kept.
        if (!index.empty() && index != "0")
            continue;
        const std::string name = readValue(files, folder + "name");
        // The camera's own USB device holds the maker's name one folder up.
        const std::string maker = readValue(files, folder + "device/../manufacturer");
        table.rows.push_back({ name, video, maker, name, "Camera", "OK" });
    }
    return table;
}

} // namespace

// When uname fails, both names stay empty and the root is still "/".
FactFiles FactFiles::system()
{
    FactFiles files;
    utsname name {};
    if (::uname(&name) == 0) {
        files.machine = name.machine;
        files.hostName = name.nodename;
    }
    return files;
}

// The query has to match letter for letter, spaces and quotes included. The empty text for any
// other query parses to an empty list of records.
std::string wmicTable(std::string_view query, const FactFiles& files)
{
    if (query == "CSPRODUCT")
        return productTable(files).text();
    if (query == "CPU")
        return processorTable(files).text();
    if (query == "OS")
        return systemTable(files).text();
    if (query == "QFE")
        return updateTable(files).text();
    if (query == "SOUNDDEV")
        return soundTable(files).text();
    if (query == "path Win32_VideoController")
        return videoTable(files).text();
    if (query == "path Win32_PnPEntity where (PNPClass = 'camera')")
        return cameraTable(files).text();
    return {};
}

void queryWmic(WmicInfo& info, const std::string& name, std::string_view query, const FactFiles& files)
{
    // The lookup creates the section before its records are known, so one without records still
    // appears. A second query under the same name replaces the earlier records.
    std::vector<WmicRecord>& records = info[name];
    records = parseWmicTable(wmicTable(query, files));
}

void gatherWmicSections(WmicInfo& info, const FactFiles& files)
{
    // Each pair is the section's name and the query sent for it; the query must equal one that
    // wmicTable compares with. The order here is only the order of the queries, as WmicInfo keeps
    // its sections sorted by name.
    static constexpr std::array<std::pair<const char*, const char*>, 7> kSections = { {
        { "CSPRODUCT", "CSPRODUCT" },
        { "CPU", "CPU" },
        { "OS", "OS" },
        { "QFE", "QFE" },
        { "SOUNDDEV", "SOUNDDEV" },
        { "VIDEO", "path Win32_VideoController" },
        { "CAMERA", "path Win32_PnPEntity where (PNPClass = 'camera')" },
    } };
    for (const auto& [name, query] : kSections)
        queryWmic(info, name, query, files);
}

} // namespace vosk::tools
