/*
 * Answers and logs GL calls in memory, so that rendering code can be tested by looking at what it
 * would have sent to the driver. A test sets the answer fields, passes the call table to the code
 * under test and then reads the log by name, by count or in full. The table's lambdas capture
 * nothing and reach the log, the answers and the name counter through one static pointer. That
 * pointer has to be set before the first call through the table and stay set until the last one,
 * including the calls made by destructors.
 */
#pragma once
// A GL call table for tests without a GL context: every call is recorded by name
// with its arguments (vector arguments expanded), and the few queries the engine
// makes are answered from settings of the fixture. One recorder is active at a
// time; it installs itself on construction.

#include "engine/render/GlApi.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qvtest {

// Arguments are held as double, which represents every 32-bit integer and every float exactly, so
// tests may compare enums, object names and coordinates with plain equality.
struct GlCall {
    std::string name;
    std::vector<double> args;
};

// Has to outlive whatever calls through its table, because the lambdas dereference the static
// pointer without a check. Create one at a time: the destructor sets the pointer to null whichever
// recorder it names.
class RecordingGl {
public:
    RecordingGl()
    {
        s_active = this;
        // A uniform's location is its index in the list, so u_projectionMatrix gets 0 and
        // u_texture gets 4.
        for (size_t i = 0; i < std::size(engineUniforms); ++i) {
            uniformLocations[engineUniforms[i]] = static_cast<GLint>(i);
        }
        // Attributes are numbered separately from 0, so a_pos and u_projectionMatrix both have
        // location 0.
        for (size_t i = 0; i < std::size(engineAttributes); ++i) {
            attributeLocations[engineAttributes[i]] = static_cast<GLint>(i);
        }
        table = makeTable();
    }
    ~RecordingGl() { s_active = nullptr; }
    // The static pointer holds the address of this object, so a copy would have a log that no call
    // reaches.
    RecordingGl(const RecordingGl&) = delete;
    RecordingGl& operator=(const RecordingGl&) = delete;

    // The lambdas hold no state, so a copy of the table records into the active recorder just as
    // this one does.
    zek::render::GlApi table {};
    // In call order. The initialize entry is the one that leaves no trace here.
    std::vector<GlCall> calls;

    // Answers of the fake driver.
    GLenum initResult = GLEW_OK;
    // Read when the query arrives, so a test has to change it before it constructs the renderer.
    GLint maxTextureUnits = 8;
    // Not 0, so a test can tell a restored binding from a plain bind of framebuffer 0.
    GLint framebufferBinding = 7;
    bool compileSucceeds = true;
    // False also makes every attribute and uniform lookup return -1.
    bool linkSucceeds = true;
    std::string infoLog = "0:3: error: syntax error";
    // Tests may edit both maps; a name that is absent is answered with -1.
    std::map<std::string, GLint> uniformLocations;
    std::map<std::string, GLint> attributeLocations;
    // One counter serves textures, shaders, programs, framebuffers and buffers, so no two objects
    // of a recorder share a name, whatever their kind.
    GLuint nextName = 100;

    size_t count(std::string_view name) const
    {
        return static_cast<size_t>(
            std::count_if(calls.begin(), calls.end(), [&](const GlCall& c) { return c.name == name; }));
    }
    // Calls whose name is one of the given ones.
    size_t countAny(std::initializer_list<std::string_view> names) const
    {
        // Adds up one scan per name, so a name listed twice is counted twice.
        size_t n = 0;
        for (std::string_view name : names) {
            n += count(name);
        }
        return n;
    }
    // Returns copies in call order, which stay valid after clear() or further recording.
    std::vector<GlCall> named(std::string_view name) const
    {
        std::vector<GlCall> out;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
            [&](const GlCall& c) { return c.name == name; });
        return out;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const GlCall& c : calls) {
            out.push_back(c.name);
        }
        return out;
    }
    // Drops the log only. The answers and the name counter carry on, so objects created later
    // still get fresh names.
    void clear() { calls.clear(); }

    // The order is part of the contract, since the index becomes the location: RendererTest
    // expects the sampler array u_texture at 4.
    static constexpr const char* engineUniforms[] = { "u_projectionMatrix", "u_modelViewMatrix",
        "u_normalMatrix", "u_matrixes", "u_texture", "u_color", "u_uvOffset" };
    static constexpr const char* engineAttributes[]
        = { "a_pos", "a_uv", "a_normal", "a_color", "a_matrixIndexes", "a_matrixWeights" };

private:
    static inline RecordingGl* s_active = nullptr;

    // Each argument becomes one double in the order given, so a bool or GLboolean shows up as 0 or
    // 1.
    template<typename... A> static void record(const char* name, A... args)
    {
        s_active->calls.push_back({ name, { static_cast<double>(args)... } });
    }
    // Lays the arguments out as location, count, then count * per values. One 4x4 matrix gives 2 +
    // 16 = 18 entries, and its element 12 is found at args[14].
    static void recordFloats(const char* name, GLint location, GLsizei count, size_t per, const GLfloat* v)
    {
        GlCall call { name, { static_cast<double>(location), static_cast<double>(count) } };
        for (size_t i = 0; i < static_cast<size_t>(count) * per; ++i) {
            call.args.push_back(v[i]);
        }
        s_active->calls.push_back(std::move(call));
    }
    static GLuint name() { return s_active->nextName++; }
    // Copies at most size - 1 characters and then a terminator, so size has to be at least 1. With
    // size 4 the default log is cut to "0:3" and the reported length is 3, which leaves out the
    // terminator as GL does.
    static void writeLog(GLsizei size, GLsizei* length, GLchar* out)
    {
        const std::string& log = s_active->infoLog;
        const GLsizei n = std::min<GLsizei>(size - 1, static_cast<GLsizei>(log.size()));
        std::copy_n(log.data(), n, out);
        out[n] = '\0';
        if (length != nullptr) {
            *length = n;
        }
    }

    // Entries that are not assigned below keep the value that GlApi {} gives them.
    static zek::render::GlApi makeTable()
    {
        zek::render::GlApi t {};
        // Not recorded, so a test of failed initialization can require a completely empty log.
        t.initialize = [] { return s_active->initResult; };
        t.enable = [](GLenum cap) { record("glEnable", cap); };
        t.disable = [](GLenum cap) { record("glDisable", cap); };
        t.blendFunc = [](GLenum s, GLenum d) { record("glBlendFunc", s, d); };
        t.cullFace = [](GLenum mode) { record("glCullFace", mode); };
        t.depthFunc = [](GLenum f) { record("glDepthFunc", f); };
        t.depthMask = [](GLboolean flag) { record("glDepthMask", flag); };
        t.lineWidth = [](GLfloat w) { record("glLineWidth", w); };
        t.viewport = [](GLint x, GLint y, GLsizei w, GLsizei h) { record("glViewport", x, y, w, h); };
        t.clearColor = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) { record("glClearColor", r, g, b, a); };
        t.clear = [](GLbitfield mask) { record("glClear", mask); };
        // The query is logged before it is answered, and a pname without a setting yields 0.
        t.getIntegerv = [](GLenum pname, GLint* out) {
            record("glGetIntegerv", pname);
            if (pname == GL_FRAMEBUFFER_BINDING) {
                *out = s_active->framebufferBinding;
            } else if (pname == GL_MAX_TEXTURE_IMAGE_UNITS) {
                *out = s_active->maxTextureUnits;
            } else {
                *out = 0;
            }
        };
        // Names are drawn first, because the log entry includes the first of them: the first
        // texture of a fresh recorder is logged as { 1, 100 }. Needs n of at least 1, as out[0] is
        // read.
        t.genTextures = [](GLsizei n, GLuint* out) {
            for (GLsizei i = 0; i < n; ++i) {
                out[i] = name();
            }
            record("glGenTextures", n, out[0]);
        };
        // Logs the count and the first name only, so a test finds the deleted texture in args[1].
        t.deleteTextures = [](GLsizei n, const GLuint* names) { record("glDeleteTextures", n, names[0]); };
        t.bindTexture = [](GLenum target, GLuint texture) { record("glBindTexture", target, texture); };
        t.texParameteri
            = [](GLenum target, GLenum pname, GLint v) { record("glTexParameteri", target, pname, v); };
        // Of the pixels, only their presence is logged, as 1 or 0; the contents are not kept.
        t.texImage2D = [](GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                           GLenum format, GLenum type, const void* pixels) {
            record("glTexImage2D", target, level, internal, w, h, border, format, type, pixels != nullptr);
        };
        t.texEnvf = [](GLenum target, GLenum pname, GLfloat v) { record("glTexEnvf", target, pname, v); };
        t.drawBuffer = [](GLenum mode) { record("glDrawBuffer", mode); };
        t.drawElements = [](GLenum mode, GLsizei n, GLenum type, const void*) {
            record("glDrawElements", mode, n, type);
        };
        // Logged relative to GL_TEXTURE0, so GL_TEXTURE2 appears as 2 and can be compared with a
        // unit index.
        t.activeTexture = [](GLenum unit) { record("glActiveTexture", unit - GL_TEXTURE0); };
        t.createShader = [](GLenum type) {
            const GLuint n = name();
            record("glCreateShader", type, n);
            return n;
        };
        t.deleteShader = [](GLuint s) { record("glDeleteShader", s); };
        t.shaderSource
            = [](GLuint s, GLsizei n, const GLchar* const*, const GLint*) { record("glShaderSource", s, n); };
        t.compileShader = [](GLuint s) { record("glCompileShader", s); };
        // A pname other than the compile status is answered as the log length with its terminator:
        // the default text has 24 characters, so the answer is 25.
        t.getShaderiv = [](GLuint s, GLenum pname, GLint* out) {
            record("glGetShaderiv", s, pname);
            *out = pname == GL_COMPILE_STATUS ? (s_active->compileSucceeds ? GL_TRUE : GL_FALSE)
                                              : static_cast<GLint>(s_active->infoLog.size() + 1);
        };
        t.getShaderInfoLog = [](GLuint s, GLsizei size, GLsizei* length, GLchar* out) {
            record("glGetShaderInfoLog", s);
            writeLog(size, length, out);
        };
        t.createProgram = [] {
            const GLuint n = name();
            record("glCreateProgram", n);
            return n;
        };
        t.deleteProgram = [](GLuint p) { record("glDeleteProgram", p); };
        t.attachShader = [](GLuint p, GLuint s) { record("glAttachShader", p, s); };
        t.linkProgram = [](GLuint p) { record("glLinkProgram", p); };
        // Follows the same scheme as getShaderiv, with the link status in place of the compile
        // status.
        t.getProgramiv = [](GLuint p, GLenum pname, GLint* out) {
            record("glGetProgramiv", p, pname);
            *out = pname == GL_LINK_STATUS ? (s_active->linkSucceeds ? GL_TRUE : GL_FALSE)
                                           : static_cast<GLint>(s_active->infoLog.size() + 1);
        };
        t.getProgramInfoLog = [](GLuint p, GLsizei size, GLsizei* length, GLchar* out) {
            record("glGetProgramInfoLog", p);
            writeLog(size, length, out);
        };
        t.useProgram = [](GLuint p) { record("glUseProgram", p); };
        // The log entry holds the program but not the name asked for. A failed link gives -1
        // before the map is consulted.
        t.getAttribLocation = [](GLuint p, const GLchar* n) {
            record("glGetAttribLocation", p);
            if (!s_active->linkSucceeds) {
                return -1;
            }
            const auto found = s_active->attributeLocations.find(n);
            return found != s_active->attributeLocations.end() ? found->second : -1;
        };
        t.getUniformLocation = [](GLuint p, const GLchar* n) {
            record("glGetUniformLocation", p);
            if (!s_active->linkSucceeds) {
                return -1;
            }
            const auto found = s_active->uniformLocations.find(n);
            return found != s_active->uniformLocations.end() ? found->second : -1;
        };
        t.uniform1i = [](GLint l, GLint v) { record("glUniform1i", l, v); };
        t.uniform1f = [](GLint l, GLfloat v) { record("glUniform1f", l, v); };
        t.uniform2fv = [](GLint l, GLsizei n, const GLfloat* v) { recordFloats("glUniform2fv", l, n, 2, v); };
        t.uniform3fv = [](GLint l, GLsizei n, const GLfloat* v) { recordFloats("glUniform3fv", l, n, 3, v); };
        t.uniform4fv = [](GLint l, GLsizei n, const GLfloat* v) { recordFloats("glUniform4fv", l, n, 4, v); };
        // The transpose flag is dropped, and the nine floats are logged in the order they were
        // passed.
        t.uniformMatrix3fv = [](GLint l, GLsizei n, GLboolean, const GLfloat* v) {
            recordFloats("glUniformMatrix3fv", l, n, 9, v);
        };
        t.uniformMatrix4fv = [](GLint l, GLsizei n, GLboolean, const GLfloat* v) {
            recordFloats("glUniformMatrix4fv", l, n, 16, v);
        };
        // Uses the layout of recordFloats for integers: location, count, then the values.
        t.uniform1iv = [](GLint l, GLsizei n, const GLint* v) {
            GlCall call { "glUniform1iv", { static_cast<double>(l), static_cast<double>(n) } };
            for (GLsizei i = 0; i < n; ++i) {
                call.args.push_back(v[i]);
            }
            s_active->calls.push_back(std::move(call));
        };
        t.genFramebuffers = [](GLsizei n, GLuint* out) {
            for (GLsizei i = 0; i < n; ++i) {
                out[i] = name();
            }
            record("glGenFramebuffers", n, out[0]);
        };
        t.deleteFramebuffers = [](GLsizei n, const GLuint* f) { record("glDeleteFramebuffers", n, f[0]); };
        t.bindFramebuffer = [](GLenum target, GLuint f) { record("glBindFramebuffer", target, f); };
        t.framebufferTexture2D
            = [](GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
                  record("glFramebufferTexture2D", target, attachment, textarget, texture, level);
              };
        // The count comes first and each buffer enum follows, so the whole list can be compared.
        t.drawBuffers = [](GLsizei n, const GLenum* bufs) {
            GlCall call { "glDrawBuffers", { static_cast<double>(n) } };
            for (GLsizei i = 0; i < n; ++i) {
                call.args.push_back(bufs[i]);
            }
            s_active->calls.push_back(std::move(call));
        };
        t.genBuffers = [](GLsizei n, GLuint* out) {
            for (GLsizei i = 0; i < n; ++i) {
                out[i] = name();
            }
            record("glGenBuffers", n, out[0]);
        };
        t.deleteBuffers = [](GLsizei n, const GLuint* b) { record("glDeleteBuffers", n, b[0]); };
        t.bindBuffer = [](GLenum target, GLuint b) { record("glBindBuffer", target, b); };
        // Keeps size and usage but not the data pointer, so the uploaded contents can't be
        // checked.
        t.bufferData = [](GLenum target, GLsizeiptr size, const void*, GLenum usage) {
            record("glBufferData", target, size, usage);
        };
        t.enableVertexAttribArray = [](GLuint i) { record("glEnableVertexAttribArray", i); };
        // With a buffer bound, GL takes the pointer as a byte offset into it, which is why it is
        // logged as a number.
        t.vertexAttribPointer
            = [](GLuint i, GLint size, GLenum type, GLboolean norm, GLsizei stride, const void* p) {
                  record("glVertexAttribPointer", i, size, type, norm, stride, reinterpret_cast<size_t>(p));
              };
        return t;
    }
};

} // namespace qvtest
