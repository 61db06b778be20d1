#pragma once
// The shared, read-only part of a 3D object read from a model archive: its
// materials, textures, meshes with their geometry, the bind pose and its
// inverse bind matrices, bounds and the physics block. Built once on the render
// thread by its resource's upload; model objects instance it.
//
// Entries are read in archive order; what an entry refers to must come
// earlier (materials and the skeleton before the mesh archive). Blocks held by
// address (physics block, clip data) point into the resource's file bytes,
// which the model keeps alive itself.

#include "engine/animation/ClipData.h"
#include "engine/binary/BinaryLoader.h"
#include "engine/render/Renderable.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace zek::animation {
class Animation;
}
namespace zek::framework {
class Context;
}
namespace zek::render {
class Material;
class Renderer;
class Texture;
class TextureArray;
}
namespace zek::resource {
class Resource;
}

namespace zek::model {

class Mesh;

class Model : public render::Renderable, public binary::BinaryLoader<render::Renderer&> {
public:
    static constexpr std::uint32_t physicsTag = 0x0cdbae7e;
    static constexpr std::uint32_t materialTag = 0x49ba50ed;
    static constexpr std::uint32_t textureTag = 0x568c44ef;
    static constexpr std::uint32_t boundsTag = 0x5fdc0178;
    static constexpr std::uint32_t bindPoseTag = 0x6857593f;
    static constexpr std::uint32_t meshArchiveTag = 0x79304a92;
    // Mesh kinds inside the mesh archive.
    static constexpr std::uint32_t meshTag = 0x6248dac9;
    static constexpr std::uint32_t textMeshTag = 0x6e414925;
    static constexpr std::uint32_t nineGridMeshTag = 0x39cd6fa4;

    static constexpr std::uint32_t minimumFlag = 1u << 0;
    static constexpr std::uint32_t maximumFlag = 1u << 1;

    Model(const std::shared_ptr<framework::Context>& context, const std::shared_ptr<resource::Resource>& resource);
    ~Model() override;

    void draw(render::Renderer& renderer, const render::RenderParam& param) override;
    // A mesh of the kind the tag names, owned by this model; empty for another tag.
    // Text and nine-grid meshes are made by the classes that add them.
    virtual std::shared_ptr<Mesh> createMesh(std::uint32_t tag, std::uint32_t key);
    // The texture to use for a description; the description itself here.
    virtual std::shared_ptr<render::Texture> loadTexture(
        render::Renderer& renderer, const std::shared_ptr<render::Texture>& description);
    virtual void onMaterialLoaded(render::Renderer& renderer, render::Material& material);

    bool loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, render::Renderer& renderer) override;

    bool loadMaterial(render::Renderer& renderer, std::uint32_t key, binary::BinaryReader& stream);
    // A later material with an id already present replaces the earlier one.
    void addMaterial(std::shared_ptr<render::Material> material);
    std::shared_ptr<render::Material> findMaterial(std::uint32_t id) const;
    // Four u32 sampling words and a name ended by NUL or by the entry.
    bool loadTextureEntry(render::Renderer& renderer, binary::BinaryReader& stream);
    // Reads one mesh per entry; the first mesh that fails stops the loop.
    bool loadMeshes(render::Renderer& renderer, binary::BinaryReader& archive);
    // Keeps the animation as the bind pose and computes the inverse bind matrices.
    void setSkeleton(std::shared_ptr<animation::Animation> animation);

    std::uint32_t boneCount() const;
    // The index of the first bone with the id (boneCount when none has it); 0
    // without a skeleton.
    std::int32_t boneIndexOf(std::uint32_t boneId) const;
    // output[i] = bone matrix i x inverse bind matrix i, for the bones both spans hold.
    void computeSkinMatrices(std::span<glm::mat4> output, std::span<const glm::mat4> boneMatrices) const;
    // Vertex and index buffer bytes of every geometry of every mesh.
    std::uint32_t bufferBytes() const;

    std::shared_ptr<framework::Context> getContext() const { return m_context.lock(); }
    std::shared_ptr<resource::Resource> getResource() const { return m_resource.lock(); }
    const std::shared_ptr<render::TextureArray>& textures() const { return m_textures; }
    const std::map<std::uint32_t, std::shared_ptr<render::Material>>& materials() const { return m_materials; }
    const std::vector<std::shared_ptr<Mesh>>& meshes() const { return m_meshes; }
    const std::shared_ptr<animation::Animation>& skeletonSource() const { return m_skeletonSource; }
    const std::vector<glm::mat4>& inverseBindMatrices() const { return m_inverseBind; }
    std::span<const std::uint8_t> physicsArchive() const { return m_physics; }
    const glm::vec3& boundsMinimum() const { return m_minimum; }
    const glm::vec3& boundsMaximum() const { return m_maximum; }
    std::uint32_t boundsFlags() const { return m_boundsFlags; }

protected:
    // The reader over the entry's window; null when the stream is not one.
    static binary::BinaryReader* entryReader(file::Stream& stream);
    // Clip data over the entry, keeping the file bytes alive with it.
    animation::ClipData clipDataOf(binary::BinaryReader& entry) const;

private:
    std::weak_ptr<framework::Context> m_context;
    std::weak_ptr<resource::Resource> m_resource;
    std::shared_ptr<const void> m_bytes; // the file bytes the held blocks point into
    std::shared_ptr<render::TextureArray> m_textures;
    std::map<std::uint32_t, std::shared_ptr<render::Material>> m_materials;
    std::vector<std::shared_ptr<Mesh>> m_meshes;
    std::shared_ptr<animation::Animation> m_skeletonSource;
    std::vector<glm::mat4> m_inverseBind;
    std::span<const std::uint8_t> m_physics;
    glm::vec3 m_minimum { 0.0f };
    glm::vec3 m_maximum { 0.0f };
    std::uint32_t m_boundsFlags = 0;
};

} // namespace zek::model
