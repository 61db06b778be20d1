// Feeds arbitrary bytes to the content loaders: the first byte picks a model,
// a cluster file or a level file; the rest is the file. Clusters and levels
// load through a real context whose file manager serves the input from memory
// under a level, a cluster and a texture name, so the level and cluster files
// a level refers to and the textures a cluster names are followed as in the
// game (nothing is read from disk). A loaded model is then instanced and drawn
// over an inert renderer, and a level laid out, opened, searched and closed, so
// that whatever the loaders accepted is also used.

#include "engine/binary/BinaryReader.h"
#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/cluster/ClusterResource.h"
#include "engine/file/FileManager.h"
#include "engine/framework/Context.h"
#include "engine/level/Level.h"
#include "engine/model/ModelObject.h"
#include "engine/render/GlApi.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/resource/ResourceManager.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

const zek::render::GlApi& inertGl()
{
    static const zek::render::GlApi table = [] {
        zek::render::GlApi gl = zek::render::GlApi::system();
        gl.initialize = []() -> GLenum { return GLEW_ERROR_NO_GL_VERSION; };
        return gl;
    }();
    return table;
}

// A context that draws nothing and reads only memory files.
class MemoryContext : public zek::framework::Context {
public:
    std::unique_ptr<zek::render::Renderer> createRenderer() override
    {
        return std::make_unique<zek::render::Renderer>(self(), inertGl());
    }
};

class FuzzLevel : public zek::level::Level {
public:
    FuzzLevel(const std::shared_ptr<zek::framework::Context>& context,
        std::shared_ptr<zek::cluster::ClusterManager> manager)
        : Level(context)
        , m_manager(std::move(manager))
    {
    }
    std::shared_ptr<zek::cluster::ClusterManager> getClusterManager() override { return m_manager; }

private:
    std::shared_ptr<zek::cluster::ClusterManager> m_manager;
};

void useModel(const std::shared_ptr<zek::model::Model>& model, zek::render::Renderer& renderer)
{
    auto object = std::make_shared<zek::model::ModelObject>();
    object->setModel(model);
    object->advance({ 16.0, 1000.0 });
    object->render(renderer, zek::render::RenderParam());
    model->render(renderer, zek::render::RenderParam());
}

// Runs update and render steps until every request is done, for at most two
// seconds (the loader thread runs on its own).
void loadAll(MemoryContext& context)
{
    zek::resource::ResourceManager& resources = context.getResourceManager();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!resources.isIdle() && std::chrono::steady_clock::now() < until) {
        resources.onUpdate(context.self());
        resources.draw(context.getRenderer(), zek::render::RenderParam());
        std::this_thread::yield();
    }
}

void useCluster(const std::shared_ptr<zek::cluster::ClusterManager>& manager,
    const std::shared_ptr<zek::cluster::Cluster>& cluster, zek::render::Renderer& renderer)
{
    useModel(cluster, renderer);
    auto object = manager->makeObject(cluster);
    for (std::uint32_t id = 0; id < 4; ++id) {
        object->playAnimation(id);
        object->advance({ 100.0, 1000.0 });
    }
    manager->hitTest({ 1.0f, 1.0f });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    // A copy that owns the bytes, as a resource's buffer would; it outlives the context.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(data + 1, data + size);
    const auto length = static_cast<std::uint32_t>(bytes->size());
    auto context = std::make_shared<MemoryContext>();
    zek::file::FileManager& files = context->getFileManager();
    files.setRootDirectory("/nonexistent/");
    // The names a level "a.tmlvlx" reaches: itself, a cluster "a" beside it, a texture "a" beside that.
    for (const char* name : { "a.tmlvlx", "/a.tmclsx", "a.tmclsx", "/a.bin", "a.bin" }) {
        files.addMemoryFile(name, bytes->data(), length);
    }
    zek::render::Renderer& renderer = context->getRenderer();
    switch (data[0] % 3) {
    case 0: {
        zek::binary::BinaryReader reader(bytes->data(), length);
        auto model = std::make_shared<zek::model::Model>(context, nullptr);
        model->load(reader, renderer);
        useModel(model, renderer);
        break;
    }
    case 1: {
        auto manager = std::make_shared<zek::cluster::ClusterManager>(context);
        const auto resource = manager->loadCluster("a.tmclsx");
        loadAll(*context);
        if (resource) {
            for (const auto& model : resource->models()) {
                useCluster(manager, model.second, renderer);
            }
        }
        break;
    }
    default: {
        auto manager = std::make_shared<zek::cluster::ClusterManager>(context);
        auto level = std::make_shared<FuzzLevel>(context, manager);
        level->load("a.tmlvlx");
        loadAll(*context);
        level->layout();
        level->open();
        level->findObject(1);
        level->findNode(0, 1);
        level->close();
        break;
    }
    }
    context->finalize();
    return 0;
}
