// Feeds arbitrary bytes to the content loaders: the first byte picks a model,
// a cluster model or a level; the rest is the file. A loaded model is then
// instanced and drawn over an inert renderer, and a level laid out, opened,
// searched and closed, so that whatever the loaders accepted is also used.

#include "engine/binary/BinaryReader.h"
#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/Level.h"
#include "engine/model/ModelObject.h"
#include "engine/render/GlApi.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

void useModel(const std::shared_ptr<zek::model::Model>& model, zek::render::Renderer& renderer)
{
    auto object = std::make_shared<zek::model::ModelObject>();
    object->setModel(model);
    object->advance({ 16.0, 1000.0 });
    object->render(renderer, zek::render::RenderParam());
    model->render(renderer, zek::render::RenderParam());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    // A copy that owns the bytes, as a resource's buffer would.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(data + 1, data + size);
    zek::binary::BinaryReader reader(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
    zek::render::Renderer renderer(nullptr, inertGl());
    switch (data[0] % 3) {
    case 0: {
        auto model = std::make_shared<zek::model::Model>(nullptr, nullptr);
        model->load(reader, renderer);
        useModel(model, renderer);
        break;
    }
    case 1: {
        auto cluster = std::make_shared<zek::cluster::Cluster>(nullptr, nullptr);
        cluster->load(reader, renderer);
        useModel(cluster, renderer);
        auto manager = std::make_shared<zek::cluster::ClusterManager>(nullptr);
        auto object = manager->makeObject(cluster);
        for (std::uint32_t id = 0; id < 4; ++id) {
            object->playAnimation(id);
            object->advance({ 100.0, 1000.0 });
        }
        manager->hitTest({ 1.0f, 1.0f });
        break;
    }
    default: {
        auto level = std::make_shared<zek::level::Level>(nullptr);
        level->load(reader, 0);
        level->layout();
        level->open();
        level->findObject(1);
        level->findNode(0, 1);
        level->close();
        break;
    }
    }
    return 0;
}
