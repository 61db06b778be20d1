/*
 * Keeps render state in which each field can be unset, so that merge can lay one material over
 * another.
 */
#include "engine/render/Material.h"

#include "engine/render/TextureArray.h"

namespace zek::render {

Material::Material(uint32_t key) : m_key(key) { }

void Material::setDefaults()
{
    m_blendMode = BlendMode::Alpha;
    m_cullMode = CullMode::Back;
    m_depthFunction = DepthFunction::Less;
    setFlag(depthWriteFlag, true);
    m_color = glm::vec4(1.0f);
    m_lineWidth = 1.0f;
}

void Material::setFlag(size_t bit, bool value)
{
    // The mask records that the flag was given at all, which lets an explicit false differ from
    // unset and override a true in merge.
    m_flagValues.set(bit, value);
    m_flagMask.set(bit);
}

bool Material::getFlag(size_t bit, bool fallback) const
{
    return m_flagMask.test(bit) ? m_flagValues.test(bit) : fallback;
}

void Material::merge(const Material& other)
{
    if (other.m_program) {
        m_program = other.m_program;
    }
    if (other.m_programId != 0) {
        m_programId = other.m_programId;
    }
    if (other.m_textures) {
        // Only the pointer is taken, so both materials then share one array and a later setTexture
        // on either shows in both.
        m_textures = other.m_textures;
    }
    if (other.m_blendMode != BlendMode::Unset) {
        m_blendMode = other.m_blendMode;
    }
    if (other.m_cullMode != CullMode::Unset) {
        m_cullMode = other.m_cullMode;
    }
    if (other.m_depthFunction != DepthFunction::Unset) {
        m_depthFunction = other.m_depthFunction;
    }
    // Colour has no unset value; the default white leaves the product unchanged, and 0.5 over 0.5
    // gives 0.25.
    m_color *= other.m_color;
    if (other.m_lineWidth > 0.0f) {
        m_lineWidth = other.m_lineWidth;
    }
    if (other.m_flagMask.test(depthWriteFlag)) {
        setFlag(depthWriteFlag, other.m_flagValues.test(depthWriteFlag));
    }
}

void Material::setTexture(size_t index, std::shared_ptr<Texture> texture)
{
    if (!m_textures) {
        m_textures = std::make_shared<TextureArray>(index + 1);
    }
    m_textures->set(index, std::move(texture));
}

void Material::setUnit(size_t slot, int32_t textureIndex)
{
    if (slot >= m_unitMap.size()) {
        // Skipped slots get -1: setUnit(2, 0) on an empty map yields -1, -1, 0.
        m_unitMap.resize(slot + 1, -1);
    }
    m_unitMap[slot] = textureIndex;
}

} // namespace zek::render
