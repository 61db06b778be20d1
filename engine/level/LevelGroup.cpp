/*
 * Adjusts the extent handed down during layout.
 */
#include "engine/level/LevelGroup.h"

namespace zek::level {

LevelGroup::LevelGroup(const std::shared_ptr<Level>& owner, std::uint32_t typeId, std::uint32_t nodeId)
    : LevelNode(owner, typeId, nodeId)
{
}

void LevelGroup::computeLayout(LayoutParam& param)
{
    // Runs first because the group's own anchor is measured against the extent it received, not
    // the one it passes on.
    LevelNode::computeLayout(param);
    for (int axis = 0; axis < 3; ++axis) {
        // From a given 800, 300 yields 300, 0 keeps 800 and -50 yields 750.
        if (m_extent[axis] > 0.0f) {
            param.extent[axis] = m_extent[axis];
        } else {
            param.extent[axis] += m_extent[axis];
        }
    }
}

bool LevelGroup::loadChunk(std::uint32_t id, file::Stream& stream, int context)
{
    if (id == extentChunk) {
        return readVector(stream, m_extent);
    }
    return LevelNode::loadChunk(id, stream, context);
}

} // namespace zek::level
