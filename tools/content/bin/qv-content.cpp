// The content compiler.
//   qv-content build KIND CONTENT_DIR OUTPUT SOURCE...   compile one resource file
//   qv-content all MANIFEST RESOURCE_DIR                 compile every entry of a manifest
// The build runs the first form once per manifest entry; tests run the second
// into a temporary folder. Relative sources are below CONTENT_DIR (the
// manifest's folder for "all").

#include "content/ContentCompiler.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "build" && argc >= 6) {
        content::ResourceEntry entry;
        entry.kind = argv[2];
        entry.output = argv[4];
        for (int i = 5; i < argc; ++i)
            entry.sources.emplace_back(argv[i]);
        const std::string error = content::compileEntry(entry, argv[3], argv[4]);
        if (!error.empty()) {
            std::fprintf(stderr, "qv-content: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (mode == "all" && argc == 4) {
        const std::string error = content::compileManifest(argv[2], argv[3]);
        if (!error.empty()) {
            std::fprintf(stderr, "qv-content: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr,
        "usage: qv-content build KIND CONTENT_DIR OUTPUT SOURCE...\n"
        "       qv-content all MANIFEST RESOURCE_DIR\n");
    return 2;
}
