#include "engine/level/LevelResource.h"

#include "engine/level/Level.h"

namespace zek::level {

LevelResource::LevelResource(std::string path, const std::shared_ptr<Level>& level)
    : Resource(std::move(path))
    , m_level(level)
{
}

LevelResource::~LevelResource() = default;

void LevelResource::onLoaded(resource::ResourceManager&)
{
    if (const std::shared_ptr<Level> level = m_level.lock()) {
        binary::BinaryReader reader = makeReader();
        level->load(reader, 0); // what was built before a bad entry stays
    }
}

} // namespace zek::level
