// Movie frames in a cluster rectangle over a recording GL table: the frame's picture rectangle
// becomes the quad's texture coordinates, the library's texture is wrapped once per size, and a
// closed clip finishes the object for good.

#include "../../zek/render/RecordingGl.h"
#include "../support/FakeMovieClip.h"

#include "engine/model/Mesh.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "kren/cluster/MeshTypes.h"
#include "kren/cluster/MovieMeshObject.h"
#include "kren/cluster/UserMesh.h"
#include "kren/movie/MovieObject.h"
#include "kren/render/ExternalImage.h"

#include <gtest/gtest.h>

#include <vkmedia/IMovieClip.h>

namespace {

class MovieMesh : public ::testing::Test {
protected:
    void SetUp() override
    {
        mesh->setMaterial(std::make_shared<zek::render::Material>());
        mesh->setSize({ 100.0f, 50.0f });
        object = std::dynamic_pointer_cast<kren::cluster::MovieMeshObject>(mesh->createObject(nullptr));
        ASSERT_TRUE(object);
        object->clip = movie;
        clip.ready = true;
        clip.texture = 7;
        clip.width = 512;
        clip.height = 256;
        clip.right = 320;
        clip.bottom = 180;
    }
    void draw() { object->draw(renderer, zek::render::RenderParam()); }

    qvtest::RecordingGl gl;
    zek::render::Renderer renderer { nullptr, gl.table };
    std::shared_ptr<kren::cluster::UserMesh> mesh
        = std::make_shared<kren::cluster::UserMesh>(nullptr, kren::cluster::meshType::movie, 1);
    krentest::FakeMovieClip clip;
    std::shared_ptr<kren::movie::MovieObject> movie
        = std::make_shared<kren::movie::MovieObject>(&clip, false);
    std::shared_ptr<kren::cluster::MovieMeshObject> object;
};

TEST_F(MovieMesh, NothingBeforeTheClipHasATexture)
{
    clip.texture = 0;
    draw();
    EXPECT_FALSE(object->builtMesh());
    EXPECT_EQ(object->movieFlags(), 0u);
}

TEST_F(MovieMesh, TheFramesRectangleBecomesTheTextureCoordinates)
{
    draw();
    ASSERT_TRUE(object->builtMesh());
    ASSERT_TRUE(object->image());
    EXPECT_EQ(object->image()->name(), 7u);
    EXPECT_EQ(object->image()->size(), glm::ivec2(512, 256));
    EXPECT_TRUE(object->image()->isRetained());
    EXPECT_EQ(object->textureRect(), glm::vec4(0.0f, 0.0f, 320.0f / 512.0f, 180.0f / 256.0f));
    EXPECT_EQ(object->uvOffset(), glm::vec2(0.0f));
    EXPECT_EQ(object->movieFlags(), kren::cluster::MovieMeshObject::hasFrameFlag);

    // A new texture of the same size keeps the image; a moved picture of the same size is an offset.
    const auto image = object->image();
    const auto built = object->builtMesh();
    clip.texture = 8;
    clip.left = 64;
    clip.right = 384;
    draw();
    EXPECT_EQ(object->image(), image);
    EXPECT_EQ(object->image()->name(), 8u);
    EXPECT_EQ(object->builtMesh(), built);
    EXPECT_EQ(object->uvOffset(), glm::vec2(64.0f / 512.0f, 0.0f));

    // Another texture size makes a new image and rebuilds the quad.
    clip.width = 1024;
    draw();
    EXPECT_NE(object->image(), image);
    EXPECT_NE(object->builtMesh(), built);
    EXPECT_EQ(object->textureRect(), glm::vec4(64.0f / 1024.0f, 0.0f, 320.0f / 1024.0f, 180.0f / 256.0f));
    EXPECT_EQ(object->uvOffset(), glm::vec2(0.0f));
}

TEST_F(MovieMesh, AClosedClipFinishesTheObject)
{
    draw();
    movie->clipReference() = nullptr; // what the library's close does
    draw();
    EXPECT_EQ(object->movieFlags() & kren::cluster::MovieMeshObject::finishedFlag,
        kren::cluster::MovieMeshObject::finishedFlag);
    EXPECT_FALSE(object->image());
    EXPECT_FALSE(object->createTexture(renderer));
    // Finished is final, even when a clip appears again.
    movie->clipReference() = &clip;
    draw();
    EXPECT_FALSE(object->image());
}

TEST_F(MovieMesh, NoMovieObjectDrawsNothing)
{
    object->clip.reset();
    draw();
    EXPECT_FALSE(object->builtMesh());
    EXPECT_FALSE(object->image());
}

} // namespace
