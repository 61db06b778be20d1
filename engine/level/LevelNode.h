#pragma once
// A placed node of a level tree: a transform, an anchor (a fraction of the
// parent's extent added to the node's offset), a visible flag and a 32-bit id.
// Nodes load their children from their archive, lay themselves out relative to
// their parent, open and close on a LevelEvent, and answer lookups by id
// (depth-first, the node itself first). Update thread only.

#include "engine/binary/BinaryLoader.h"
#include "engine/framework/ComponentNode.h"
#include "engine/level/LayoutParam.h"
#include "engine/math/ScaleLocator.h"

#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>

namespace zek::cluster {
class ClusterObject;
}

namespace zek::level {

class Level;
class LevelCluster;
class LevelGroup;

class LevelNode : public framework::ComponentNode, public binary::BinaryLoader<int> {
public:
    static constexpr std::uint32_t referenceTag = 0x24472516;
    static constexpr std::uint32_t levelType = 0x3d95b502;
    static constexpr std::uint32_t groupType = 0x236e2bd3;
    static constexpr std::uint32_t nodeType = 0x2f93aa87;
    static constexpr std::uint32_t clusterType = 0x0abaea4e;
    static constexpr std::uint32_t clusterReference = 0x5ef7cbeb;

    static constexpr std::uint32_t visibleChunk = 0x2a51a9c5;
    static constexpr std::uint32_t locatorChunk = 0x2eac37f2;
    static constexpr std::uint32_t anchorChunk = 0x6b4314a1;

    static constexpr std::uint32_t visibleFlag = 1u << 0;
    static constexpr std::uint32_t openFlag = 1u << 1;

    using NodeFunction = std::function<void(const std::shared_ptr<LevelNode>&)>;
    using ObjectFunction = std::function<void(const std::shared_ptr<cluster::ClusterObject>&)>;

    LevelNode(const std::shared_ptr<Level>& owner, std::uint32_t typeId, std::uint32_t nodeId);
    ~LevelNode() override;

    virtual void applyLayout(LayoutParam param);
    virtual void computeLayout(LayoutParam& param);
    virtual void onOpen();
    virtual void onClose();

    void onEvent(std::shared_ptr<event::Event> event) override;
    bool loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, int context) override;
    bool loadChunk(std::uint32_t id, file::Stream& stream, int context) override;

    // computeLayout, then each child's layout with its own copy of the result.
    void layout(LayoutParam param);
    void open();
    void close();
    // The owner while it lives, otherwise this node (a level answers itself).
    std::shared_ptr<LevelNode> getLevel();
    // The owning level (or this node when it is a level); empty otherwise.
    std::shared_ptr<Level> getOwningLevel();

    void forEachNode(const NodeFunction& function);
    void forEachClusterObject(const ObjectFunction& function);

    // Depth-first, this node first; 0 matches any type or id.
    std::shared_ptr<LevelNode> findNode(std::uint32_t typeId, std::uint32_t nodeId);
    // The object held by the cluster node with that id; empty when none or closed.
    std::shared_ptr<cluster::ClusterObject> findObject(std::uint32_t nodeId);
    std::shared_ptr<LevelCluster> findLevelCluster(std::uint32_t nodeId);
    std::shared_ptr<LevelGroup> findGroup(std::uint32_t nodeId);
    std::shared_ptr<LevelCluster> findLevelClusterOf(const std::shared_ptr<cluster::ClusterObject>& object);

    std::uint32_t typeId() const { return m_typeId; }
    std::uint32_t nodeId() const { return m_nodeId; }
    std::uint32_t nodeFlags() const { return m_nodeFlags; }
    bool isOpen() const { return (m_nodeFlags & openFlag) != 0; }
    math::ScaleLocator& locator() { return m_locator; }
    const glm::vec3& anchor() const { return m_anchor; }
    void setAnchor(const glm::vec3& anchor) { m_anchor = anchor; }
    const glm::mat4& worldMatrix() const { return m_worldMatrix; }

protected:
    // The layout matrix of this node under the parameter.
    glm::mat4 placedMatrix(const LayoutParam& param) const;
    void setWorldMatrix(const glm::mat4& matrix) { m_worldMatrix = matrix; }
    void setNodeFlag(std::uint32_t flag, bool on) { m_nodeFlags = on ? (m_nodeFlags | flag) : (m_nodeFlags & ~flag); }
    // Reads a little-endian word; false when fewer than 4 bytes are left.
    static bool readWord(file::Stream& stream, std::uint32_t& value);
    static bool readVector(file::Stream& stream, glm::vec3& value);
    // This node or the first descendant, depth-first, that matches.
    std::shared_ptr<LevelNode> findMatching(const std::function<bool(LevelNode&)>& matches);
    // Children that are level nodes, in order.
    void forEachChildNode(const std::function<void(const std::shared_ptr<LevelNode>&)>& function) const;

private:
    std::weak_ptr<Level> m_owner;
    std::uint32_t m_typeId;
    std::uint32_t m_nodeId;
    math::ScaleLocator m_locator;
    glm::vec3 m_anchor { 0.0f };
    glm::mat4 m_worldMatrix { 1.0f };
    std::uint32_t m_nodeFlags = visibleFlag;
};

} // namespace zek::level
