// qv-bin-encode INPUT OUTPUT.bin
// Enciphers INPUT into a checked ".bin" payload. The key is the output file's
// name stem, so the file must keep the name it is written under.

#include "content/PayloadWriter.h"
#include "engine/file/File.h"
#include "engine/file/FileFunctions.h"
#include "engine/file/Path.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv-bin-encode INPUT OUTPUT.bin\n");
        return 2;
    }
    std::vector<std::uint8_t> plaintext;
    if (!zek::file::readAll(argv[1], plaintext)) {
        std::fprintf(stderr, "qv-bin-encode: cannot read %s (missing, empty or unreadable)\n", argv[1]);
        return 1;
    }
    const auto encoded = content::encodePayload(zek::file::fileStem(argv[2]), plaintext);
    if (!encoded) {
        std::fprintf(stderr, "qv-bin-encode: cannot encode %s\n", argv[1]);
        return 1;
    }
    {
        zek::file::File out(argv[2], "wb");
        const auto size = static_cast<std::uint32_t>(encoded->size());
        if (!out.isOpen() || out.write(encoded->data(), size) != size) {
            std::fprintf(stderr, "qv-bin-encode: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    // A write can still fail when the file is closed; read it back to be sure.
    std::vector<std::uint8_t> written;
    if (!zek::file::readAll(argv[2], written) || written != *encoded) {
        std::fprintf(stderr, "qv-bin-encode: %s was not written completely\n", argv[2]);
        return 1;
    }
    return 0;
}
