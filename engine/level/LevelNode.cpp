/*
 * Builds, places, opens and searches a tree of level nodes. loadEntry adds children made by the
 * owning level and loads each from its own part of the archive, while loadChunk fills this node's
 * fields. There are two placement walks: layout passes on whatever computeLayout changed,
 * including a group's extent, whereas the applyLayout here changes only the matrix. Opening and
 * closing travel as a LevelEvent, which onEvent turns into onOpen or onClose when the state really
 * changes.
 */
#include "engine/level/LevelNode.h"

#include "engine/binary/BinaryReader.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/file/ByteOrder.h"
#include "engine/level/Level.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelEvent.h"
#include "engine/level/LevelGroup.h"

#include <cstring>

namespace zek::level {

LevelNode::LevelNode(const std::shared_ptr<Level>& owner, std::uint32_t typeId, std::uint32_t nodeId)
    : m_owner(owner)
    , m_typeId(typeId)
    , m_nodeId(nodeId)
{
}

LevelNode::~LevelNode() = default;

bool LevelNode::readWord(file::Stream& stream, std::uint32_t& value)
{
    std::uint8_t bytes[4];
    // A short read leaves value as it was.
    if (stream.read(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    value = file::loadLittleEndian32(bytes);
    return true;
}

bool LevelNode::readVector(file::Stream& stream, glm::vec3& value)
{
    std::uint8_t bytes[12];
    if (stream.read(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    std::memcpy(&value[0], bytes, sizeof bytes);
    return true;
}

void LevelNode::forEachChildNode(const std::function<void(const std::shared_ptr<LevelNode>&)>& function) const
{
    for (std::uint32_t i = 0; i < childCount(); ++i) {
        if (auto node = std::dynamic_pointer_cast<LevelNode>(getChild(i))) {
            function(node);
        }
    }
}

std::shared_ptr<LevelNode> LevelNode::getLevel()
{
    if (std::shared_ptr<Level> owner = m_owner.lock()) {
        return owner;
    }
    // A level is built without an owner, so it lands here and answers itself. So does a node whose
    // level is gone; getOwningLevel's cast then turns that into an empty pointer.
    return std::static_pointer_cast<LevelNode>(shared_from_this());
}

std::shared_ptr<Level> LevelNode::getOwningLevel()
{
    return std::dynamic_pointer_cast<Level>(getLevel());
}

bool LevelNode::loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, int context)
{
    const std::shared_ptr<Level> level = getOwningLevel();
    // For a reference, the key holds the kind of file and the entry's bytes hold its path.
    if (tag == referenceTag) {
        auto* entry = dynamic_cast<binary::BinaryReader*>(&stream);
        if (entry == nullptr) {
            return false;
        }
        // The text ends at its NUL or, without one, at the end of the entry.
        const char* text = reinterpret_cast<const char*>(entry->current());
        const void* nul = std::memchr(text, 0, entry->remaining());
        // The bytes "ab", NUL, "x" give the path "ab"; an empty entry gives an empty path.
        const std::string path(text, nul ? static_cast<const char*>(nul) - text : entry->remaining());
        if (level) {
            if (std::shared_ptr<LevelNode> node = level->loadReference(key, path)) {
                addChild(node);
            }
        }
        // True even when no child was added, as with a cluster reference or a level nested too
        // deep, so the entry still counts as handled.
        return true;
    }
    std::shared_ptr<LevelNode> node = level ? level->createNode(tag, key) : nullptr;
    if (node) {
        // The child joins the tree before it loads, so it is already in place while its own
        // children are built.
        addChild(node);
        auto* entry = dynamic_cast<binary::BinaryReader*>(&stream);
        if (entry != nullptr) {
            binary::BinaryReader nested(entry->current(), entry->remaining());
            node->load(nested, context); // a child that fails keeps what it built
        }
        return true;
    }
    // Reached only when the level made no node for the tag, so a createNode override that answered
    // this tag would hide the node's own chunk list.
    if (tag == binary::kChunkListTag) {
        return BinaryLoader::loadEntry(tag, key, stream, context);
    }
    return false;
}

bool LevelNode::loadChunk(std::uint32_t id, file::Stream& stream, int)
{
    switch (id) {
    case visibleChunk: {
        std::uint32_t value = 0;
        if (!readWord(stream, value)) {
            return false;
        }
        setNodeFlag(visibleFlag, value != 0);
        return true;
    }
    case locatorChunk:
        return m_locator.load(stream);
    case anchorChunk:
        return readVector(stream, m_anchor);
    default:
        // LevelCluster and LevelGroup try their own ids first and pass the rest down, so an id
        // refused here is unknown to the whole chain.
        return false;
    }
}

glm::mat4 LevelNode::placedMatrix(const LayoutParam& param) const
{
    // An extent of (800, 600, 0) and an anchor of (0.5, 0.5, 0) give the offset (400, 300, 0). If
    // the locator's matrix only translates by (10, 0, 0), the node lands at (410, 300, 0); a scale
    // of 2 in that matrix would double the offset, giving (810, 600, 0).
    const glm::vec3 offset = param.extent * m_anchor;
    glm::mat4 matrix = m_locator.getMatrix();
    // The offset is taken in the node's own axes.
    matrix[3] = matrix * glm::vec4(offset, 1.0f);
    return param.matrix * matrix;
}

void LevelNode::computeLayout(LayoutParam& param)
{
    // The parameter is changed in place because layout hands the same object on to the children.
    param.matrix = placedMatrix(param);
    m_worldMatrix = param.matrix;
}

void LevelNode::applyLayout(LayoutParam param)
{
    param.matrix = placedMatrix(param);
    m_worldMatrix = param.matrix;
    // The virtual call lets a cluster node further down move its object too.
    forEachChildNode([&](const std::shared_ptr<LevelNode>& child) { child->applyLayout(param); });
}

void LevelNode::layout(LayoutParam param)
{
    computeLayout(param);
    forEachChildNode([&](const std::shared_ptr<LevelNode>& child) { child->layout(param); });
}

void LevelNode::onEvent(std::shared_ptr<event::Event> event)
{
    const auto* levelEvent = dynamic_cast<const LevelEvent*>(event.get());
    if (levelEvent == nullptr) {
        return;
    }
    // The isOpen tests make a repeated open or close do nothing, so an open cluster node does not
    // create a second object.
    if (levelEvent->kind() == LevelEvent::open && !isOpen()) {
        onOpen();
    } else if (levelEvent->kind() == LevelEvent::close && isOpen()) {
        onClose();
    }
}

void LevelNode::onOpen()
{
    setNodeFlag(openFlag, true);
}

void LevelNode::onClose()
{
    setNodeFlag(openFlag, false);
}

void LevelNode::open()
{
    dispatchEvent(std::make_shared<LevelEvent>(LevelEvent::open));
}

void LevelNode::close()
{
    dispatchEvent(std::make_shared<LevelEvent>(LevelEvent::close));
}

void LevelNode::forEachNode(const NodeFunction& function)
{
    forEachChildNode([&](const std::shared_ptr<LevelNode>& child) {
        // Parents come before their descendants, and the node on which the walk starts is not
        // visited.
        function(child);
        child->forEachNode(function);
    });
}

void LevelNode::forEachClusterObject(const ObjectFunction& function)
{
    forEachNode([&](const std::shared_ptr<LevelNode>& node) {
        if (auto cluster = std::dynamic_pointer_cast<LevelCluster>(node)) {
            // Cluster nodes without an object, such as closed ones, are skipped.
            if (const auto& object = cluster->object()) {
                function(object);
            }
        }
    });
}

std::shared_ptr<LevelNode> LevelNode::findMatching(const std::function<bool(LevelNode&)>& matches)
{
    if (matches(*this)) {
        return std::static_pointer_cast<LevelNode>(shared_from_this());
    }
    // Looping by index lets the search stop at the first match, which forEachChildNode cannot do.
    for (std::uint32_t i = 0; i < childCount(); ++i) {
        if (auto child = std::dynamic_pointer_cast<LevelNode>(getChild(i))) {
            if (auto found = child->findMatching(matches)) {
                return found;
            }
        }
    }
    return {};
}

std::shared_ptr<LevelNode> LevelNode::findNode(std::uint32_t typeId, std::uint32_t nodeId)
{
    return findMatching([&](LevelNode& node) {
        // With both arguments 0 the first test already succeeds, so the node returns itself.
        return (typeId == 0 || node.m_typeId == typeId) && (nodeId == 0 || node.m_nodeId == nodeId);
    });
}

std::shared_ptr<LevelCluster> LevelNode::findLevelCluster(std::uint32_t nodeId)
{
    // The static cast relies on the predicate, which accepts nothing but a LevelCluster.
    return std::static_pointer_cast<LevelCluster>(findMatching([&](LevelNode& node) {
        return dynamic_cast<LevelCluster*>(&node) != nullptr && (nodeId == 0 || node.m_nodeId == nodeId);
    }));
}

std::shared_ptr<cluster::ClusterObject> LevelNode::findObject(std::uint32_t nodeId)
{
    const std::shared_ptr<LevelCluster> node = findLevelCluster(nodeId);
    return node ? node->object() : nullptr;
}

std::shared_ptr<LevelGroup> LevelNode::findGroup(std::uint32_t nodeId)
{
    return std::static_pointer_cast<LevelGroup>(findMatching([&](LevelNode& node) {
        return dynamic_cast<LevelGroup*>(&node) != nullptr && (nodeId == 0 || node.m_nodeId == nodeId);
    }));
}

std::shared_ptr<LevelCluster> LevelNode::findLevelClusterOf(const std::shared_ptr<cluster::ClusterObject>& object)
{
    // Without this test a null object would equal the empty object of a closed cluster node and
    // match it.
    if (!object) {
        return {};
    }
    const std::shared_ptr<framework::Component> found = findChild([&](std::shared_ptr<framework::Component> child) {
        const auto cluster = std::dynamic_pointer_cast<LevelCluster>(child);
        return cluster && cluster->object() == object;
    });
    return std::dynamic_pointer_cast<LevelCluster>(found);
}

} // namespace zek::level
