/*
 * Links shader stages into a GL program and feeds its uniforms through a cache that skips repeated
 * values. Attaching comes first, then link, which fills the location tables, then use, and only
 * then the setters, because glUniform calls act on the program currently in use. The single-value
 * setters go through remember, which both decides whether to send and records the value.
 * setMatrices sits on top of them and also remembers the camera, so an unchanged projection is not
 * even compared.
 */
#include "engine/render/ShaderProgram.h"

#include <atomic>

#include "engine/camera/Camera.h"
#include "engine/render/GlLog.h"
#include "engine/render/Shader.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <string>

namespace zek::render {

namespace {

// Indexed by the Uniform and Attribute enums: u_normalMatrix stands at 2 because NormalMatrix is
// 2. A new enumerator needs its name at the same place, or the loops in link read the wrong name
// or run past the array.
constexpr const char* uniformNames[] = { "u_projectionMatrix", "u_modelViewMatrix", "u_normalMatrix",
    "u_matrixes", "u_texture", "u_color", "u_uvOffset" };
constexpr const char* attributeNames[]
    = { "a_pos", "a_uv", "a_normal", "a_color", "a_matrixIndexes", "a_matrixWeights" };

} // namespace

ShaderProgram::ShaderProgram(
    std::shared_ptr<Shader> vertex, std::shared_ptr<Shader> fragment, const GlApi& gl)
    : ShaderProgram(gl)
{
    attachShader(std::move(vertex));
    attachShader(std::move(fragment));
    link();
}

namespace {
std::uint64_t nextSerial()
{
    // Counting starts at 1, so a caller's cached serial of 0 matches no program; the atomic keeps
    // serials distinct when several threads create programs.
    static std::atomic<std::uint64_t> serials { 0 };
    return ++serials;
}
} // namespace

ShaderProgram::ShaderProgram(const GlApi& gl)
    : m_gl(&gl)
    , m_name(gl.createProgram())
    , m_serial(nextSerial())
{
    // GL uses -1 for a location that does not exist, so until link runs the setters treat every
    // engine uniform as absent.
    m_uniforms.fill(-1);
    m_attributes.fill(-1);
}

ShaderProgram::~ShaderProgram()
{
    m_gl->deleteProgram(m_name);
}

void ShaderProgram::attachShader(std::shared_ptr<Shader> shader)
{
    // The type doubles as the index into the two-element m_shaders, so another value would write
    // outside it.
    if (!shader || (shader->type() != Shader::Vertex && shader->type() != Shader::Fragment)) {
        logGlFailure("shader of unknown type not attached", {});
        return;
    }
    m_gl->attachShader(m_name, shader->name());
    // std::move is only a cast here; the pointer is emptied inside the assignment, after the index
    // was read from it.
    m_shaders[static_cast<size_t>(shader->type())] = std::move(shader);
}

bool ShaderProgram::link()
{
    // Set before the outcome is known: the flag says that link was called, m_linked whether it
    // worked.
    m_flags |= linkedFlag;
    m_gl->linkProgram(m_name);
    GLint status = GL_FALSE;
    m_gl->getProgramiv(m_name, GL_LINK_STATUS, &status);
    m_linked = status != GL_FALSE;
    if (!m_linked) {
        GLint logLength = 0;
        m_gl->getProgramiv(m_name, GL_INFO_LOG_LENGTH, &logLength);
        std::string log(static_cast<size_t>(std::max(logLength, 0)), '\0');
        GLsizei written = 0;
        if (!log.empty()) {
            m_gl->getProgramInfoLog(m_name, logLength, &written, log.data());
        }
        // The clamp lets the resize only shorten the buffer, whatever count the driver reports.
        log.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, std::max(logLength, 0))));
        logGlFailure("program link failed", log);
    }
    for (size_t i = 0; i < attributeCount; ++i) {
        m_attributes[i] = m_gl->getAttribLocation(m_name, attributeNames[i]);
    }
    for (size_t i = 0; i < uniformCount; ++i) {
        m_uniforms[i] = m_gl->getUniformLocation(m_name, uniformNames[i]);
    }
    return m_linked;
}

void ShaderProgram::use()
{
    m_flags |= inUseFlag;
    // Clearing the camera and the geometry along with the cache makes the first setMatrices after
    // this send its projection again and makes lastGeometry match no earlier geometry.
    m_lastCamera = nullptr;
    m_lastGeometry = nullptr;
    m_cache.clear();
    m_gl->useProgram(m_name);
}

void ShaderProgram::unuse()
{
    m_flags &= ~inUseFlag;
    m_gl->useProgram(0);
}

GLint ShaderProgram::getUniformLocation(const char* name) const
{
    return m_gl->getUniformLocation(m_name, name);
}

bool ShaderProgram::remember(GLint location, const UniformValue& value)
{
    // A linear search with one entry per location. The type is part of the comparison, so an int
    // after a float at the same location counts as a change, and a NaN is sent every time.
    for (CacheEntry& entry : m_cache) {
        if (entry.location == location) {
            if (entry.value == value) {
                return false;
            }
            entry.value = value;
            return true;
        }
    }
    m_cache.push_back({ location, value });
    return true;
}

void ShaderProgram::setUniformInt(GLint location, int32_t value)
{
    // The location is tested first, so absent uniforms never enter the cache, where they would all
    // share the entry for -1.
    if (location >= 0 && remember(location, UniformValue::ofInt(value))) {
        m_gl->uniform1i(location, value);
    }
}

void ShaderProgram::setUniformFloat(GLint location, float value)
{
    if (location >= 0 && remember(location, UniformValue::ofFloats(UniformValue::Float, &value))) {
        m_gl->uniform1f(location, value);
    }
}

void ShaderProgram::setUniform2(GLint location, const glm::vec2& value)
{
    if (location >= 0
        && remember(location, UniformValue::ofFloats(UniformValue::Vec2, glm::value_ptr(value)))) {
        m_gl->uniform2fv(location, 1, glm::value_ptr(value));
    }
}

void ShaderProgram::setUniform3(GLint location, const glm::vec3& value)
{
    if (location >= 0
        && remember(location, UniformValue::ofFloats(UniformValue::Vec3, glm::value_ptr(value)))) {
        m_gl->uniform3fv(location, 1, glm::value_ptr(value));
    }
}

void ShaderProgram::setUniform4(GLint location, const glm::vec4& value)
{
    if (location >= 0
        && remember(location, UniformValue::ofFloats(UniformValue::Vec4, glm::value_ptr(value)))) {
        m_gl->uniform4fv(location, 1, glm::value_ptr(value));
    }
}

void ShaderProgram::setUniformMatrix3(GLint location, const glm::mat3& value)
{
    if (location >= 0
        && remember(location, UniformValue::ofFloats(UniformValue::Mat3, glm::value_ptr(value)))) {
        // GL_FALSE means no transposing: glm stores matrices column by column, as GL expects them.
        m_gl->uniformMatrix3fv(location, 1, GL_FALSE, glm::value_ptr(value));
    }
}

void ShaderProgram::setUniformMatrix4(GLint location, const glm::mat4& value)
{
    if (location >= 0
        && remember(location, UniformValue::ofFloats(UniformValue::Mat4, glm::value_ptr(value)))) {
        m_gl->uniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(value));
    }
}

void ShaderProgram::setUniformMatrix4(Uniform uniform, const glm::mat4& value)
{
    setUniformMatrix4(m_uniforms[uniform], value);
}

void ShaderProgram::setUniformIntArray(GLint location, GLsizei count, const GLint* values)
{
    if (location < 0) {
        return;
    }
    // The array overwrites what the cache holds for this location. With 3 cached and {5, 6} sent
    // here, a later setUniformInt of 3 would be skipped and leave 5 in place if the entry stayed.
    std::erase_if(m_cache, [location](const CacheEntry& entry) { return entry.location == location; });
    m_gl->uniform1iv(location, count, values);
}

void ShaderProgram::setUniformVec4Array(GLint location, GLsizei count, const glm::vec4* values)
{
    if (location < 0) {
        return;
    }
    std::erase_if(m_cache, [location](const CacheEntry& entry) { return entry.location == location; });
    // A glm::vec4 is four consecutive floats, so count vectors are read as 4 x count floats.
    m_gl->uniform4fv(location, count, reinterpret_cast<const GLfloat*>(values));
}

void ShaderProgram::setMatrices(const camera::Camera& camera, const glm::mat4& model)
{
    // The stamp is compared besides the address because one camera can change its projection
    // between two draws.
    if (&camera != m_lastCamera || camera.projectionStamp() != m_lastProjectionStamp) {
        m_lastCamera = &camera;
        m_lastProjectionStamp = camera.projectionStamp();
        setUniformMatrix4(ProjectionMatrix, camera.projection());
    }
    const glm::mat4 modelView = camera.view() * model;
    setUniformMatrix4(ModelViewMatrix, modelView);
    // The inverse is computed only for programs that have the uniform. The inverse transpose keeps
    // normals perpendicular to their surface under uneven scaling: a scale of (2, 1, 1) becomes
    // (0.5, 1, 1).
    if (m_uniforms[NormalMatrix] >= 0) {
        setUniformMatrix3(m_uniforms[NormalMatrix], glm::transpose(glm::inverse(glm::mat3(modelView))));
    }
}

} // namespace zek::render
