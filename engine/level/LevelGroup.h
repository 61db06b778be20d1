#pragma once
// A level node that gives its children an extent: a positive extent on an axis
// replaces the one it was given, any other value is added to it.

#include "engine/level/LevelNode.h"

namespace zek::level {

class LevelGroup : public LevelNode {
public:
    static constexpr std::uint32_t extentChunk = 0x6f9f54ae;

    LevelGroup(const std::shared_ptr<Level>& owner, std::uint32_t typeId, std::uint32_t nodeId);

    void computeLayout(LayoutParam& param) override;
    bool loadChunk(std::uint32_t id, file::Stream& stream, int context) override;

    const glm::vec3& extent() const { return m_extent; }
    void setExtent(const glm::vec3& extent) { m_extent = extent; }

private:
    glm::vec3 m_extent { 0.0f };
};

} // namespace zek::level
