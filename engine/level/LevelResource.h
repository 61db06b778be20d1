#pragma once
// A level file as a resource: on the update thread its bytes become the node
// tree of each level that asked for it (nothing happens for a level that is
// gone). Levels of one load that refer to the same file share its resource.

#include "engine/resource/Resource.h"

#include <memory>
#include <vector>

namespace zek::level {

class Level;

class LevelResource : public resource::Resource {
public:
    LevelResource(std::string path, const std::shared_ptr<Level>& level);
    ~LevelResource() override;

    void onLoaded(resource::ResourceManager& manager) override;

    // Update thread: builds the level's tree at once when the bytes have
    // arrived, else when they do.
    void addLevel(const std::shared_ptr<Level>& level);

    // The level that asked first.
    std::shared_ptr<Level> getLevel() const { return m_level.lock(); }

private:
    void build(const std::shared_ptr<Level>& level) const;

    std::weak_ptr<Level> m_level;
    std::vector<std::weak_ptr<Level>> m_laterLevels;
    bool m_delivered = false;
};

} // namespace zek::level
