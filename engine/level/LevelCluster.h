#pragma once
// A level node that shows a cluster model: when opened it makes an object of
// its model through the level, places it at the node's world matrix and plays
// its open animation; when closed it plays the close animation (the object
// leaves its manager when that ends) or detaches the object at once.

#include "engine/level/LevelNode.h"

namespace zek::level {

class LevelCluster : public LevelNode {
public:
    static constexpr std::uint32_t modelChunk = 0x312f2009;
    static constexpr std::uint32_t openAnimationChunk = 0x2d6bfcb3;
    static constexpr std::uint32_t closeAnimationChunk = 0x118c654d;

    LevelCluster(const std::shared_ptr<Level>& owner, std::uint32_t typeId, std::uint32_t nodeId);
    ~LevelCluster() override;

    void applyLayout(LayoutParam param) override;
    void onOpen() override;
    void onClose() override;
    bool loadChunk(std::uint32_t id, file::Stream& stream, int context) override;

    // Forgets the object without touching it.
    void clearObject() { m_object.reset(); }

    const std::shared_ptr<cluster::ClusterObject>& object() const { return m_object; }
    std::uint32_t modelId() const { return m_modelId; }
    std::uint32_t openAnimationId() const { return m_openAnimation; }
    std::uint32_t closeAnimationId() const { return m_closeAnimation; }

private:
    std::uint32_t m_modelId = 0;
    std::uint32_t m_openAnimation = 0;
    std::uint32_t m_closeAnimation = 0;
    std::shared_ptr<cluster::ClusterObject> m_object;
};

} // namespace zek::level
