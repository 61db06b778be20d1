#pragma once

// The compilations the content compiler runs, one function per kind, each
// writing one output file from its sources. Shared by ContentCompiler.cpp and
// the files that implement the kinds; not part of the toolkit's interface.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace content::kinds {

struct CompileJob {
    std::vector<std::filesystem::path> sources; // made absolute
    std::filesystem::path output; // the temporary file to write
    std::string outputStem; // the stem of the final name (".bin" keys use it)
};

// Empty on success, else what went wrong.
using CompileFunction = std::string (*)(const CompileJob&);

std::string compileCopy(const CompileJob& job);
std::string compileTable(const CompileJob& job);
std::string compilePayload(const CompileJob& job);
std::string compileSoundEffects(const CompileJob& job);
std::string compileVoices(const CompileJob& job);
std::string compileMusic(const CompileJob& job);
std::string compileMovie(const CompileJob& job);
std::string compileTileModel(const CompileJob& job);
std::string compileTileAtlas(const CompileJob& job);
std::string compileTileBody(const CompileJob& job);
std::string compileBoxModel(const CompileJob& job);
std::string compileFlatTexture(const CompileJob& job);
std::string compilePieceMask(const CompileJob& job);
std::string compileFrame(const CompileJob& job);
std::string compileCluster(const CompileJob& job);
std::string compileLevel(const CompileJob& job);

// Helpers the kinds share.
std::string readBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
std::string writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// A JSON document without exceptions; discarded (with `error` set) when malformed.
std::optional<nlohmann::json> readJson(const std::filesystem::path& path, std::string& error);
// A 32-bit id written as a number (decimal) or a text ("0x..." or decimal).
std::optional<std::uint32_t> readId(const nlohmann::json& value);

} // namespace content::kinds
