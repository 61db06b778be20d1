/*
 * Turns manifest entries into resource files by looking up each entry's kind in a table of compile
 * functions and running the one found. A manifest is read and checked as a whole before its first
 * entry is compiled, while a single entry can also be compiled directly. Each compilation writes
 * to a temporary file beside its target, which is renamed only on success. Errors travel back as
 * texts, where an empty one means success, and the file system calls use error codes so that they
 * report failures the same way.
 */
#include "content/ContentCompiler.h"

#include "content/CompilerKinds.h"
#include "content/PayloadWriter.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

namespace content {

namespace fs = std::filesystem;

namespace kinds {

// An empty file is no error here: it gives an empty vector, and the caller decides whether that
// will do. Earlier contents of the vector are replaced.
std::string readBytes(const fs::path& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read " + path.string();
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
        return "cannot read " + path.string();
    return {};
}

std::string writeBytes(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so the test has to come after it to catch a full
    // disk. It also covers a failed open, because the stream stays failed through the write.
    out.close();
    if (!out)
        return "cannot write " + path.string();
    return {};
}

std::optional<nlohmann::json> readJson(const fs::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    // The last argument turns exceptions off; malformed text then yields a discarded value, which
    // is tested next.
    nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (document.is_discarded()) {
        error = path.string() + ": not valid JSON";
        return std::nullopt;
    }
    return document;
}

std::optional<std::uint32_t> readId(const nlohmann::json& value)
{
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFu)
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    // A negative number keeps its two's complement bits, so -1 becomes 0xFFFFFFFF.
    if (value.is_number_integer() && value.get<std::int64_t>() >= INT32_MIN && value.get<std::int64_t>() < 0)
        return static_cast<std::uint32_t>(value.get<std::int64_t>());
    if (!value.is_string())
        return std::nullopt;
    const std::string text = value.get<std::string>();
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t start = hex ? 2 : 0;
    // The limit on digits, 8 in hex and 10 in decimal, keeps the sum below far from overflowing 64
    // bits. Ten decimal digits can still exceed 32 bits, hence the check after the loop. A bare
    // "0x" does not count as hex and fails at its 'x'.
    if (text.size() == start || text.size() - start > (hex ? 8u : 10u))
        return std::nullopt;
    std::uint64_t number = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // "0x1F" goes from 1 to 1 * 16 + 15 = 31.
        number = number * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    if (number > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

std::string compileCopy(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a copy takes one source";
    std::error_code failed;
    fs::copy_file(job.sources[0], job.output, fs::copy_options::overwrite_existing, failed);
    if (failed)
        return "cannot copy " + job.sources[0].string() + ": " + failed.message();
    return {};
}

std::string compilePayload(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a payload takes one source";
    std::vector<std::uint8_t> plaintext;
    if (std::string error = readBytes(job.sources[0], plaintext); !error.empty())
        return error;
    // The stem of the final name goes in as the key, so renaming the finished file would part it
    // from its key.
    const auto encoded = encodePayload(job.outputStem, plaintext);
    if (!encoded)
        return "cannot encode " + job.sources[0].string();
    return writeBytes(job.output, *encoded);
}

} // namespace kinds

namespace {

// Built on first use and shared by the manifest check, the compilation and the list of names. A
// new kind needs a row here and a function declared in CompilerKinds.h. The map is sorted, so
// compilerKinds returns the names in alphabetical order.
const std::map<std::string, kinds::CompileFunction>& kindTable()
{
    static const std::map<std::string, kinds::CompileFunction> table = {
        { "copy", kinds::compileCopy },
        { "table", kinds::compileTable },
        { "payload", kinds::compilePayload },
        { "sound-effects", kinds::compileSoundEffects },
        { "voices", kinds::compileVoices },
        { "music", kinds::compileMusic },
        { "movie", kinds::compileMovie },
        { "tile-model", kinds::compileTileModel },
        { "tile-atlas", kinds::compileTileAtlas },
        { "tile-body", kinds::compileTileBody },
        { "box-model", kinds::compileBoxModel },
        { "flat-texture", kinds::compileFlatTexture },
        { "piece-mask", kinds::compilePieceMask },
        { "frame", kinds::compileFrame },
        { "cluster", kinds::compileCluster },
        { "level", kinds::compileLevel },
    };
    return table;
}

// An output path must stay below resource/: relative, no "..", no empty parts.
bool isSafeOutput(const std::string& output)
{
    const fs::path path(output);
    if (output.empty() || path.is_absolute())
        return false;
    // Checked part by part, so "a/../b" is refused even though it would end up below the folder. A
    // trailing slash yields an empty last part and is refused too, as it names no file.
    for (const fs::path& part : path) {
        if (part == ".." || part == "." || part.empty())
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> compilerKinds()
{
    std::vector<std::string> names;
    for (const auto& [name, function] : kindTable())
        names.push_back(name);
    return names;
}

// Returns either every entry or none: the first faulty one ends the reading with a text in error.
// An empty list is valid and gives no entries.
std::optional<std::vector<ResourceEntry>> readManifest(const fs::path& manifest, std::string& error)
{
    const auto document = kinds::readJson(manifest, error);
    if (!document)
        return std::nullopt;
    const auto resources = document->find("resources");
    if (resources == document->end() || !resources->is_array()) {
        error = manifest.string() + ": no \"resources\" list";
        return std::nullopt;
    }
    std::vector<ResourceEntry> entries;
    std::map<std::string, bool> seen;
    for (const nlohmann::json& item : *resources) {
        ResourceEntry entry;
        // The order of these tests matters: the item must be known to be an object holding the key
        // before it is indexed, because indexing a constant JSON object with a missing key is
        // undefined.
        if (!item.is_object() || !item.contains("output") || !item["output"].is_string()
            || !item.contains("kind") || !item["kind"].is_string() || !item.contains("sources")
            || !item["sources"].is_array()) {
            error
                = manifest.string() + ": an entry needs \"output\", \"kind\" and \"sources\": " + item.dump();
            return std::nullopt;
        }
        entry.output = item["output"].get<std::string>();
        entry.kind = item["kind"].get<std::string>();
        for (const nlohmann::json& source : item["sources"]) {
            if (!source.is_string()) {
                error = manifest.string() + ": a source is not a text in " + entry.output;
                return std::nullopt;
            }
            entry.sources.push_back(source.get<std::string>());
        }
        if (!isSafeOutput(entry.output)) {
            error = manifest.string() + ": output outside resource/: " + entry.output;
            return std::nullopt;
        }
        if (!kindTable().contains(entry.kind)) {
            error = manifest.string() + ": unknown kind \"" + entry.kind + "\" for " + entry.output;
            return std::nullopt;
        }
        // Looking up a new name inserts false, so only a repeated one finds true. Without this
        // check, the later of two entries would silently replace the earlier one's file.
        if (seen[entry.output]) {
            error = manifest.string() + ": output listed twice: " + entry.output;
            return std::nullopt;
        }
        seen[entry.output] = true;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Writes to outputFile; the entry's own output text serves only to label errors. An existing
// output stays in place until the new one is complete, so a failed compilation does not destroy
// it.
std::string compileEntry(const ResourceEntry& entry, const fs::path& contentDir, const fs::path& outputFile)
{
    // Looked up again although readManifest has checked it, because an entry may also come
    // straight from the command line.
    const auto kind = kindTable().find(entry.kind);
    if (kind == kindTable().end())
        return "unknown kind \"" + entry.kind + "\"";
    kinds::CompileJob job;
    for (const std::string& source : entry.sources) {
        const fs::path path(source);
        job.sources.push_back(path.is_absolute() ? path : contentDir / path);
    }
    std::error_code failed;
    fs::create_directories(outputFile.parent_path(), failed);
    if (failed)
        return "cannot make " + outputFile.parent_path().string() + ": " + failed.message();
    // The suffix is added to the full name, so the temporary file lies in the same folder as its
    // target and the rename need not cross file systems.
    job.output = outputFile;
    job.output += ".part";
    // Taken from the final name, not the temporary one: for "title.bin" the stem is "title",
    // whereas "title.bin.part" would give "title.bin" and so another payload key.
    job.outputStem = outputFile.stem().string();
    // Clears what an interrupted run may have left, so that stale bytes cannot be renamed into
    // place. The result is ignored, since usually there is nothing to remove.
    fs::remove(job.output, failed);
    std::string error = kind->second(job);
    if (error.empty()) {
        fs::rename(job.output, outputFile, failed);
        if (failed)
            error = "cannot rename into " + outputFile.string() + ": " + failed.message();
    }
    if (!error.empty()) {
        // The outcome of this removal is not reported, so that the error that led here is the one
        // returned.
        fs::remove(job.output, failed);
        return entry.output + ": " + error;
    }
    return {};
}

// Compiles in manifest order and stops at the first failure. Files finished before it stay in the
// resource folder, while a fault in the manifest itself is found before anything is written.
std::string compileManifest(const fs::path& manifest, const fs::path& resourceDir)
{
    std::string error;
    const auto entries = readManifest(manifest, error);
    if (!entries)
        return error;
    for (const ResourceEntry& entry : *entries) {
        if (std::string failed = compileEntry(entry, manifest.parent_path(), resourceDir / entry.output);
            !failed.empty())
            return failed;
    }
    return {};
}

} // namespace content
