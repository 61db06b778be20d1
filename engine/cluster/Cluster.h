#pragma once
// The model kind clusters are made of: a model plus a table of clip definitions
// (frame ranges of the cluster's clip data, each naming the clip to play next),
// nested archives read through the same entry handling, a touchable flag, and
// textures resolved by name beside the cluster file.

#include "engine/animation/ClipData.h"
#include "engine/model/Model.h"

#include <cstdint>
#include <map>
#include <optional>

namespace zek::cluster {

class Cluster : public model::Model {
public:
    static constexpr std::uint32_t modelTag = 0x312f2009;
    static constexpr std::uint32_t clipDefinitionTag = 0x2d6bfcb3;
    static constexpr std::uint32_t clipDataTag = 0x54aa4c5b;
    static constexpr std::uint32_t nestedArchiveTag = 0x70ea0bc8;
    static constexpr std::uint32_t touchableChunk = 0x01927f5f;
    static constexpr std::uint32_t touchableFlag = 1u << 0;

    struct ClipDefinition {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t next = 0;
    };

    Cluster(const std::shared_ptr<framework::Context>& context, const std::shared_ptr<resource::Resource>& resource);
    ~Cluster() override;

    // A model texture at "<folder of the resource's path>/<name>.bin" while the
    // resource lives; the bare description otherwise.
    std::shared_ptr<render::Texture> loadTexture(
        render::Renderer& renderer, const std::shared_ptr<render::Texture>& description) override;
    bool loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, render::Renderer& renderer) override;
    bool loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer& renderer) override;

    std::optional<ClipDefinition> findClipDefinition(std::uint32_t animationId) const;
    const animation::ClipData& clipData() const { return m_clipData; }
    bool hasClipData() const { return m_clipData.isValid(); }
    std::uint32_t clusterFlags() const { return m_clusterFlags; }
    bool isTouchable() const { return (m_clusterFlags & touchableFlag) != 0; }
    // The key of the cluster file's entry that holds this model.
    std::uint32_t getId() const { return m_id; }
    void setId(std::uint32_t id) { m_id = id; }

private:
    std::map<std::uint32_t, ClipDefinition> m_clipDefinitions;
    animation::ClipData m_clipData;
    std::uint32_t m_clusterFlags = 0;
    std::uint32_t m_id = 0;
};

} // namespace zek::cluster
