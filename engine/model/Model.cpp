/*
 * Builds the shared model from archive entries and draws its meshes. loadEntry picks by tag the
 * step that fills materials, textures, bounds, bind pose or meshes; for physics it only notes
 * where the bytes lie. setSkeleton derives one inverse bind matrix per bone, which
 * computeSkinMatrices later combines with posed bone matrices. Meshes look up their bones while
 * they load, so the bind pose has to be in place before the mesh archive is read.
 */
#include "engine/model/Model.h"

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationRequest.h"
#include "engine/binary/ArchiveReader.h"
#include "engine/binary/NestingGuard.h"
#include "engine/file/ByteOrder.h"
#include "engine/model/Bone.h"
#include "engine/model/Geometry.h"
#include "engine/model/Mesh.h"
#include "engine/model/NineGridMesh.h"
#include "engine/model/Skeleton.h"
#include "engine/model/TextMesh.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"
#include "engine/resource/Resource.h"

#include <cstring>
#include <glm/matrix.hpp>

namespace zek::model {

Model::Model(
    const std::shared_ptr<framework::Context>& context, const std::shared_ptr<resource::Resource>& resource)
    : m_context(context)
    , m_resource(resource)
    , m_textures(std::make_shared<render::TextureArray>())
{
    if (resource) {
        m_bytes = resource->bytes();
    }
}

Model::~Model() = default;

binary::BinaryReader* Model::entryReader(file::Stream& stream)
{
    return dynamic_cast<binary::BinaryReader*>(&stream);
}

animation::ClipData Model::clipDataOf(binary::BinaryReader& entry) const
{
    return animation::ClipData({ entry.current(), entry.remaining() }, m_bytes);
}

bool Model::loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, render::Renderer& renderer)
{
    binary::BinaryReader* entry = entryReader(stream);
    if (entry == nullptr) {
        return false;
    }
    switch (tag) {
    case physicsTag:
        // Only a view of the bytes; ModelObject::loadPhysics parses them when an object is given
        // this model.
        m_physics = { entry->current(), entry->remaining() };
        return true;
    case binary::kChunkListTag:
        return BinaryLoader::loadEntry(tag, key, stream, renderer);
    case materialTag:
        return loadMaterial(renderer, key, *entry);
    case textureTag:
        return loadTextureEntry(renderer, *entry);
    case boundsTag: {
        if (entry->remaining() < 24) {
            return false;
        }
        // Six floats, minimum first: bytes 0 to 11, then 12 to 23. Copying works at any address,
        // where reading through a float pointer would need alignment.
        std::memcpy(&m_minimum[0], entry->current(), 12);
        std::memcpy(&m_maximum[0], entry->current() + 12, 12);
        m_boundsFlags |= minimumFlag | maximumFlag;
        return true;
    }
    case bindPoseTag: {
        const animation::ClipData clip = clipDataOf(*entry);
        if (!clip.isValid() || !clip.makeSkeleton()) {
            return false;
        }
        setSkeleton(std::make_shared<animation::Animation>(clip, animation::AnimationRequest {}));
        return true;
    }
    case meshArchiveTag:
        return loadMeshes(renderer, *entry);
    default:
        return false;
    }
}

bool Model::loadMaterial(render::Renderer& renderer, std::uint32_t key, binary::BinaryReader& stream)
{
    auto material = std::make_shared<render::Material>(key);
    // A second reader over the same bytes, so the caller's stream keeps its position.
    binary::BinaryReader reader(stream.current(), stream.remaining());
    const bool read = material->load(reader, 0);
    if (material->programId() != 0) {
        material->setProgram(renderer.findProgram(material->programId()));
    }
    // Runs once the program is attached but before the material is registered, so an override can
    // still change it but cannot yet get it from findMaterial. The material is added afterwards
    // even if its load failed.
    onMaterialLoaded(renderer, *material);
    addMaterial(std::move(material));
    return read;
}

void Model::addMaterial(std::shared_ptr<render::Material> material)
{
    if (material) {
        const std::uint32_t key = material->key();
        m_materials[key] = std::move(material);
    }
}

std::shared_ptr<render::Material> Model::findMaterial(std::uint32_t id) const
{
    const auto found = m_materials.find(id);
    return found != m_materials.end() ? found->second : nullptr;
}

bool Model::loadTextureEntry(render::Renderer& renderer, binary::BinaryReader& stream)
{
    const std::uint8_t* bytes = stream.current();
    const std::uint32_t size = stream.remaining();
    // Checked before 16 is subtracted below; for a shorter entry the unsigned difference would
    // wrap to a huge length.
    if (size < 16) {
        return false;
    }
    auto description = std::make_shared<render::Texture>();
    description->setMagLinear(file::loadLittleEndian32(bytes) != 0);
    description->setMinLinear(file::loadLittleEndian32(bytes + 4) != 0);
    description->setClampS(file::loadLittleEndian32(bytes + 8) != 0);
    description->setClampT(file::loadLittleEndian32(bytes + 12) != 0);
    // The name ends at its NUL or, without one, at the end of the entry.
    const char* name = reinterpret_cast<const char*>(bytes + 16);
    const std::size_t room = size - 16;
    const void* nul = std::memchr(name, 0, room);
    // For a 20-byte entry room is 4: the bytes a, b, NUL, c give the name ab, and four bytes
    // without a NUL are all taken.
    description->setName(std::string(name, nul ? static_cast<const char*>(nul) - name : room));
    m_textures->append(loadTexture(renderer, description));
    return true;
}

bool Model::loadMeshes(render::Renderer& renderer, binary::BinaryReader& archive)
{
    const binary::NestingGuard nesting;
    if (!nesting.allowed()) {
        return false;
    }
    binary::ArchiveReader entries(archive.current(), archive.remaining());
    while (entries.next()) {
        std::shared_ptr<Mesh> mesh
            = takePart() ? createMesh(entries.entryTag(), entries.entryKey()) : nullptr;
        // An unknown tag also ends up here, after takePart has already counted it. Meshes finished
        // earlier stay in the list.
        if (!mesh) {
            return false;
        }
        binary::BinaryReader payload(entries.current(), entries.remaining());
        if (!mesh->load(payload, renderer)) {
            return false;
        }
        m_meshes.push_back(std::move(mesh));
    }
    return !entries.isCorrupt();
}

std::shared_ptr<Mesh> Model::createMesh(std::uint32_t tag, std::uint32_t key)
{
    // Throws std::bad_weak_ptr unless a shared pointer owns the model, so meshes cannot be made
    // from a constructor. Mesh keeps only a weak pointer to its owner, which avoids an ownership
    // cycle.
    auto self = std::static_pointer_cast<Model>(shared_from_this());
    switch (tag) {
    case meshTag:
    case meshArchiveTag:
        return std::make_shared<Mesh>(self, tag, key);
    case TextMesh::meshTag:
        return std::make_shared<TextMesh>(self, tag, key);
    case NineGridMesh::meshTag:
        return std::make_shared<NineGridMesh>(self, tag, key);
    default:
        return {};
    }
}

std::shared_ptr<render::Texture> Model::loadTexture(
    render::Renderer&, const std::shared_ptr<render::Texture>& description)
{
    return description;
}

void Model::onMaterialLoaded(render::Renderer&, render::Material&)
{
}

void Model::setSkeleton(std::shared_ptr<animation::Animation> animation)
{
    m_skeletonSource = std::move(animation);
    // Cleared before the early return, so the inverse matrices of an earlier skeleton cannot be
    // paired with other bones.
    m_inverseBind.clear();
    if (!m_skeletonSource || !m_skeletonSource->skeleton()) {
        return;
    }
    // Samples the start pose again; a single-frame pose keeps the one sampled at construction.
    m_skeletonSource->advance({ 0.0, 1.0 });
    const Skeleton& skeleton = *m_skeletonSource->skeleton();
    std::vector<glm::mat4> world(skeleton.getBoneCount(), glm::mat4(1.0f));
    skeleton.computeMatrices(world);
    m_inverseBind.reserve(world.size());
    for (const glm::mat4& matrix : world) {
        m_inverseBind.push_back(glm::inverse(matrix));
    }
}

std::uint32_t Model::boneCount() const
{
    if (!m_skeletonSource || !m_skeletonSource->skeleton()) {
        return 0;
    }
    return static_cast<std::uint32_t>(m_skeletonSource->skeleton()->getBoneCount());
}

// Linear search: with the ids 10, 20, 20 the id 20 gives 1 and the id 30 gives 3. Mesh stores the
// answer at load time, so a mesh read before the skeleton would keep index 0 and later take the
// colour and offset of the first bone.
std::int32_t Model::boneIndexOf(std::uint32_t boneId) const
{
    if (!m_skeletonSource || !m_skeletonSource->skeleton()) {
        return 0;
    }
    const Skeleton& skeleton = *m_skeletonSource->skeleton();
    const std::size_t count = skeleton.getBoneCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (skeleton.getBone(i).id == boneId) {
            return static_cast<std::int32_t>(i);
        }
    }
    return static_cast<std::int32_t>(count);
}

void Model::computeSkinMatrices(std::span<glm::mat4> output, std::span<const glm::mat4> boneMatrices) const
{
    const std::size_t count = std::min({ output.size(), boneMatrices.size(), m_inverseBind.size() });
    // The inverse bind matrix takes a vertex into the bone's own space, and the bone matrix then
    // takes it to the current pose. For a bone bound at x = 5 and now at x = 7, a vertex at 6
    // becomes 1, then 8. Outputs past the shortest of the three lengths stay as they were.
    for (std::size_t i = 0; i < count; ++i) {
        output[i] = boneMatrices[i] * m_inverseBind[i];
    }
}

bool Model::takePart()
{
    if (m_partsBuilt >= maxParts) {
        return false;
    }
    ++m_partsBuilt;
    return true;
}

std::uint32_t Model::bufferBytes() const
{
    std::uint32_t total = 0;
    for (const auto& mesh : m_meshes) {
        for (const auto& geometry : mesh->geometries()) {
            // The sum wraps past 32 bits, and a geometry held by two meshes counts twice.
            total += geometry->vertexBufferSize() + geometry->indexBufferSize();
        }
    }
    return total;
}

void Model::draw(render::Renderer& renderer, const render::RenderParam& param)
{
    // The palette expected here holds posed bone matrices, not skin matrices. ModelObject draws
    // through its mesh objects instead of this method, so its finished skin matrices are not
    // multiplied by the inverse bind matrices a second time.
    if (param.bonePalette() == nullptr) {
        for (const auto& mesh : m_meshes) {
            mesh->render(renderer, param);
        }
        return;
    }
    // A palette of 3 matrices for a skeleton of 5 bones passes on 3.
    const std::size_t count = std::min<std::size_t>(param.bonePaletteSize(), m_inverseBind.size());
    std::vector<glm::mat4> skin(count, glm::mat4(1.0f));
    computeSkinMatrices(skin, { param.bonePalette(), count });
    render::RenderParam skinned(param);
    skinned.setBonePalette(skin.data(), skin.size());
    for (const auto& mesh : m_meshes) {
        mesh->render(renderer, skinned);
    }
}

} // namespace zek::model
