// qv-bin-encode [--table FILE] [--salt FILE] INPUT OUTPUT.bin
// Enciphers INPUT into a checked ".bin" payload. The key is the output file's
// name stem, so the file must keep the name it is written under.
//
// The payload settings default to the engine's own; a game configured with
// other ones is given payloads made with the same:
//   --table FILE  the cipher's initial table: 1042 little-endian 32-bit words
//                 (18 P-array words, then the four S-boxes), exactly 4168 bytes
//   --salt FILE   the digest salt: the file's bytes, less one final newline
// Neither is ever printed.

#include "content/PayloadWriter.h"
#include "engine/crypto/PayloadSettings.h"
#include "engine/file/ByteOrder.h"
#include "engine/file/File.h"
#include "engine/file/FileFunctions.h"
#include "engine/file/Path.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: qv-bin-encode [--table FILE] [--salt FILE] INPUT OUTPUT.bin\n");
    return 2;
}

bool readTable(const char* path, zek::crypto::BlockCipher::InitialTable& table)
{
    std::vector<std::uint8_t> bytes;
    if (!zek::file::readAll(path, bytes) || bytes.size() != table.size() * 4) {
        std::fprintf(stderr, "qv-bin-encode: %s is not a cipher table (%zu bytes of 32-bit words expected)\n",
            path, table.size() * 4);
        return false;
    }
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = zek::file::loadLittleEndian32(bytes.data() + 4 * i);
    return true;
}

bool readSalt(const char* path, std::string& salt)
{
    std::vector<std::uint8_t> bytes;
    if (!zek::file::readAll(path, bytes)) {
        std::fprintf(
            stderr, "qv-bin-encode: cannot read the salt file %s (missing, empty or unreadable)\n", path);
        return false;
    }
    if (bytes.back() == '\n')
        bytes.pop_back();
    if (bytes.empty()) {
        std::fprintf(stderr, "qv-bin-encode: the salt file %s holds no salt\n", path);
        return false;
    }
    salt.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    zek::crypto::PayloadSettings settings = zek::crypto::PayloadSettings::defaults();
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const bool table = std::strcmp(argv[i], "--table") == 0;
        const bool salt = std::strcmp(argv[i], "--salt") == 0;
        if (table || salt) {
            if (i + 1 >= argc)
                return usage();
            const char* path = argv[++i];
            if (table ? !readTable(path, settings.table) : !readSalt(path, settings.salt))
                return 1;
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            return usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2)
        return usage();
    const char* input = files[0];
    const char* output = files[1];
    std::vector<std::uint8_t> plaintext;
    if (!zek::file::readAll(input, plaintext)) {
        std::fprintf(stderr, "qv-bin-encode: cannot read %s (missing, empty or unreadable)\n", input);
        return 1;
    }
    const auto encoded = content::encodePayload(zek::file::fileStem(output), plaintext, settings);
    if (!encoded) {
        std::fprintf(stderr, "qv-bin-encode: cannot encode %s\n", input);
        return 1;
    }
    {
        zek::file::File out(output, "wb");
        const auto size = static_cast<std::uint32_t>(encoded->size());
        if (!out.isOpen() || out.write(encoded->data(), size) != size) {
            std::fprintf(stderr, "qv-bin-encode: cannot write %s\n", output);
            return 1;
        }
    }
    // A write can still fail when the file is closed; read it back to be sure.
    std::vector<std::uint8_t> written;
    if (!zek::file::readAll(output, written) || written != *encoded) {
        std::fprintf(stderr, "qv-bin-encode: %s was not written completely\n", output);
        return 1;
    }
    return 0;
}
