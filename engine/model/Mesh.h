#pragma once
// A named part of a model: its geometries, the bone it hangs on and a visible
// flag, read from one entry of the model's mesh archive. Shared by every object
// made from the model; each model object holds one mesh object per mesh.

#include "engine/binary/BinaryLoader.h"
#include "engine/render/Renderable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zek::render {
class Renderer;
}

namespace zek::model {

class Geometry;
class MeshObject;
class Model;
class ModelObject;

class Mesh : public render::Renderable, public binary::BinaryLoader<render::Renderer&> {
public:
    static constexpr std::uint32_t visibleChunk = 0x2a51a9c5;
    static constexpr std::uint32_t boneChunk = 0x2d19cfb3;
    static constexpr std::uint32_t visibleFlag = 1u << 0;

    Mesh(const std::shared_ptr<Model>& owner, std::uint32_t type, std::uint32_t key);
    ~Mesh() override;

    // Draws each geometry in order with the same arguments.
    void draw(render::Renderer& renderer, const render::RenderParam& param) override;
    // The instance of this mesh for a model object.
    virtual std::shared_ptr<MeshObject> createObject(const std::shared_ptr<ModelObject>& owner);

    bool loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, render::Renderer& renderer) override;
    bool loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer& renderer) override;

    void addGeometry(std::shared_ptr<Geometry> geometry);

    std::shared_ptr<Model> getOwner() const { return m_owner.lock(); }
    std::uint32_t type() const { return m_type; }
    std::uint32_t key() const { return m_key; }
    const std::vector<std::shared_ptr<Geometry>>& geometries() const { return m_geometries; }
    std::int32_t boneIndex() const { return m_boneIndex; }
    bool isMeshVisible() const { return (m_meshFlags & visibleFlag) != 0; }
    std::uint32_t meshFlags() const { return m_meshFlags; }

private:
    std::weak_ptr<Model> m_owner;
    std::uint32_t m_type;
    std::uint32_t m_key;
    std::vector<std::shared_ptr<Geometry>> m_geometries;
    std::int32_t m_boneIndex = -1;
    std::uint32_t m_meshFlags = visibleFlag;
};

} // namespace zek::model
