#pragma once
// The block of render state a model or user mesh carries: program, textures and
// their sampler units, blend, cull and depth modes, depth writes, colour and line
// width. Zero means "not set" for the program id, the modes and the line width.
// Models read materials from chunk lists (`load`).

#include "engine/render/RenderModes.h"

#include <bitset>
#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

namespace zek::render {

class ShaderProgram;
class Texture;
class TextureArray;

class Material {
public:
    // Material chunk ids; each is followed by one 32-bit little-endian word, the
    // texture-unit chunk by two.
    static constexpr uint32_t blendChunk = 0x0CE20839;
    static constexpr uint32_t programChunk = 0x2E8AE16B;
    static constexpr uint32_t depthWriteChunk = 0x3E429820;
    static constexpr uint32_t cullChunk = 0x6EA0D10D;
    static constexpr uint32_t textureUnitChunk = 0x78C04572;
    static constexpr uint32_t depthFunctionChunk = 0x7D13A0D1;

    // The one flag bit.
    static constexpr size_t depthWriteFlag = 0;

    explicit Material(uint32_t key = 0);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;
    virtual ~Material() = default;

    // Blend alpha, cull back faces, depth less, depth writes on, white, line width 1.
    void setDefaults();
    // Only bit 0 exists; another bit throws std::out_of_range (a caller's bug).
    void setFlag(size_t bit, bool value);
    bool getFlag(size_t bit, bool fallback) const;
    // Overlays the other's set fields; colours multiply. Key and unit map stay.
    void merge(const Material& other);
    // Makes a texture array when there is none, growing it to index + 1.
    void setTexture(size_t index, std::shared_ptr<Texture> texture);

    uint32_t key() const { return m_key; }
    uint32_t programId() const { return m_programId; }
    void setProgramId(uint32_t id) { m_programId = id; }
    const std::shared_ptr<ShaderProgram>& program() const { return m_program; }
    void setProgram(std::shared_ptr<ShaderProgram> program) { m_program = std::move(program); }
    const std::shared_ptr<TextureArray>& textures() const { return m_textures; }
    void setTextures(std::shared_ptr<TextureArray> textures) { m_textures = std::move(textures); }
    // Sampler slot -> index into the texture array; -1 = no texture.
    const std::vector<int32_t>& unitMap() const { return m_unitMap; }
    void setUnit(size_t slot, int32_t textureIndex);
    BlendMode blendMode() const { return m_blendMode; }
    void setBlendMode(BlendMode mode) { m_blendMode = mode; }
    CullMode cullMode() const { return m_cullMode; }
    void setCullMode(CullMode mode) { m_cullMode = mode; }
    DepthFunction depthFunction() const { return m_depthFunction; }
    void setDepthFunction(DepthFunction function) { m_depthFunction = function; }
    const glm::vec4& color() const { return m_color; }
    void setColor(const glm::vec4& color) { m_color = color; }
    float lineWidth() const { return m_lineWidth; }
    void setLineWidth(float width) { m_lineWidth = width; }
    bool hasFlag(size_t bit) const { return m_flagMask.test(bit); }

private:
    uint32_t m_key;
    uint32_t m_programId = 0;
    std::shared_ptr<ShaderProgram> m_program;
    std::shared_ptr<TextureArray> m_textures;
    std::vector<int32_t> m_unitMap;
    BlendMode m_blendMode = BlendMode::Unset;
    CullMode m_cullMode = CullMode::Unset;
    DepthFunction m_depthFunction = DepthFunction::Unset;
    std::bitset<1> m_flagValues;
    std::bitset<1> m_flagMask;
    glm::vec4 m_color { 1.0f };
    float m_lineWidth = 0.0f;
};

} // namespace zek::render
