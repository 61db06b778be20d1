#pragma once

// The content compiler: turns the readable sources of content/ into the
// resource files the program reads. The manifest (content/manifest.json)
// lists one entry per output file: its path below resource/, the kind of
// compilation and its sources (paths below content/, or absolute paths of
// files that Debian packages install). The build runs one compilation per
// entry, so that editing one source rebuilds only what depends on it.
//
// Every output is written to a temporary name beside it and renamed into
// place, so a failed compilation never leaves a half-written file that looks
// current to the build.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace content {

struct ResourceEntry {
    std::string output; // path below resource/
    std::string kind; // see compilerKinds()
    std::vector<std::string> sources;
};

// The entries of a manifest; empty with `error` set when it cannot be read,
// an entry lacks a field, names an unknown kind, or an output leaves resource/.
std::optional<std::vector<ResourceEntry>> readManifest(
    const std::filesystem::path& manifest, std::string& error);

// The kinds the compiler knows.
std::vector<std::string> compilerKinds();

// Compiles one entry into `outputFile`; answers an empty text on success,
// else what went wrong.
std::string compileEntry(const ResourceEntry& entry, const std::filesystem::path& contentDir,
    const std::filesystem::path& outputFile);

// Compiles every entry of the manifest into resourceDir (made when missing);
// an empty text on success, else the first failure.
std::string compileManifest(const std::filesystem::path& manifest, const std::filesystem::path& resourceDir);

} // namespace content
