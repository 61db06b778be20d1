// A frame of 500 textured quads with mixed materials, drawn through the renderer
// with its caches, over a GL table that only counts calls (the driver's own time
// is left out, so the CPU time is the engine's). Reports GL calls per frame, the
// state-changing calls among them, and CPU time per frame.
//
// Materials: 8 kinds from 2 programs (flat and textured), 4 blend modes and
// 2 cull modes, over 12 textures on an implementation with 8 texture units.
// "Grouped" draws runs of 25 quads with one material (a sorted UI); "Interleaved"
// changes material on every quad (the worst case for the caches).

#include "engine/camera/OrthoCamera.h"
#include "engine/render/GlApi.h"
#include "engine/render/Image.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using zek::render::GlApi;

struct Counts {
    uint64_t calls = 0;
    uint64_t state = 0;
    GLuint nextName = 1;
};
Counts counts;

template<typename F, bool State> struct Count;

template<typename R, typename... A, bool State> struct Count<R (*)(A...), State> {
    static R call(A...)
    {
        ++counts.calls;
        if constexpr (State) {
            ++counts.state;
        }
        return R();
    }
};

template<bool State = false, typename F> void count(F& entry)
{
    entry = &Count<F, State>::call;
}

GlApi countingTable()
{
    GlApi t {};
    t.initialize = [] { return GLenum(GLEW_OK); };
    count(t.viewport);
    count(t.clearColor);
    count(t.clear);
    count(t.deleteTextures);
    count(t.texImage2D);
    count(t.drawBuffer);
    count(t.drawElements);
    count(t.activeTexture);
    count(t.deleteShader);
    count(t.shaderSource);
    count(t.compileShader);
    count(t.getShaderInfoLog);
    count(t.deleteProgram);
    count(t.attachShader);
    count(t.linkProgram);
    count(t.getProgramInfoLog);
    count(t.uniform1i);
    count(t.uniform1f);
    count(t.uniform2fv);
    count(t.uniform3fv);
    count(t.uniform4fv);
    count(t.uniformMatrix3fv);
    count(t.uniformMatrix4fv);
    count(t.uniform1iv);
    count(t.deleteFramebuffers);
    count(t.bindFramebuffer);
    count(t.framebufferTexture2D);
    count(t.drawBuffers);
    count(t.deleteBuffers);
    count(t.bindBuffer);
    count(t.bufferData);
    count(t.enableVertexAttribArray);
    count(t.vertexAttribPointer);
    // Calls the caches exist to save.
    count<true>(t.enable);
    count<true>(t.disable);
    count<true>(t.blendFunc);
    count<true>(t.cullFace);
    count<true>(t.depthFunc);
    count<true>(t.depthMask);
    count<true>(t.lineWidth);
    count<true>(t.bindTexture);
    count<true>(t.useProgram);
    count<true>(t.texParameteri);
    count<true>(t.texEnvf);
    // Queries that need answers.
    t.getIntegerv = [](GLenum pname, GLint* out) {
        ++counts.calls;
        *out = pname == GL_MAX_TEXTURE_IMAGE_UNITS ? 8 : 0;
    };
    t.genTextures = [](GLsizei n, GLuint* out) {
        ++counts.calls;
        for (GLsizei i = 0; i < n; ++i) {
            out[i] = counts.nextName++;
        }
    };
    t.genFramebuffers = t.genTextures;
    t.genBuffers = t.genTextures;
    t.createShader = [](GLenum) { return ++counts.calls, counts.nextName++; };
    t.createProgram = [] { return ++counts.calls, counts.nextName++; };
    t.getShaderiv = [](GLuint, GLenum, GLint* out) { ++counts.calls, *out = GL_TRUE; };
    t.getProgramiv = [](GLuint, GLenum, GLint* out) { ++counts.calls, *out = GL_TRUE; };
    t.getAttribLocation = [](GLuint, const GLchar*) { return ++counts.calls, GLint(0); };
    // Every name its own location, as a linked program gives.
    t.getUniformLocation = [](GLuint, const GLchar* name) {
        static std::map<std::string, GLint> locations;
        ++counts.calls;
        return locations.emplace(name, GLint(locations.size())).first->second;
    };
    return t;
}

struct Scene {
    explicit Scene(int run)
    {
        renderer = std::make_unique<zek::render::Renderer>(nullptr, table);
        camera = std::make_shared<zek::camera::OrthoCamera>();
        camera->setViewport({ 0, 0, 1280, 720 });
        camera->update();
        for (int i = 0; i < 12; ++i) {
            auto image = std::make_shared<zek::render::Image>();
            image->upload(*renderer, zek::render::Image::Rgba8, { 64, 64 }, nullptr, false);
            auto texture = std::make_shared<zek::render::Texture>(image);
            auto array = std::make_shared<zek::render::TextureArray>();
            array->append(texture);
            textures.push_back(array);
        }
        using namespace zek::render;
        const BlendMode blends[] = { BlendMode::Alpha, BlendMode::Add, BlendMode::Off, BlendMode::AlphaAdd };
        for (int m = 0; m < 8; ++m) {
            RenderParam param;
            param.setDefaults();
            param.setProgramId(m % 2 == 0 ? Renderer::texturedProgramId : Renderer::flatProgramId);
            param.setBlendMode(blends[m % 4]);
            param.setCullMode(m < 4 ? CullMode::Off : CullMode::Back);
            materials.push_back(param);
        }
        for (int i = 0; i < 500; ++i) {
            const int material = (i / run) % 8;
            RenderParam param = materials[static_cast<size_t>(material)];
            param.setTextures(textures[static_cast<size_t>((i / run + i % 3) % 12)]);
            param.setColor({ 1, 1, 1, (i % 5) / 4.0f });
            quads.push_back({ glm::vec4(float(i % 40) * 32, float(i / 40) * 32, 30, 30), param });
        }
        // The quad geometry and white texture are made on the first draw.
        frame();
    }

    void frame()
    {
        renderer->beginFrame({ 0, 0, 1280, 720 });
        renderer->pushCamera(camera);
        zek::render::ScreenQuad& quad = renderer->getScreenQuad();
        for (const auto& [rect, param] : quads) {
            quad.drawTexture(rect, param);
        }
        renderer->popCamera();
        renderer->endFrame();
    }

    GlApi table = countingTable();
    std::unique_ptr<zek::render::Renderer> renderer;
    std::shared_ptr<zek::camera::OrthoCamera> camera;
    std::vector<std::shared_ptr<zek::render::TextureArray>> textures;
    std::vector<zek::render::RenderParam> materials;
    std::vector<std::pair<glm::vec4, zek::render::RenderParam>> quads;
};

void frameBench(benchmark::State& state, int run)
{
    Scene scene(run);
    counts.calls = 0;
    counts.state = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        scene.frame();
        ++frames;
    }
    state.counters["gl_calls/frame"] = double(counts.calls) / double(frames);
    state.counters["state_calls/frame"] = double(counts.state) / double(frames);
    state.counters["quads"] = 500;
}

void BM_Frame500QuadsGrouped(benchmark::State& state)
{
    frameBench(state, 25);
}
BENCHMARK(BM_Frame500QuadsGrouped)->Unit(benchmark::kMicrosecond);

void BM_Frame500QuadsInterleaved(benchmark::State& state)
{
    frameBench(state, 1);
}
BENCHMARK(BM_Frame500QuadsInterleaved)->Unit(benchmark::kMicrosecond);

} // namespace
