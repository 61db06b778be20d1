#pragma once

// The machine-fact tables of the report, made on Linux from the files that
// hold the same facts: /sys/class/dmi/id (the product), /proc/cpuinfo and
// cpufreq (processors), /etc/os-release, /proc/meminfo and the kernel's
// names (the system), /var/log/dpkg.log (installed updates),
// /proc/asound/cards (sound devices), /sys/class/drm (video controllers)
// and /sys/class/video4linux (cameras). Each query gives the fixed-width
// table that the report's parser reads (WmicTable.h), with the columns a
// support reader looks for. A missing file gives empty values, or no
// records where the file lists the records.
//
// The file root is injectable: tests point it at a fixture tree.

#include "tools/common/WmicTable.h"

#include <string>
#include <string_view>

namespace vosk::tools {

struct FactFiles {
    std::string root = "/"; // the folder that holds etc/, proc/, sys/ and var/
    std::string machine; // the hardware name, as uname reports it
    std::string hostName; // the machine's name

    // The real machine: "/", uname's machine and node names.
    static FactFiles system();
};

// The table for one query of the section list (for instance "CPU" or
// "path Win32_VideoController"); empty text for a query it does not know,
// as a failed run gives.
std::string wmicTable(std::string_view query, const FactFiles& files);

// Adds the section `name` with the records of `query`'s table (an empty list
// when the table has none).
void queryWmic(WmicInfo& info, const std::string& name, std::string_view query, const FactFiles& files);

// The seven sections of the report, in their query order: CSPRODUCT, CPU,
// OS, QFE, SOUNDDEV, VIDEO, CAMERA.
void gatherWmicSections(WmicInfo& info, const FactFiles& files);

} // namespace vosk::tools
