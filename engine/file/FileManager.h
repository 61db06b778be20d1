#pragma once

// Turns resource names into paths below the game's root directory and reads
// them, serving a few names from memory first. The game derives its own file
// manager from this one and keeps the four virtual operations.
//
// Threads: readFile runs on the resource loader thread and, for fonts loaded
// at once, on the caller's thread. The memory-file map is filled during
// start-up only, before the first read, and is read-only afterwards; it takes
// no lock.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zek::framework {
class Context;
}

namespace zek::file {

class FileManager {
public:
    explicit FileManager(const std::shared_ptr<framework::Context>& context);
    virtual ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // joinPath(root directory, normalizeSeparators(name)).
    virtual std::string fullPath(std::string_view name);
    // Whether fullPath(name) exists on disk.
    virtual bool exists(std::string_view name);
    // Called with every file read through readFile; the bytes may be changed.
    virtual void onFileRead(const std::string& fullPath, std::vector<std::uint8_t>& bytes);

    // Reads a memory file of that exact name, else the file at fullPath(name).
    // False when neither exists (or the file is empty); `bytes` is then left
    // as it was.
    bool readFile(std::string_view name, std::vector<std::uint8_t>& bytes);

    // Serves `name` (compared byte for byte, before separator normalisation)
    // from memory the manager does not own; the data must outlive it. The
    // first registration of a name wins.
    void addMemoryFile(std::string_view name, const std::uint8_t* data, std::uint32_t size);

    // The root ends with "/" when one is wanted between it and the names.
    void setRootDirectory(std::string_view root) { m_rootDirectory = root; }
    const std::string& rootDirectory() const { return m_rootDirectory; }

    std::shared_ptr<framework::Context> getContext() const { return m_context.lock(); }

private:
    struct MemoryFile {
        const std::uint8_t* data = nullptr; // not owned
        std::uint32_t size = 0;
    };

    std::weak_ptr<framework::Context> m_context; // the context that owns this manager
    std::string m_rootDirectory; // empty until the game sets it
    std::map<std::string, MemoryFile, std::less<>> m_memoryFiles;
};

} // namespace zek::file
