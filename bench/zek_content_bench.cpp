// Content loading and model drawing.
//
// Load: 200 model files and 50 level files, written once to a temporary folder
// (warm in the disk cache after the first pass), requested through the
// resource manager and stepped until idle: the loader thread reads and the
// update and render steps build levels and models (over an inert renderer, so
// GL time is left out). Reports wall time per batch and file bytes per second.
//
// Draw: one frame of 136 skinned tile objects (two bones, three meshes each),
// over a GL table that only counts calls, so the CPU time is the engine's own:
// bone and skin matrices, palettes, parameters and the draw calls.

#include "content/ClipWriter.h"
#include "content/GeometryWriter.h"
#include "content/LevelWriter.h"
#include "content/MaterialWriter.h"
#include "content/MeshWriter.h"
#include "content/ModelWriter.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/file/FileManager.h"
#include "engine/framework/Context.h"
#include "engine/level/Level.h"
#include "engine/level/LevelResource.h"
#include "engine/model/Model.h"
#include "engine/model/ModelObject.h"
#include "engine/model/ModelResource.h"
#include "engine/render/GlApi.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/resource/ResourceManager.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zek;
using content::GeometryWriter;
using content::ModelWriter;

constexpr std::uint32_t rootBone = 0x100;
constexpr std::uint32_t faceBone = 0x200;

std::uint64_t glCalls = 0;
// Starts at 1 because GL reserves name 0 for no object. All kinds of object draw from this one
// counter, so no two share a name.
GLuint nextName = 1;

// Only declared, so count() on a table entry that is not a plain function pointer fails to
// compile. The specialization below takes the signature apart to make a stub of exactly the same
// type.
template<typename F> struct Count;
template<typename R, typename... A> struct Count<R (*)(A...)> {
    static R call(A...)
    {
        ++glCalls;
        // Gives zero or null for value types and is also valid for void, so one body serves every
        // signature.
        return R();
    }
};
template<typename F> void count(F& entry)
{
    entry = &Count<F>::call;
}

render::GlApi countingTable()
{
    // Entries not replaced below keep what system() put there. An entry that drawing starts to use
    // therefore needs a stub here too, since this benchmark creates no GL context.
    render::GlApi t = render::GlApi::system();
    // Reports success without a GL context, so that the renderer goes on to draw; the inert table
    // further down does the opposite.
    t.initialize = [] { return GLenum(GLEW_OK); };
    count(t.enable), count(t.disable), count(t.blendFunc), count(t.cullFace), count(t.depthFunc);
    count(t.depthMask), count(t.lineWidth), count(t.viewport), count(t.clearColor), count(t.clear);
    count(t.deleteTextures), count(t.bindTexture), count(t.texParameteri), count(t.texImage2D),
        count(t.texEnvf);
    count(t.drawBuffer), count(t.drawElements), count(t.activeTexture), count(t.deleteShader);
    count(t.shaderSource), count(t.compileShader), count(t.getShaderInfoLog), count(t.deleteProgram);
    count(t.attachShader), count(t.linkProgram), count(t.getProgramInfoLog), count(t.useProgram);
    count(t.uniform1i), count(t.uniform1f), count(t.uniform2fv), count(t.uniform3fv), count(t.uniform4fv);
    count(t.uniformMatrix3fv), count(t.uniformMatrix4fv), count(t.uniform1iv), count(t.deleteFramebuffers);
    count(t.bindFramebuffer), count(t.framebufferTexture2D), count(t.drawBuffers), count(t.deleteBuffers);
    count(t.bindBuffer), count(t.bufferData), count(t.enableVertexAttribArray), count(t.vertexAttribPointer);
    // The lambdas from here on do not touch glCalls, so the reported calls per frame leave out
    // queries and object creation. Every query but the texture unit count answers 0.
    t.getIntegerv = [](GLenum pname, GLint* out) { *out = pname == GL_MAX_TEXTURE_IMAGE_UNITS ? 8 : 0; };
    t.genTextures = [](GLsizei n, GLuint* out) {
        for (GLsizei i = 0; i < n; ++i) {
            out[i] = nextName++;
        }
    };
    t.genFramebuffers = t.genTextures;
    t.genBuffers = t.genTextures;
    t.createShader = [](GLenum) { return nextName++; };
    t.createProgram = [] { return nextName++; };
    // Answers every status query with true, so compile and link checks pass although no shader is
    // ever built.
    t.getShaderiv = [](GLuint, GLenum, GLint* out) { *out = GL_TRUE; };
    t.getProgramiv = [](GLuint, GLenum, GLint* out) { *out = GL_TRUE; };
    // Ignores the name and cycles through 0 to 5, so the seventh call gets 0 again and no location
    // goes past 5.
    t.getAttribLocation = [](GLuint, const GLchar*) {
        static GLint next = 0;
        return next++ % 6;
    };
    // Numbers the names in order of first appearance, across all programs: the first gets 0, the
    // second 1. A name seen before keeps its number because emplace does not replace an existing
    // entry.
    t.getUniformLocation = [](GLuint, const GLchar* name) {
        static std::map<std::string, GLint> locations;
        return locations.emplace(name, GLint(locations.size())).first->second;
    };
    return t;
}

const render::GlApi& table()
{
    static const render::GlApi t = countingTable();
    return t;
}

// A tile: a box of three parts (face, back, sides), face and back on their own bone.
ModelWriter tileModel()
{
    content::ClipWriter pose(1, 30.0f);
    pose.bone(rootBone, 0).bone(faceBone, 0);
    std::vector<content::ClipWriter::BonePose> bones(2);
    pose.poseForAllFrames(0, bones);
    // Each part has six rectangles of 26 by 36, even ones at z0 and odd ones at z1, which makes 24
    // vertices and 36 indices. The last argument is the slot in the geometry's bone list that all
    // its vertices follow; only the first mesh below uses slot 1.
    const auto box = [](float z0, float z1, std::uint8_t bone) {
        GeometryWriter g(1);
        g.bone(0).bone(1).bounds({ 0, 0, z0 }, { 26, 36, z1 });
        for (int face = 0; face < 6; ++face) {
            for (int corner = 0; corner < 4; ++corner) {
                g.vertex(GeometryWriter::makeVertex(corner & 1 ? 26.0f : 0.0f, corner & 2 ? 36.0f : 0.0f,
                             face & 1 ? z1 : z0, { 255, 255, 255, 255 }, bone),
                    false);
            }
            // Two triangles with the same winding share the edge between corners 1 and 2. With
            // four vertices per face, the last face starts at 20 and the highest index is 23.
            for (const int i : { 0, 1, 2, 2, 1, 3 }) {
                g.index(static_cast<std::uint16_t>(face * 4 + i));
            }
        }
        return g;
    };
    return ModelWriter()
        .bindPose(pose)
        .material(1,
            content::MaterialWriter()
                .program(render::Renderer::skinnedProgramId)
                .cull(2)
                .depthFunction(2)
                .depthWrite(true))
        .meshes(
            { { ModelWriter::kPlainMesh, 1, content::MeshWriter().geometry(box(0, 2, 1)).boneId(faceBone) },
                { ModelWriter::kPlainMesh, 2, content::MeshWriter().geometry(box(14, 16, 0)) },
                { ModelWriter::kPlainMesh, 3, content::MeshWriter().geometry(box(2, 14, 0)) } });
}

// Builds four groups of five clusters. The model number depends on the level and on n but not on
// the group, so each level names five models four times over: level 3 uses 21 to 25. The step of 7
// keeps the numbers of different levels apart.
content::LevelWriter screenLevel(int index)
{
    content::LevelWriter level;
    level.extent({ 1280, 720, 0 });
    for (int g = 0; g < 4; ++g) {
        content::LevelWriter group(content::LevelWriter::kGroup, static_cast<std::uint32_t>(g + 1));
        group.anchor({ 0.25f * static_cast<float>(g), 0.5f, 0 });
        for (int n = 0; n < 5; ++n) {
            group.child(
                content::LevelWriter(content::LevelWriter::kCluster, static_cast<std::uint32_t>(100 * g + n))
                    .model(static_cast<std::uint32_t>(index * 7 + n))
                    .openAnimation(1)
                    .anchor({ 0.1f * static_cast<float>(n), 0, 0 }));
        }
        level.child(group);
    }
    return level;
}

class InertContext : public framework::Context {
public:
    // The failing initialize keeps the renderer from drawing, so loading is measured without GL
    // time. The table is static and so outlives each renderer made from it.
    std::unique_ptr<render::Renderer> createRenderer() override
    {
        static const render::GlApi inert = [] {
            render::GlApi t = render::GlApi::system();
            t.initialize = [] { return GLenum(GLEW_ERROR_NO_GL_VERSION); };
            return t;
        }();
        return std::make_unique<render::Renderer>(self(), inert);
    }
};

struct Files {
    Files()
    {
        // mkdtemp writes the folder's final name over the X characters in place, so it needs a
        // modifiable buffer and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "qvbench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before anything can ask to load it.
            std::ofstream(root / name, std::ios::binary)
                .write(
                    reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            total += bytes.size();
        };
        // Built once: all 200 model files hold the same bytes under different names, while each
        // level file is built from its own index.
        const auto model = tileModel().build().value();
        for (int i = 0; i < 200; ++i) {
            write("model" + std::to_string(i) + ".tmmdlx", model);
        }
        for (int i = 0; i < 50; ++i) {
            write("level" + std::to_string(i) + ".tmlvlx", screenLevel(i).build().value());
        }
    }
    ~Files() { std::filesystem::remove_all(root); }

    std::filesystem::path root;
    std::uint64_t total = 0;
};

void BM_Load200ModelsAnd50Levels(benchmark::State& state)
{
    // Static, so the files are written once even if the library calls this function repeatedly;
    // the folder is removed when the process exits.
    static Files files;
    auto context = std::make_shared<InertContext>();
    context->getFileManager().setRootDirectory(files.root.string() + "/");
    render::Renderer& renderer = context->getRenderer();
    resource::ResourceManager& manager = context->getResourceManager();
    std::uint64_t loadedBytes = 0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        // Declared inside the loop so that every pass requests new objects. Releasing them at the
        // end of the pass is part of the measured time.
        std::vector<std::shared_ptr<model::ModelResource>> models;
        std::vector<std::shared_ptr<level::Level>> levels;
        for (int i = 0; i < 200; ++i) {
            models.push_back(std::make_shared<model::ModelResource>("model" + std::to_string(i) + ".tmmdlx"));
            manager.request(models.back());
        }
        for (int i = 0; i < 50; ++i) {
            levels.push_back(std::make_shared<level::Level>(context));
            levels.back()->load("level" + std::to_string(i) + ".tmlvlx");
        }
        // Update and draw must both keep running, because loading is finished in these steps and
        // not on the loader thread alone. The yield lets that thread run between rounds.
        while (!manager.isIdle()) {
            manager.onUpdate(context);
            manager.draw(renderer, render::RenderParam());
            std::this_thread::yield();
        }
        // Sizes are added up only after the manager is idle, when the loads have ended. The sum
        // grows over all passes, as SetBytesProcessed expects a total, whereas MB_per_batch below
        // comes from the bytes written once.
        for (const auto& m : models) {
            loadedBytes += m->size();
        }
        for (const auto& l : levels) {
            loadedBytes += l->resource()->size();
            nodes += l->childCount();
        }
        benchmark::DoNotOptimize(nodes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(loadedBytes));
    state.counters["files"] = 250;
    state.counters["MB_per_batch"] = static_cast<double>(files.total) / 1e6;
    context->finalize();
}
// Real time is used because much of the work happens on the loader thread, whose CPU time the
// default clock of the benchmark thread would miss.
BENCHMARK(BM_Load200ModelsAnd50Levels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Draw136SkinnedTiles(benchmark::State& state)
{
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(tileModel().build().value());
    render::Renderer renderer(nullptr, table());
    // One model serves all 136 objects, so its load is done once, before timing starts, and the
    // loop measures only the work per object and per frame.
    auto model = std::make_shared<model::Model>(nullptr, nullptr);
    binary::BinaryReader reader(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
    if (!model->load(reader, renderer)) {
        state.SkipWithError("tile model did not load");
        return;
    }
    std::vector<std::shared_ptr<model::ModelObject>> tiles;
    for (int i = 0; i < 136; ++i) {
        auto tile = std::make_shared<model::ModelObject>();
        tile->setModel(model);
        // Lays the tiles out in 17 columns and 8 rows. Steps of 28 and 38 leave a gap of 2 around
        // the 26 by 36 tile: tile 20 is in column 3, row 1, at (84, 38).
        tile->locator().setPosition(
            { static_cast<float>(i % 17) * 28.0f, static_cast<float>(i / 17) * 38.0f, 0.0f });
        tiles.push_back(tile);
    }
    auto camera = std::make_shared<camera::OrthoCamera>();
    camera->setViewport({ 0, 0, 1280, 720 });
    camera->update();
    std::uint64_t calls = 0;
    for (auto _ : state) {
        // The counter is never reset and already holds the calls made while loading, so each frame
        // takes a difference.
        const std::uint64_t before = glCalls;
        renderer.beginFrame({ 0, 0, 1280, 720 });
        renderer.pushCamera(camera);
        const render::RenderParam param;
        for (const auto& tile : tiles) {
            tile->render(renderer, param);
        }
        renderer.popCamera();
        renderer.endFrame();
        // Overwritten on every pass, so the counter reports the last frame; work done only in the
        // first frame does not show once there are more passes.
        calls = glCalls - before;
    }
    state.counters["gl_calls_per_frame"] = static_cast<double>(calls);
    state.counters["tiles"] = 136;
}
BENCHMARK(BM_Draw136SkinnedTiles)->Unit(benchmark::kMicrosecond);

} // namespace
