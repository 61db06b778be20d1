#pragma once
// One compiled GLSL shader object, deleted with this object. A failed compile is
// logged with the driver's info log; the shader stays usable as an object, and a
// program linked with it fails its link.

#include "engine/render/GlApi.h"

#include <cstddef>
#include <cstdint>

namespace zek::render {

class Shader {
public:
    enum Type : int32_t { Vertex = 0, Fragment = 1 };

    // A length of 0 means the text is NUL-terminated. A type other than 0 or 1
    // asks GL for shader type 0, which it rejects.
    Shader(int32_t type, const char* source, size_t length, const GlApi& gl = GlApi::system());
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    int32_t type() const { return m_type; }
    GLuint name() const { return m_name; }
    bool compiled() const { return m_compiled; }

private:
    const GlApi* m_gl;
    int32_t m_type;
    GLuint m_name;
    bool m_compiled = false;
};

} // namespace zek::render
