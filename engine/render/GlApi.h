#pragma once
// The OpenGL entry points the renderer and its GL objects use, as one table of
// function pointers. The engine calls GL only through a table like this, so that
// tests can put a recording table in place of the driver and count the calls the
// state caches save. A call through the table costs what a call through GLEW costs:
// one indirect call, no virtual dispatch.
//
// The system table starts with every entry beyond OpenGL 1.1 pointing at a stub
// that does nothing; a successful `initialize` (glewInit) replaces them with the
// driver's. A renderer whose initialisation failed therefore never calls through a
// null pointer.

#include <GL/glew.h>

namespace zek::render {

struct GlApi {
    // glewInit; GLEW_OK means the entries below reach the driver.
    GLenum (*initialize)();

    // OpenGL 1.1, from libGL.
    decltype(&::glEnable) enable;
    decltype(&::glDisable) disable;
    decltype(&::glBlendFunc) blendFunc;
    decltype(&::glCullFace) cullFace;
    decltype(&::glDepthFunc) depthFunc;
    decltype(&::glDepthMask) depthMask;
    decltype(&::glLineWidth) lineWidth;
    decltype(&::glViewport) viewport;
    decltype(&::glClearColor) clearColor;
    decltype(&::glClear) clear;
    decltype(&::glGetIntegerv) getIntegerv;
    decltype(&::glGenTextures) genTextures;
    decltype(&::glDeleteTextures) deleteTextures;
    decltype(&::glBindTexture) bindTexture;
    decltype(&::glTexParameteri) texParameteri;
    decltype(&::glTexImage2D) texImage2D;
    decltype(&::glTexEnvf) texEnvf;
    decltype(&::glDrawBuffer) drawBuffer;
    decltype(&::glDrawElements) drawElements;

    // Beyond 1.1, through GLEW.
    PFNGLACTIVETEXTUREPROC activeTexture;
    PFNGLCREATESHADERPROC createShader;
    PFNGLDELETESHADERPROC deleteShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLDELETEPROGRAMPROC deleteProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLGETATTRIBLOCATIONPROC getAttribLocation;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation;
    PFNGLUNIFORM1IPROC uniform1i;
    PFNGLUNIFORM1FPROC uniform1f;
    PFNGLUNIFORM2FVPROC uniform2fv;
    PFNGLUNIFORM3FVPROC uniform3fv;
    PFNGLUNIFORM4FVPROC uniform4fv;
    PFNGLUNIFORMMATRIX3FVPROC uniformMatrix3fv;
    PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv;
    PFNGLUNIFORM1IVPROC uniform1iv;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
    PFNGLDRAWBUFFERSPROC drawBuffers;
    PFNGLGENBUFFERSPROC genBuffers;
    PFNGLDELETEBUFFERSPROC deleteBuffers;
    PFNGLBINDBUFFERPROC bindBuffer;
    PFNGLBUFFERDATAPROC bufferData;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray;
    PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer;

    // The process's table over libGL and GLEW. GLEW's pointers are process-wide,
    // and so is this table; it lives until the process ends, so GL objects may keep
    // a pointer to it.
    static const GlApi& system();
};

} // namespace zek::render
