#include "engine/level/LevelResource.h"

#include "engine/level/Level.h"

namespace zek::level {

LevelResource::LevelResource(std::string path, const std::shared_ptr<Level>& level)
    : Resource(std::move(path))
    , m_level(level)
{
}

LevelResource::~LevelResource() = default;

void LevelResource::build(const std::shared_ptr<Level>& level) const
{
    binary::BinaryReader reader = makeReader();
    level->load(reader, 0); // what was built before a bad entry stays
}

void LevelResource::addLevel(const std::shared_ptr<Level>& level)
{
    if (!level) {
        return;
    }
    if (m_delivered) {
        build(level);
    } else {
        m_laterLevels.push_back(level);
    }
}

void LevelResource::onLoaded(resource::ResourceManager&)
{
    m_delivered = true;
    if (const std::shared_ptr<Level> level = m_level.lock()) {
        build(level);
    }
    // Building may add levels (a file that refers to itself); those are built
    // at once, so only the ones that waited are left here.
    const std::vector<std::weak_ptr<Level>> waiting = std::move(m_laterLevels);
    m_laterLevels.clear();
    for (const auto& weak : waiting) {
        if (const std::shared_ptr<Level> level = weak.lock()) {
            build(level);
        }
    }
}

} // namespace zek::level
