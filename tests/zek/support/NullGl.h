#pragma once
// A GL table whose initialisation fails, so a renderer made with it is safe to use
// without a GL context (it draws nothing; submit still calls draw).

#include "engine/render/GlApi.h"

namespace zektest {

inline const zek::render::GlApi& nullGl()
{
    static const zek::render::GlApi table = [] {
        zek::render::GlApi gl = zek::render::GlApi::system();
        gl.initialize = []() -> GLenum { return GLEW_ERROR_NO_GL_VERSION; };
        return gl;
    }();
    return table;
}

} // namespace zektest
