/*
 * Compiles one GLSL stage inside the constructor, so everything after it only reads the outcome.
 * The source goes to GL with an explicit length, and when compiling fails the driver's log is
 * fetched and handed to logGlFailure. The GL name is created before the source is checked, so
 * every path, the early return included, leaves it to the destructor.
 */
#include "engine/render/Shader.h"

#include "engine/render/GlLog.h"

#include <cstring>
#include <limits>
#include <string>

namespace zek::render {

namespace {

GLenum glShaderType(int32_t type)
{
    switch (type) {
    case Shader::Vertex:
        return GL_VERTEX_SHADER;
    case Shader::Fragment:
        return GL_FRAGMENT_SHADER;
    default:
        return 0;
    }
}

} // namespace

Shader::Shader(int32_t type, const char* source, size_t length, const GlApi& gl)
    : m_gl(&gl), m_type(type), m_name(gl.createShader(glShaderType(type)))
{
    if (source == nullptr) {
        source = "";
        length = 0;
    }
    if (length == 0) {
        length = std::strlen(source);
    }
    // GL takes the length as a signed GLint; a larger size_t could turn negative in the cast,
    // which GL reads as NUL-terminated text.
    if (length > static_cast<size_t>(std::numeric_limits<GLint>::max())) {
        logGlFailure("shader source too long", {});
        return;
    }
    const GLint glLength = static_cast<GLint>(length);
    m_gl->shaderSource(m_name, 1, &source, &glLength);
    m_gl->compileShader(m_name);
    GLint status = GL_FALSE;
    m_gl->getShaderiv(m_name, GL_COMPILE_STATUS, &status);
    m_compiled = status != GL_FALSE;
    if (!m_compiled) {
        GLint logLength = 0;
        m_gl->getShaderiv(m_name, GL_INFO_LOG_LENGTH, &logLength);
        std::string log(static_cast<size_t>(logLength > 0 ? logLength : 0), '\0');
        GLsizei written = 0;
        if (!log.empty()) {
            m_gl->getShaderInfoLog(m_name, logLength, &written, log.data());
        }
        // GL_INFO_LOG_LENGTH counts the closing NUL and written does not: a length of 41 leaves 40
        // characters.
        log.resize(static_cast<size_t>(written > 0 ? written : 0));
        logGlFailure(m_type == Fragment ? "fragment shader compile failed" : "vertex shader compile failed", log);
    }
}

Shader::~Shader()
{
    m_gl->deleteShader(m_name);
}

} // namespace zek::render
