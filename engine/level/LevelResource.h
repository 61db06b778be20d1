#pragma once
// A level file as a resource: on the update thread its bytes become the node
// tree of the level that asked for it (nothing happens when that level is gone).

#include "engine/resource/Resource.h"

#include <memory>

namespace zek::level {

class Level;

class LevelResource : public resource::Resource {
public:
    LevelResource(std::string path, const std::shared_ptr<Level>& level);
    ~LevelResource() override;

    void onLoaded(resource::ResourceManager& manager) override;

    std::shared_ptr<Level> getLevel() const { return m_level.lock(); }

private:
    std::weak_ptr<Level> m_level;
};

} // namespace zek::level
