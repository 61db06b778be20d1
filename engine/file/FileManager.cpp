/*
 * Reads resources by name, first from registered memory blocks and then from disk below the root
 * directory. Both routes end in the onFileRead hook, which may change the bytes before the caller
 * sees them.
 */
#include "engine/file/FileManager.h"

#include "engine/file/FileFunctions.h"
#include "engine/file/Path.h"

namespace zek::file {

FileManager::FileManager(const std::shared_ptr<framework::Context>& context)
    : m_context(context)
{
}

FileManager::~FileManager() = default;

std::string FileManager::fullPath(std::string_view name)
{
    return joinPath(m_rootDirectory, normalizeSeparators(name));
}

bool FileManager::exists(std::string_view name)
{
    // Memory files are not consulted, so a name that readFile can serve may still answer false
    // here.
    return file::exists(fullPath(name));
}

void FileManager::onFileRead(const std::string&, std::vector<std::uint8_t>&)
{
}

bool FileManager::readFile(std::string_view name, std::vector<std::uint8_t>& bytes)
{
    // An entry registered with null data falls through to the disk, while one with data and size 0
    // succeeds, unlike an empty file on disk.
    if (auto found = m_memoryFiles.find(name);
        found != m_memoryFiles.end() && found->second.data != nullptr) {
        bytes.assign(found->second.data, found->second.data + found->second.size);
        onFileRead(fullPath(name), bytes);
        return true;
    }
    const std::string path = fullPath(name);
    if (!readAll(path, bytes))
        return false;
    onFileRead(path, bytes);
    return true;
}

void FileManager::addMemoryFile(std::string_view name, const std::uint8_t* data, std::uint32_t size)
{
    m_memoryFiles.try_emplace(std::string(name), MemoryFile { data, size });
}

} // namespace zek::file
