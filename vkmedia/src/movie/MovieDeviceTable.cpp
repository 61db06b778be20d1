/*
 * Turns a device's model and two further strings into option bits by searching a fixed table from
 * the top and packing the b values of the first matching row.
 */
#include "movie/MovieDeviceTable.h"

#include <cstring>

namespace vk::movie {

namespace {

struct DeviceRow {
    const char* chip; // not consulted
    const char* model;
    const char* further1;
    const char* further2;
    int unused;
    // Each is used as a yes or no; b[3] is not read.
    unsigned char b[8];
    int sizes[4]; // not consulted
};

// The rows this library knows; devices not listed answer 1.
constexpr DeviceRow kRows[] = {
    { "Atom", "default", "", "", 0, { 0, 1, 1, 1, 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    { "Atom", "TC97RA1", "", "", 0, { 0, 1, 0, 0, 0, 0, 0, 0 }, { 1536, 1976, 2048, 1464 } },
    { "Atom", "K00R", "", "", 0, { 0, 1, 1, 1, 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    { "Atom", "AST21", "", "", 0, { 0, 1, 1, 1, 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    { "Atom", "ASUS_Z00AD", "", "", 0, { 0, 1, 1, 1, 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    { "Tegra K1", "Nexus 9", "", "", 0, { 0, 1, 1, 1, 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    { "Snapdragon 800", "SM-N9005", "", "hlte", 65536, { 0, 1, 1, 1, 1, 0, 0, 1 }, { 0, 0, 0, 0 } },
};

// A null wanted string counts as empty, so a call with three null arguments takes the first row.
bool matches(const char* wanted, const char* row)
{
    return !wanted || !*wanted || !*row || std::strcmp(wanted, row) == 0;
}

} // namespace

int deviceFlags(const char* model, const char* key2, const char* key3)
{
    // Model SM-N9005 with key2 "hlte" gives 0x1 + 0x8 + 0x20 + 0x400 = 0x429.
    for (const DeviceRow& row : kRows) {
        if (!matches(model, row.model) || !matches(key2, row.further2) || !matches(key3, row.further1))
            continue;
        int flags = 0x1;
        flags |= row.b[0] ? 0x2 : 0;
        // Inverted: a 0 sets the bit. The rows above all hold 1 here.
        flags |= row.b[1] ? 0 : 0x4;
        flags |= row.b[4] ? 0x8 : 0;
        flags |= row.b[5] ? 0x10 : 0;
        flags |= row.b[7] ? 0x20 : 0;
        flags |= row.b[6] ? 0x40 : 0;
        flags |= row.b[2] ? 0x400 : 0;
        return flags;
    }
    return 1;
}

} // namespace vk::movie
