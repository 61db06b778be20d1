/*
 * Ties a cluster object to the open state of its node: loadChunk only stores ids, and onOpen turns
 * them into an object. While the node is open, applyLayout moves the object along; layout goes
 * through computeLayout instead and leaves the object's matrix alone, so the tree should be laid
 * out before it is opened.
 */
#include "engine/level/LevelCluster.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/level/Level.h"

namespace zek::level {

LevelCluster::LevelCluster(const std::shared_ptr<Level>& owner, std::uint32_t typeId, std::uint32_t nodeId)
    : LevelNode(owner, typeId, nodeId)
{
}

LevelCluster::~LevelCluster() = default;

void LevelCluster::applyLayout(LayoutParam param)
{
    LevelNode::applyLayout(param);
    if (m_object) {
        m_object->locator().setMatrix(worldMatrix());
    }
}

void LevelCluster::onOpen()
{
    LevelNode::onOpen();
    // A model id of 0 means no model; the node still counts as open, since the base call came
    // first.
    if (m_modelId == 0) {
        return;
    }
    const std::shared_ptr<Level> level = getOwningLevel();
    m_object = level ? level->createObject(m_modelId) : nullptr;
    if (!m_object) {
        return;
    }
    m_object->setVisible((nodeFlags() & visibleFlag) != 0);
    m_object->locator().setMatrix(worldMatrix());
    if (m_openAnimation != 0) {
        m_object->playAnimation(m_openAnimation);
    }
}

void LevelCluster::onClose()
{
    LevelNode::onClose();
    if (!m_object) {
        return;
    }
    // Without its close clip the object leaves at once.
    if (m_closeAnimation == 0) {
        m_object->detach();
    } else {
        m_object->playAnimation(m_closeAnimation);
    }
    // From here findObject gives nothing for this node, even while the close clip plays.
    m_object.reset();
}

bool LevelCluster::loadChunk(std::uint32_t id, file::Stream& stream, int context)
{
    switch (id) {
    case modelChunk:
        return readWord(stream, m_modelId);
    case openAnimationChunk:
        return readWord(stream, m_openAnimation);
    case closeAnimationChunk:
        return readWord(stream, m_closeAnimation);
    default:
        return LevelNode::loadChunk(id, stream, context);
    }
}

} // namespace zek::level
