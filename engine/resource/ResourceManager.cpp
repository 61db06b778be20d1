#include "engine/resource/ResourceManager.h"

namespace zek::resource {

ResourceManager::ResourceManager(file::FileManager* fileManager)
    : m_fileManager(fileManager)
{
}

ResourceManager::~ResourceManager() = default;

void ResourceManager::onUpdate(std::shared_ptr<framework::Context>)
{
}

} // namespace zek::resource
