// A game model object loads its model through the context's resource manager, on the loader thread:
// the model is a game model whose textures come from the texture folder beside the model file, the
// object is ready once those textures have loaded, and the upload's callable runs once.

#include "../../zek/support/NullGl.h"
#include "../support/TestContext.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "content/GeometryWriter.h"
#include "content/MaterialWriter.h"
#include "content/MeshWriter.h"
#include "content/ModelWriter.h"
#include "content/PayloadWriter.h"
#include "content/PictureWriter.h"

#include "engine/file/FileManager.h"
#include "engine/model/Model.h"
#include "engine/model/ModelTexture.h"
#include "engine/render/ImageResource.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureArray.h"
#include "engine/resource/ResourceManager.h"
#include "kren/model/Model.h"
#include "kren/model/ModelObject.h"
#include "kren/model/ModelResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The test context with a renderer that has no GL: models build, nothing is drawn.
class LoadContext : public krentest::TestContext {
public:
    std::unique_ptr<zek::render::Renderer> createRenderer() override
    {
        return std::make_unique<zek::render::Renderer>(self(), zektest::nullGl());
    }
};

std::string bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(GameModelLoad, TexturesComeFromTheTextureFolderAndTheObjectIsReadyOnceTheyHaveLoaded)
{
    qvtest::TempDir root;
    auto context = std::make_shared<LoadContext>();
    context->initialize();
    context->getFileManager().setRootDirectory(root.str() + "/");

    content::GeometryWriter quad(1);
    quad.vertex(content::GeometryWriter::makeVertex(0, 0, 0, { 255, 255, 255, 255 }), false)
        .vertex(content::GeometryWriter::makeVertex(1, 0, 0, { 255, 255, 255, 255 }), false)
        .vertex(content::GeometryWriter::makeVertex(1, 1, 0, { 255, 255, 255, 255 }), false);
    for (const std::uint16_t index : { 0, 1, 2 }) {
        quad.index(index);
    }
    const auto model
        = content::ModelWriter()
              .texture({}, "white")
              .material(1, content::MaterialWriter().program(0x70ea0bc8))
              .meshes({ { content::ModelWriter::kPlainMesh, 1, content::MeshWriter().geometry(quad) } })
              .build();
    ASSERT_TRUE(model);
    root.write("resource/model/m/m.tmmdlx", bytesOf(*model));
    const auto picture = content::encodePayload("white", content::writeBmp(1, 1, { 0xFFFFFFFFu }));
    ASSERT_TRUE(picture);
    root.write("resource/model/m/tex001/white.bin", bytesOf(*picture));

    auto object = std::make_shared<kren::model::ModelObject>(context);
    ASSERT_TRUE(object->loadModel("resource/model/m/m.tmmdlx", "tex001"));
    int uploads = 0;
    object->resource()->onUploaded = [&](kren::model::ModelResource& resource) {
        EXPECT_EQ(&resource, object->resource().get());
        ++uploads;
    };
    auto& resources = context->getResourceManager();
    auto& renderer = context->getRenderer();
    // The frame and window steps, one after the other, until the model and its texture are in.
    ASSERT_TRUE(qvtest::waitFor([&] {
        resources.onUpdate(context);
        resources.draw(renderer, zek::render::RenderParam());
        return object->isModelReady();
    }));
    EXPECT_EQ(uploads, 1);
    const auto& built = object->resource()->model();
    ASSERT_TRUE(std::dynamic_pointer_cast<kren::model::Model>(built));
    ASSERT_TRUE(built->textures());
    ASSERT_EQ(built->textures()->size(), 1u);
    const auto texture = std::dynamic_pointer_cast<zek::model::ModelTexture>(built->textures()->at(0));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->imageResource()->path(), "resource/model/m/tex001/white.bin");

    EXPECT_FALSE(object->model());
    object->applyModel();
    EXPECT_EQ(object->model(), built);
    EXPECT_EQ(object->meshObjectCount(), 1u);
    context->finalize();
}

} // namespace
