#pragma once
// A linked vertex and fragment shader with the engine's fixed attribute and
// uniform locations looked up once at link, and a per-program cache of uniform
// values: setting a uniform to the value it already has makes no GL call. The
// cache is emptied each time the program is put into use. A failed link is logged
// with the info log; its locations come back -1 and every setter then does nothing.

#include "engine/render/GlApi.h"
#include "engine/render/UniformValue.h"

#include <array>
#include <cstdint>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

namespace zek::camera {
class Camera;
}

namespace zek::render {

class Shader;

class ShaderProgram {
public:
    // The engine's uniforms, in table order.
    enum Uniform : size_t {
        ProjectionMatrix = 0,
        ModelViewMatrix,
        NormalMatrix,
        Matrixes,
        TextureSampler,
        Color,
        UvOffset,
        uniformCount
    };
    // The engine's vertex attributes, in table order.
    enum Attribute : size_t {
        Position = 0,
        TexCoord,
        Normal,
        VertexColor,
        MatrixIndexes,
        MatrixWeights,
        attributeCount
    };

    static constexpr uint32_t linkedFlag = 1u << 0;
    static constexpr uint32_t inUseFlag = 1u << 1;

    ShaderProgram(
        std::shared_ptr<Shader> vertex, std::shared_ptr<Shader> fragment, const GlApi& gl = GlApi::system());
    // Without shaders: the caller attaches and links.
    explicit ShaderProgram(const GlApi& gl = GlApi::system());
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Stores the shader in the slot of its type (a type other than vertex or
    // fragment is refused) and attaches it.
    void attachShader(std::shared_ptr<Shader> shader);
    // Links and looks up every engine location whatever the status; answers it.
    bool link();
    void use();
    void unuse();

    GLuint name() const { return m_name; }
    // Unique to this program for the whole run, unlike its address, which a
    // later program may reuse: what callers that cache per program compare.
    std::uint64_t serial() const { return m_serial; }
    uint32_t flags() const { return m_flags; }
    bool linked() const { return m_linked; }
    GLint attributeLocation(Attribute attribute) const { return m_attributes[attribute]; }
    GLint uniformLocation(Uniform uniform) const { return m_uniforms[uniform]; }
    // Asks GL on every call; callers keep the result per program.
    GLint getUniformLocation(const char* name) const;

    // Cached setters; a location below 0 does nothing.
    void setUniformInt(GLint location, int32_t value);
    void setUniformFloat(GLint location, float value);
    void setUniform2(GLint location, const glm::vec2& value);
    void setUniform3(GLint location, const glm::vec3& value);
    void setUniform4(GLint location, const glm::vec4& value);
    void setUniformMatrix3(GLint location, const glm::mat3& value);
    void setUniformMatrix4(GLint location, const glm::mat4& value);
    void setUniformMatrix4(Uniform uniform, const glm::mat4& value);

    // Uncached array setters: they drop the location's cache entry and always send.
    void setUniformIntArray(GLint location, GLsizei count, const GLint* values);
    void setUniformVec4Array(GLint location, GLsizei count, const glm::vec4* values);

    // Projection once per camera change, then model-view and normal matrix.
    void setMatrices(const camera::Camera& camera, const glm::mat4& model);

    // Identity of the geometry whose buffers were last bound with this program.
    const void* lastGeometry() const { return m_lastGeometry; }
    void setLastGeometry(const void* geometry) { m_lastGeometry = geometry; }

private:
    struct CacheEntry {
        GLint location;
        UniformValue value;
    };

    // Answers whether the value differs from the cache (and stores it then).
    bool remember(GLint location, const UniformValue& value);

    const GlApi* m_gl;
    GLuint m_name;
    std::uint64_t m_serial;
    std::array<std::shared_ptr<Shader>, 2> m_shaders;
    std::array<GLint, uniformCount> m_uniforms;
    std::array<GLint, attributeCount> m_attributes;
    uint32_t m_flags = 0;
    bool m_linked = false;
    const camera::Camera* m_lastCamera = nullptr;
    // A camera resized while this program stays in use sends its new projection.
    std::uint64_t m_lastProjectionStamp = 0;
    const void* m_lastGeometry = nullptr;
    std::vector<CacheEntry> m_cache;
};

} // namespace zek::render
