/*
 * Draws a user mesh as one textured rectangle that is built lazily and then reused. A draw that
 * finds no built mesh, or the invalidated flag set, runs createGeometry, which takes its material
 * from createMaterial, which in turn takes its texture from createTexture. An empty result at any
 * of these steps travels back up as an empty mesh, and that draw shows nothing. A finished
 * rectangle is wrapped in a mesh and kept through setGeometry.
 */
#include "engine/model/UserMeshObject.h"

#include "engine/model/UserMesh.h"
#include "engine/model/geometry/RectGeometry.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"

namespace zek::model {

UserMeshObject::UserMeshObject(const std::shared_ptr<ModelObject>& owner, std::shared_ptr<Mesh> mesh)
    : MeshObject(owner, std::move(mesh))
{
}

UserMeshObject::~UserMeshObject() = default;

std::shared_ptr<UserMesh> UserMeshObject::getUserMesh() const
{
    return std::dynamic_pointer_cast<UserMesh>(mesh());
}

void UserMeshObject::setGeometry(render::Renderer& renderer, std::shared_ptr<Mesh> mesh)
{
    // An empty mesh also replaces the old one, so after a failed rebuild there is nothing to draw
    // rather than a stale rectangle.
    m_builtMesh = std::move(mesh);
    if (m_builtMesh) {
        m_flags &= ~invalidatedFlag;
        renderer.retain(m_builtMesh);
    }
}

void UserMeshObject::draw(render::Renderer& renderer, const render::RenderParam& param)
{
    if (!m_builtMesh || isInvalidated()) {
        setGeometry(renderer, createGeometry(renderer, param));
    }
    if (!m_builtMesh) {
        return;
    }
    // The caller's parameters are const; the texture and matrix changes below go into a copy used
    // for this render alone.
    render::RenderParam own(param);
    own.setTextures(nullptr);
    if (const std::shared_ptr<UserMesh> userMesh = getUserMesh()) {
        // The locator's matrix stands on the right, so a vertex passes through the mesh's local
        // transform first and then through the matrix handed in.
        own.setModelMatrix(param.modelMatrix() * userMesh->locator().getMatrix());
    }
    m_builtMesh->render(renderer, own);
}

std::shared_ptr<Mesh> UserMeshObject::createGeometry(render::Renderer& renderer, const render::RenderParam&)
{
    const std::shared_ptr<UserMesh> userMesh = getUserMesh();
    // The material comes before the size because its first texture may have to supply the size.
    const std::shared_ptr<render::Material> material = userMesh ? createMaterial(renderer) : nullptr;
    if (!material) {
        return {};
    }
    glm::vec2 size = userMesh->size();
    if (size.x == 0.0f || size.y == 0.0f) {
        // The texture's size in pixels. A material without a first texture
        // is a content error: nothing is drawn rather than failing the frame.
        const std::shared_ptr<render::TextureArray>& textures = material->textures();
        const std::shared_ptr<render::Texture> first
            = textures && textures->size() > 0 ? textures->at(0) : nullptr;
        if (!first) {
            return {};
        }
        const glm::ivec2 pixels = first->getSize();
        // Each axis is filled in separately: a size of (0, 32) with a 64 by 16 texture becomes
        // (64, 32).
        size.x = size.x == 0.0f ? static_cast<float>(pixels.x) : size.x;
        size.y = size.y == 0.0f ? static_cast<float>(pixels.y) : size.y;
    }
    const std::shared_ptr<Geometry> geometry = createRect(renderer, size, m_textureRect);
    if (!geometry) {
        return {};
    }
    geometry->setMaterial(material);
    // Vertex bone 0 follows the mesh's bone; a mesh without one draws unskinned.
    if (userMesh->boneIndex() >= 0) {
        geometry->addBone(static_cast<std::uint32_t>(userMesh->boneIndex()));
    }
    auto built = std::make_shared<Mesh>(nullptr, builtMeshType, 0);
    built->addGeometry(geometry);
    return built;
}

std::shared_ptr<render::Material> UserMeshObject::createMaterial(render::Renderer& renderer)
{
    const std::shared_ptr<UserMesh> userMesh = getUserMesh();
    if (!userMesh || !userMesh->material()) {
        return {};
    }
    // Asked for before the material is copied, so an object without a texture costs no copy.
    std::shared_ptr<render::Texture> texture = createTexture(renderer);
    if (!texture) {
        return {};
    }
    auto material = std::make_shared<render::Material>(*userMesh->material());
    // The copy gets its own texture array: writing into the shared one would
    // show this object's texture on every object of the mesh.
    if (material->textures()) {
        material->setTextures(std::make_shared<render::TextureArray>(*material->textures()));
    }
    material->setTexture(0, std::move(texture));
    return material;
}

std::shared_ptr<render::Texture> UserMeshObject::createTexture(render::Renderer&)
{
    // With this result createMaterial and createGeometry come out empty too, so each draw tries
    // the build again until a subclass overrides one of the steps.
    return {};
}

std::shared_ptr<Geometry> UserMeshObject::createRect(
    render::Renderer& renderer, const glm::vec2& size, const glm::vec4& textureRect)
{
    const std::shared_ptr<UserMesh> userMesh = getUserMesh();
    const glm::vec2 anchor = userMesh ? userMesh->anchor() : glm::vec2(0.0f);
    auto rect = std::make_shared<geometry::RectGeometry>();
    // The anchor is a fraction of the size: size (100, 50) with anchor (0.5, 0.5) gives {-50, -25,
    // 100, 50}, a rectangle centred on the origin.
    if (!rect->createQuad(
            renderer, { -anchor.x * size.x, -anchor.y * size.y, size.x, size.y }, textureRect)) {
        return {};
    }
    return rect;
}

} // namespace zek::model
