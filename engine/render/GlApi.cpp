// The system GL table: libGL's 1.1 entry points directly, GLEW's once glewInit
// has succeeded, do-nothing stubs before that.

#include "engine/render/GlApi.h"

namespace zek::render {
namespace {

template <typename F>
struct Stub;

// Matching on the pointer type lets one template produce a do-nothing function with the exact
// signature of each entry.
template <typename R, typename... A>
struct Stub<R (*)(A...)> {
    // R() is zero for a value type and also valid for void. A stubbed createShader therefore
    // answers 0, while a stubbed getShaderiv leaves the caller's output variable as it was.
    static R call(A...) { return R(); }
};

template <typename F>
void stub(F& entry)
{
    entry = &Stub<F>::call;
}

// Declared ahead because makeSystem stores its address, while its body needs systemTable, which in
// turn calls makeSystem.
GLenum initializeSystem();

GlApi makeSystem()
{
    // Every entry starts null, so a member added to GlApi needs an assignment or a stub line in
    // this function to be callable.
    GlApi t {};
    t.initialize = &initializeSystem;
    t.enable = &::glEnable;
    t.disable = &::glDisable;
    t.blendFunc = &::glBlendFunc;
    t.cullFace = &::glCullFace;
    t.depthFunc = &::glDepthFunc;
    t.depthMask = &::glDepthMask;
    t.lineWidth = &::glLineWidth;
    t.viewport = &::glViewport;
    t.clearColor = &::glClearColor;
    t.clear = &::glClear;
    t.getIntegerv = &::glGetIntegerv;
    t.genTextures = &::glGenTextures;
    t.deleteTextures = &::glDeleteTextures;
    t.bindTexture = &::glBindTexture;
    t.texParameteri = &::glTexParameteri;
    t.texImage2D = &::glTexImage2D;
    t.texEnvf = &::glTexEnvf;
    t.drawBuffer = &::glDrawBuffer;
    t.drawElements = &::glDrawElements;

    // GLEW's own pointers are not loaded until glewInit has run, so these entries cannot be copied
    // from it yet. Each one listed here also needs a take line in initializeSystem, or it remains
    // a stub for good.
    stub(t.activeTexture);
    stub(t.createShader);
    stub(t.deleteShader);
    stub(t.shaderSource);
    stub(t.compileShader);
    stub(t.getShaderiv);
    stub(t.getShaderInfoLog);
    stub(t.createProgram);
    stub(t.deleteProgram);
    stub(t.attachShader);
    stub(t.linkProgram);
    stub(t.getProgramiv);
    stub(t.getProgramInfoLog);
    stub(t.useProgram);
    stub(t.getAttribLocation);
    stub(t.getUniformLocation);
    stub(t.uniform1i);
    stub(t.uniform1f);
    stub(t.uniform2fv);
    stub(t.uniform3fv);
    stub(t.uniform4fv);
    stub(t.uniformMatrix3fv);
    stub(t.uniformMatrix4fv);
    stub(t.uniform1iv);
    stub(t.genFramebuffers);
    stub(t.deleteFramebuffers);
    stub(t.bindFramebuffer);
    stub(t.framebufferTexture2D);
    stub(t.drawBuffers);
    stub(t.genBuffers);
    stub(t.deleteBuffers);
    stub(t.bindBuffer);
    stub(t.bufferData);
    stub(t.enableVertexAttribArray);
    stub(t.vertexAttribPointer);
    return t;
}

GlApi& systemTable()
{
    // Built on the first call, which C++ makes thread-safe, so use does not depend on the order of
    // static initialisation.
    static GlApi table = makeSystem();
    return table;
}

// An entry GLEW could not find keeps its stub, so a driver without framebuffer
// objects draws less instead of jumping to null.
template <typename F>
void take(F& entry, F loaded)
{
    if (loaded != nullptr) {
        entry = loaded;
    }
}

GLenum initializeSystem()
{
    // glewInit needs a current GL context on the calling thread. On failure the function leaves
    // before touching the table, so the stubs stay in place.
    const GLenum result = glewInit();
    if (result != GLEW_OK) {
        return result;
    }
    // The table is changed in place, so objects that already hold a pointer from GlApi::system()
    // reach the driver without fetching it again.
    GlApi& t = systemTable();
    // The gl names from here on stand for GLEW's pointer variables, whose values are copied now,
    // so these lines must come after glewInit.
    take(t.activeTexture, glActiveTexture);
    take(t.createShader, glCreateShader);
    take(t.deleteShader, glDeleteShader);
    take(t.shaderSource, glShaderSource);
    take(t.compileShader, glCompileShader);
    take(t.getShaderiv, glGetShaderiv);
    take(t.getShaderInfoLog, glGetShaderInfoLog);
    take(t.createProgram, glCreateProgram);
    take(t.deleteProgram, glDeleteProgram);
    take(t.attachShader, glAttachShader);
    take(t.linkProgram, glLinkProgram);
    take(t.getProgramiv, glGetProgramiv);
    take(t.getProgramInfoLog, glGetProgramInfoLog);
    take(t.useProgram, glUseProgram);
    take(t.getAttribLocation, glGetAttribLocation);
    take(t.getUniformLocation, glGetUniformLocation);
    take(t.uniform1i, glUniform1i);
    take(t.uniform1f, glUniform1f);
    take(t.uniform2fv, glUniform2fv);
    take(t.uniform3fv, glUniform3fv);
    take(t.uniform4fv, glUniform4fv);
    take(t.uniformMatrix3fv, glUniformMatrix3fv);
    take(t.uniformMatrix4fv, glUniformMatrix4fv);
    take(t.uniform1iv, glUniform1iv);
    take(t.genFramebuffers, glGenFramebuffers);
    take(t.deleteFramebuffers, glDeleteFramebuffers);
    take(t.bindFramebuffer, glBindFramebuffer);
    take(t.framebufferTexture2D, glFramebufferTexture2D);
    take(t.drawBuffers, glDrawBuffers);
    take(t.genBuffers, glGenBuffers);
    take(t.deleteBuffers, glDeleteBuffers);
    take(t.bindBuffer, glBindBuffer);
    take(t.bufferData, glBufferData);
    take(t.enableVertexAttribArray, glEnableVertexAttribArray);
    take(t.vertexAttribPointer, glVertexAttribPointer);
    return result;
}

} // namespace

const GlApi& GlApi::system()
{
    return systemTable();
}

} // namespace zek::render
