// A game cluster on the display's driver with the game's shader programs: a panel model with a
// scroll list and a camera picture mesh, loaded through the game cluster's mesh factory. The list's
// items draw inside the list's box at the scroll position; the camera picture, fed a synthetic frame
// as the capture thread would, is cropped around its focus, cross-fades, dims and clears; pixels are
// read back from a render target.

#include "../../zek/gl/RenderGlContext.h"
#include "GlRequirement.h"

#include "content/ClipWriter.h"
#include "content/GeometryWriter.h"
#include "content/MaterialWriter.h"
#include "content/MeshWriter.h"
#include "content/ModelWriter.h"
#include "content/UserMeshWriter.h"

#include "engine/binary/BinaryReader.h"
#include "engine/camera/OrthoCamera.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/file/FileManager.h"
#include "engine/framework/ComponentNode.h"
#include "engine/framework/Context.h"
#include "engine/render/Bitmap.h"
#include "engine/render/BitmapOps.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/Image.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "kren/client/records/UserInfo.h"
#include "kren/cluster/CaptureMeshObject.h"
#include "kren/cluster/Cluster.h"
#include "kren/cluster/LevelIcon.h"
#include "kren/cluster/MeshTypes.h"
#include "kren/cluster/ProfileMeshObject.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/render/Image.h"
#include "kren/render/Renderer.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;
// The tests find a panel's mesh objects again by these keys, so panelModel must use the same ones.
// All meshes hang on the single bone boneId that bindPose defines.
constexpr std::uint32_t boneId = 0x100;
constexpr std::uint32_t scrollKey = 11;
constexpr std::uint32_t captureKey = 12;
constexpr std::uint32_t profileKey = 14;
constexpr glm::ivec2 targetSize { 256, 128 };

// A clip of one frame with one bone in its default pose, so a mesh's place comes from its own
// locator or vertices and from the object that holds it.
content::ClipWriter bindPose()
{
    content::ClipWriter clip(1, 30.0f);
    clip.bone(boneId, 0);
    content::ClipWriter::BonePose pose;
    clip.poseForAllFrames(0, std::span(&pose, 1));
    return clip;
}

// Depth writes are off because the test meshes lie in one plane: draw order decides what covers
// what, and blending can lay one over another.
content::MaterialWriter screenMaterial(std::uint32_t program)
{
    return content::MaterialWriter().program(program).blend(2).cull(1).depthFunction(6).depthWrite(false);
}

// With the anchor at zero, (x, y) is the quad's lower left corner. The probes count on this: the
// picture at (100, 20) of size 64 x 48 covers x 100 to 164 and y 20 to 68.
content::MeshWriter userMesh(float x, float y, float width, float height)
{
    content::UserMeshWriter user;
    user.locator({ x, y, 0, 0, 0, 0, 1, 1, 1, 1, 1 });
    user.size(width, height);
    user.anchor(0.0f, 0.0f);
    user.material(screenMaterial(0x312f2009));
    content::MeshWriter mesh;
    mesh.boneId(boneId);
    user.addTo(mesh);
    return mesh;
}

// A 20 x 20 flat square of one colour, touchable.
content::ModelWriter itemModel(std::array<std::uint8_t, 4> colour)
{
    content::GeometryWriter quad(1);
    quad.bone(0).bounds({ 0, 0, 0 }, { 20, 20, 0 });
    quad.vertex(content::GeometryWriter::makeVertex(0, 0, 0, colour), false)
        .vertex(content::GeometryWriter::makeVertex(20, 0, 0, colour), false)
        .vertex(content::GeometryWriter::makeVertex(20, 20, 0, colour), false)
        .vertex(content::GeometryWriter::makeVertex(0, 20, 0, colour), false);
    // Two triangles that share the diagonal from vertex 0 to vertex 2.
    for (const std::uint16_t index : { 0, 1, 2, 0, 2, 3 }) {
        quad.index(index);
    }
    content::ModelWriter model;
    model.bindPose(bindPose()).material(1, screenMaterial(0x04694142));
    // The mesh key 1 is the one the level icon test looks up.
    model.meshes(
        { { content::ModelWriter::kPlainMesh, 1, content::MeshWriter().geometry(quad).boneId(boneId) } });
    // The model's bounds equal the drawn square, so the same points can serve as pixel probes and
    // as hit tests.
    model.touchable(true).bounds({ 0, 0, 0 }, { 20, 20, 0 });
    return model;
}

// The panel: a 60 x 40 list at (0, 0) and a camera picture of `pictureSize` at (100, 20).
content::ModelWriter panelModel(glm::vec2 pictureSize)
{
    content::ModelWriter model;
    model.bindPose(bindPose());
    // The silent mesh is as large as the whole target and so overlaps the probe points of the
    // other meshes. Its key 13 is used again in the mesh type test.
    model.meshes({ { kren::cluster::meshType::scroll, scrollKey, userMesh(0, 0, 60, 40) },
        { kren::cluster::meshType::capture, captureKey, userMesh(100, 20, pictureSize.x, pictureSize.y) },
        { kren::cluster::meshType::silent, 13, userMesh(0, 0, 256, 128) },
        { kren::cluster::meshType::profile, profileKey, userMesh(180, 20, 40, 30) } });
    return model;
}

// A 320 x 240 frame: rows above `splitRow` in `top`, the rest in `bottom`.
std::shared_ptr<zek::render::Bitmap> frame(
    zek::render::Pixel top, zek::render::Pixel bottom, int splitRow = 0)
{
    auto bitmap = zek::render::makeBitmap({ 320, 240 });
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Row 0 is the top of the picture. With splitRow 60, rows 0 to 59 take `top`; with the
            // default 0 no row does, and the whole frame is `bottom`.
            bitmap->pixels()[y * 320 + x] = y < splitRow ? top : bottom;
        }
    }
    return bitmap;
}

// Holds the GL context, renderer and target for one test, and keeps what load() makes alive until
// TearDown. A test loads models, changes their mesh objects, then calls draw(), reads pixels or
// hit tests, and calls endDraw(), in that order.
class ClusterPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the renderer and the target below need a working GL context.
        QV_NEED_GL_CONTEXT(m_gl.ok());
        m_context = std::make_shared<zek::framework::Context>();
        // Set before the renderer is made, so files it asks for while starting are looked up under
        // the build folder.
        m_context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        m_renderer = std::make_unique<kren::render::Renderer>(m_context);
        ASSERT_TRUE(m_renderer->isReady());
        m_target = std::make_shared<zek::render::RenderTarget>();
        m_target->setColorBuffer(std::make_shared<zek::render::ColorBuffer>(zek::render::Image::Rgba8), 0);
        m_target->setDepthBuffer(std::make_shared<zek::render::DepthBuffer>());
        m_camera = std::make_shared<zek::camera::OrthoCamera>();
        // The camera's viewport has the target's size, so one world unit is one pixel and probe
        // coordinates can be read straight from the model's numbers.
        m_camera->setViewport({ 0, 0, targetSize.x, targetSize.y });
        m_camera->update();
    }
    void TearDown() override
    {
        // Objects go before the clusters they show, and both before the renderer. If SetUp stopped
        // early, these members are still empty and clearing them does nothing.
        m_objects.clear();
        m_clusters.clear();
        m_target.reset();
        m_renderer.reset();
    }

    // Builds the writer's bytes, reads them into a game cluster and wraps that in an object ready
    // to draw. The ASSERT macros need a function returning void, so failures here are recorded
    // with EXPECT and the code goes on.
    std::shared_ptr<zek::cluster::ClusterObject> load(const content::ModelWriter& writer)
    {
        const auto bytes = writer.build();
        EXPECT_TRUE(bytes.has_value());
        // The reader gets a bare pointer and a size, so the bytes must outlive it. Holding them by
        // shared_ptr keeps each buffer in place when m_bytes grows.
        m_bytes.push_back(std::make_shared<std::vector<std::uint8_t>>(bytes.value()));
        auto cluster = std::make_shared<kren::cluster::Cluster>(m_context, nullptr);
        zek::binary::BinaryReader reader(
            m_bytes.back()->data(), static_cast<std::uint32_t>(m_bytes.back()->size()));
        EXPECT_TRUE(cluster->load(reader, *m_renderer));
        auto object = std::make_shared<zek::cluster::ClusterObject>(m_owner);
        object->setModel(cluster);
        m_clusters.push_back(cluster);
        m_objects.push_back(object);
        return object;
    }

    // `colour`: what the object's clip multiplies into its meshes (a fading clip's alpha).
    void draw(const std::shared_ptr<zek::cluster::ClusterObject>& object, glm::vec4 colour = glm::vec4(1.0f))
    {
        // The frame, target and camera stay in force on return: pixel() reads the bound target and
        // the list's hit tests use the pushed camera. Each draw() therefore needs its endDraw()
        // before the next one.
        m_renderer->beginFrame({ 0, 0, targetSize.x, targetSize.y });
        m_renderer->pushRenderTarget(m_target, targetSize);
        m_renderer->pushCamera(m_camera);
        // Opaque black is the background the `black` probes expect where nothing has been drawn.
        m_renderer->clear({ 0, 0, 0, 1 }, true);
        zek::render::RenderParam param;
        param.setDefaults();
        // Set after setDefaults, so the defaults can't replace the colour.
        param.setColor(colour);
        object->render(*m_renderer, param);
        glFinish();
    }
    // Undoes draw()'s steps in reverse order.
    void endDraw()
    {
        m_renderer->popCamera();
        m_renderer->popRenderTarget();
        m_renderer->endFrame();
    }
    // Reads one pixel of the target bound by draw(), so it is valid only before endDraw(). GL
    // counts y from the bottom, so a larger y is higher in the picture.
    Pixel pixel(int x, int y)
    {
        std::array<std::uint8_t, 4> p {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return { p[0], p[1], p[2], p[3] };
    }
    // Compares red, green and blue with a tolerance of 3 for blending and filtering, and ignores
    // alpha: 128 matches 131 but not 132.
    static bool near(const Pixel& a, const Pixel& b)
    {
        for (size_t i = 0; i < 3; ++i) {
            if (std::abs(a[i] - b[i]) > 3) {
                return false;
            }
        }
        return true;
    }

    // Members are destroyed in reverse order, so declaring the GL context first makes it outlive
    // the members that may hold GL resources.
    qvtest::RenderGlContext m_gl;
    std::shared_ptr<zek::framework::Context> m_context;
    std::unique_ptr<kren::render::Renderer> m_renderer;
    std::shared_ptr<zek::render::RenderTarget> m_target;
    std::shared_ptr<zek::camera::OrthoCamera> m_camera;
    std::shared_ptr<zek::framework::ComponentNode> m_owner
        = std::make_shared<zek::framework::ComponentNode>();
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> m_bytes;
    std::vector<std::shared_ptr<zek::model::Model>> m_clusters;
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> m_objects;
};

// Tests that compare with EXPECT_EQ instead of near() check alpha too, so there the target must
// also have stayed opaque.
const Pixel black { 0, 0, 0, 255 };
const Pixel red { 255, 0, 0, 255 };
const Pixel green { 0, 255, 0, 255 };
const Pixel blue { 0, 0, 255, 255 };

TEST_F(ClusterPixels, TheMeshTypesMakeTheGamesObjects)
{
    const auto panel = load(panelModel({ 64, 48 }));
    // The silent mesh loads but has no object.
    EXPECT_EQ(panel->meshObjectCount(), 3u);
    // The cast gives null both when the mesh has no object and when the factory made another
    // class, so each check covers both.
    EXPECT_TRUE(
        std::dynamic_pointer_cast<kren::cluster::ProfileMeshObject>(panel->findMeshObject(profileKey, 0)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<kren::cluster::ScrollMeshObject>(panel->findMeshObject(scrollKey, 0)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<kren::cluster::CaptureMeshObject>(panel->findMeshObject(captureKey, 0)));
    EXPECT_FALSE(panel->findMeshObject(13, 0));
}

TEST_F(ClusterPixels, ScrollListItemsDrawInsideTheListAtTheScrollPosition)
{
    const auto panel = load(panelModel({ 64, 48 }));
    panel->locator().setPosition({ 10.0f, 30.0f, 0.0f });
    const auto list
        = std::dynamic_pointer_cast<kren::cluster::ScrollMeshObject>(panel->findMeshObject(scrollKey, 0));
    ASSERT_TRUE(list);
    const auto first = load(itemModel({ 255, 0, 0, 255 }));
    const auto second = load(itemModel({ 0, 255, 0, 255 }));
    // List coordinates: with the panel at (10, 30) this item covers x 60 to 80 and y 40 to 60 on
    // the target. The box ends at x 70 and cuts it in half. The first item covers x 10 to 30 and y
    // 30 to 50.
    second->locator().setPosition({ 50.0f, 10.0f, 0.0f });
    list->addItem(first);
    list->addItem(second);

    draw(panel);
    struct Probe {
        int x, y;
        Pixel expected;
        const char* where;
    };
    // The list's box is (10, 30)-(70, 70) on the target.
    const Probe before[] = {
        { 15, 35, red, "first item" },
        { 65, 45, green, "second item inside the box" },
        { 75, 45, black, "second item cut at the box's right edge" },
        { 5, 35, black, "left of the box" },
    };
    for (const Probe& p : before) {
        EXPECT_EQ(pixel(p.x, p.y), p.expected) << p.where;
    }
    // Hit tests go through the same camera: the point (65, 45) is on the second item.
    EXPECT_EQ(list->hitTestItems({ 65.0f, 45.0f }), second);
    EXPECT_EQ(list->hitTestItems({ 15.0f, 35.0f }), first);
    // Inside the box but on neither item: the first ends at x 30 and the second begins at x 60.
    EXPECT_FALSE(list->hitTestItems({ 40.0f, 60.0f }));
    endDraw();

    // A range of 40 leaves room for the 16 pixel step. The first item then spans x -6 to 14, of
    // which 10 to 14 lies in the box, and the second spans x 44 to 64.
    list->scrollMax = { 40.0f, 0.0f };
    EXPECT_TRUE(list->scrollBy(1.0f, 0.0f)); // 16 pixels
    draw(panel);
    const Probe after[] = {
        { 12, 35, red, "what is left of the first item" },
        { 22, 35, black, "the first item scrolled out" },
        { 46, 45, green, "the second item moved left" },
    };
    for (const Probe& p : after) {
        EXPECT_EQ(pixel(p.x, p.y), p.expected) << p.where;
    }
    EXPECT_EQ(list->hitTestItems({ 46.0f, 45.0f }), second);
    endDraw();
}

// A closed window's list fades out with its close clip and is held hidden; its rows go with it
// rather than stay drawn over the screen below.
TEST_F(ClusterPixels, ScrollListItemsFadeWithTheList)
{
    const auto panel = load(panelModel({ 64, 48 }));
    panel->locator().setPosition({ 10.0f, 30.0f, 0.0f });
    const auto list
        = std::dynamic_pointer_cast<kren::cluster::ScrollMeshObject>(panel->findMeshObject(scrollKey, 0));
    ASSERT_TRUE(list);
    list->addItem(load(itemModel({ 255, 0, 0, 255 })));
    // Over black, the red channel is 255 times alpha: 0.5 gives 127.5, which the tolerance of 3
    // below accepts as 128.
    const struct {
        float alpha;
        int red; // the item's red channel over the black target
    } cases[] = { { 1.0f, 255 }, { 0.5f, 128 }, { 0.0f, 0 } };
    for (const auto& c : cases) {
        // The alpha is given to the panel, not to the item, so the item can fade only if the list
        // hands its colour on to its rows.
        draw(panel, { 1.0f, 1.0f, 1.0f, c.alpha });
        const Pixel item = pixel(15, 35);
        EXPECT_NEAR(item[0], c.red, 3) << "alpha " << c.alpha;
        EXPECT_EQ(item[1], 0) << "alpha " << c.alpha;
        endDraw();
    }
}

TEST_F(ClusterPixels, ACameraFrameShowsCroppedAroundItsFocus)
{
    // `top` and `bottom` are the colours expected near the quad's upper and lower edges. The frame
    // itself is green above splitRow and red below it in each case, and `focus` is a pixel of that
    // 320 x 240 frame.
    struct Case {
        glm::vec2 size;
        glm::ivec2 focus;
        int splitRow;
        Pixel top, bottom;
        const char* what;
    };
    const zek::render::Pixel g { 0, 255, 0, 255 };
    const zek::render::Pixel r { 255, 0, 0, 255 };
    const Case cases[] = {
        // 4:3: the whole frame; the green top quarter reaches the upper part of the quad only.
        { { 64, 48 }, { 160, 120 }, 60, green, red, "whole frame" },
        // Twice as wide as 4:3: the full width and half the height, around a centre focus (rows
        // 60 to 179: all red).
        { { 128, 48 }, { 160, 120 }, 60, red, red, "wide, centred" },
        // A focus at the top clamps the crop to the frame's top half (rows 0 to 119).
        { { 128, 48 }, { 160, 0 }, 60, green, red, "wide, focus at the top" },
    };
    for (const Case& c : cases) {
        const auto panel = load(panelModel(c.size));
        const auto picture = std::dynamic_pointer_cast<kren::cluster::CaptureMeshObject>(
            panel->findMeshObject(captureKey, 0));
        ASSERT_TRUE(picture);
        picture->setFrame(frame(g, r, c.splitRow), c.focus);
        draw(panel);
        // The quad spans (100, 20)-(100 + w, 20 + h); probe near its top and bottom edges.
        const int x = 100 + static_cast<int>(c.size.x) / 2;
        // Probes 3 pixels below the upper edge. For the whole frame, 240 rows fall on 48 pixels, 5
        // rows each, so the 60 green rows fill the top 12 pixels and y 65 lies among them.
        EXPECT_TRUE(near(pixel(x, 20 + static_cast<int>(c.size.y) - 3), c.top)) << c.what;
        EXPECT_TRUE(near(pixel(x, 23), c.bottom)) << c.what;
        // Four pixels left of the quad, so the crop must not spill over its edge.
        EXPECT_EQ(pixel(96, 40), black) << c.what;
        endDraw();
    }
}

TEST_F(ClusterPixels, FramesCrossFadeDimAndClear)
{
    const auto panel = load(panelModel({ 64, 48 }));
    const auto picture
        = std::dynamic_pointer_cast<kren::cluster::CaptureMeshObject>(panel->findMeshObject(captureKey, 0));
    ASSERT_TRUE(picture);
    const zek::render::Pixel r { 255, 0, 0, 255 };
    const zek::render::Pixel b { 0, 0, 255, 255 };
    // There is no older frame to fade from, so red shows in full on the first draw.
    picture->setFrame(frame(r, r), { 160, 120 });
    draw(panel);
    EXPECT_TRUE(near(pixel(130, 40), red));
    endDraw();
    // Draws without a new frame keep the old one: the first fade runs out on its own.
    for (int i = 0; i < 6; ++i) {
        draw(panel);
        endDraw();
    }

    picture->setFrame(frame(b, b), { 160, 120 });
    // The old frame lies over the new one at 5/6, 4/6, ... 1/6, then only the new one shows.
    for (int fade = 5; fade >= 0; --fade) {
        draw(panel);
        // Adding 3 before dividing by 6 rounds to the nearest whole number. At fade 5 red is 1278
        // / 6 = 213 and blue is 42; at fade 0 red is 0 and the new frame stands alone.
        const int redPart = (255 * fade + 3) / 6;
        const Pixel expected { redPart, 0, 255 - redPart, 255 };
        EXPECT_TRUE(near(pixel(130, 40), expected)) << fade << ": " << pixel(130, 40)[0];
        endDraw();
    }

    // Dimming takes away its share of the brightness: 255 * (1 - 0.4) = 153.
    picture->dimming = 0.4f;
    draw(panel);
    EXPECT_TRUE(near(pixel(130, 40), Pixel { 0, 0, 153, 255 })) << pixel(130, 40)[2];
    endDraw();
    // Put back to zero so the steps below are not dimmed.
    picture->dimming = 0.0f;

    picture->clearFrame();
    draw(panel);
    EXPECT_EQ(pixel(130, 40), black);
    endDraw();

    // With a still picture at alpha 1 only the picture shows.
    auto still = std::make_shared<zek::render::Image>();
    still->uploadBitmap(*m_renderer, *frame({ 0, 255, 0, 255 }, { 0, 255, 0, 255 }));
    // The camera frame was cleared above, so green at the probe can come only from this picture.
    picture->picture = still;
    picture->overlayAlpha = 1.0f;
    draw(panel);
    EXPECT_TRUE(near(pixel(130, 40), green)) << pixel(130, 40)[1];
    endDraw();
}

TEST_F(ClusterPixels, ANewFrameDuringAFadeRestartsIt)
{
    const auto panel = load(panelModel({ 64, 48 }));
    const auto picture
        = std::dynamic_pointer_cast<kren::cluster::CaptureMeshObject>(panel->findMeshObject(captureKey, 0));
    ASSERT_TRUE(picture);
    const zek::render::Pixel r { 255, 0, 0, 255 };
    const zek::render::Pixel g { 0, 255, 0, 255 };
    const zek::render::Pixel b { 0, 0, 255, 255 };
    picture->setFrame(frame(r, r), { 160, 120 });
    draw(panel);
    endDraw();
    picture->setFrame(frame(g, g), { 160, 120 });
    draw(panel);
    endDraw();
    draw(panel);
    endDraw();
    // The draw that takes up a new frame leaves the count at 5 and the next one lowers it to 4, so
    // the change from red to green is still running when blue arrives.
    EXPECT_EQ(picture->fadeCount(), 4);
    // Remembers the mesh built from the green frame, to recognise it later as the previous one.
    // The name hides the colour constant `green` in this test.
    const auto green = picture->builtMesh();
    picture->setFrame(frame(b, b), { 160, 120 });
    draw(panel);
    // The green frame fades now, from 5/6, over the blue one; the red one is gone.
    EXPECT_EQ(picture->previousMesh(), green);
    EXPECT_EQ(picture->fadeCount(), 5);
    // As in the cross-fade test, 5/6 of 255 rounds to 213 for the old frame and leaves 42 for the
    // new one. Any red left over would show in the first channel.
    const int greenPart = (255 * 5 + 3) / 6;
    EXPECT_TRUE(near(pixel(130, 40), Pixel { 0, greenPart, 255 - greenPart, 255 })) << pixel(130, 40)[1];
    endDraw();
}

TEST_F(ClusterPixels, AProfilePictureIsDrawnOnceSetAndGoneWhenCleared)
{
    const auto panel = load(panelModel({ 64, 48 }));
    const auto profile
        = std::dynamic_pointer_cast<kren::cluster::ProfileMeshObject>(panel->findMeshObject(profileKey, 0));
    ASSERT_TRUE(profile);
    // The probe (200, 35) is the middle of the 40 x 30 profile quad at (180, 20), which shows
    // nothing until it has an image.
    draw(panel);
    EXPECT_EQ(pixel(200, 35), black);
    endDraw();
    // 8-bit BGR, as the image bridge decodes: blue.
    profile->setImage(std::make_shared<kren::render::Image>(cv::Mat(30, 40, CV_8UC3, cv::Scalar(255, 0, 0))));
    draw(panel);
    EXPECT_TRUE(near(pixel(200, 35), blue)) << pixel(200, 35)[2];
    EXPECT_FALSE(profile->picture()); // used once
    endDraw();
    draw(panel); // the built picture stays
    EXPECT_TRUE(near(pixel(200, 35), blue));
    endDraw();
    // The image was already used up by the first draw, so clearing must drop the built picture as
    // well.
    profile->clearImage();
    draw(panel);
    EXPECT_EQ(pixel(200, 35), black);
    endDraw();
}

TEST_F(ClusterPixels, LevelIconsShowTheirCellOrHide)
{
    const auto item = load(itemModel({ 255, 0, 0, 255 }));
    const auto icon = item->findMeshObject(1, 0);
    ASSERT_TRUE(icon);
    struct Case {
        const char* kind;
        int level;
        bool forced;
        bool shown;
        glm::vec2 offset;
    };
    // Icons lie ten to a row in three rows: the column is (level - 1) % 10 and the row (level - 1)
    // / 10. Level 30 gives column 9 and row 2, so the offset is 0.9 and 2/3. Unforced, "pro" and
    // level 0 stay hidden; forced, "pro" and even an empty kind are shown.
    const Case cases[] = {
        { "user", 11, false, true, { 0.0f, 1.0f / 3.0f } },
        { "pro", 5, false, false, {} },
        { "pro", 30, true, true, { 0.9f, 2.0f / 3.0f } },
        { "user", 0, false, false, {} },
        { "", 1, true, true, { 0.0f, 0.0f } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kren::cluster::setPlayerLevelIcon(item.get(), 1, c.kind, c.level, c.forced), c.shown)
            << c.level;
        EXPECT_EQ(icon->isVisible(), c.shown) << c.level;
        if (c.shown) {
            EXPECT_NEAR(icon->uvOffset().x, c.offset.x, 1e-6f) << c.level;
            EXPECT_NEAR(icon->uvOffset().y, c.offset.y, 1e-6f) << c.level;
        }
        draw(item);
        // The middle of the 20 x 20 square, so the draw must agree with the visible flag.
        EXPECT_EQ(pixel(10, 10), c.shown ? red : black) << c.level;
        endDraw();
    }
    EXPECT_FALSE(kren::cluster::setPlayerLevelIcon(item.get(), 99, "user", 3, false)); // no such mesh
    // The last case left the icon shown, and asking for a mesh that doesn't exist must not change
    // that.
    EXPECT_TRUE(icon->isVisible());

    // From a user record: its kind and level.
    kren::client::UserInfo user(5);
    user.type = "user";
    user.setLevel(12);
    EXPECT_TRUE(kren::cluster::setPlayerLevelIconOfUser(item.get(), 1, &user, false));
    // Level 12 is column 1 of row 1, so the offset is 0.1 and 1/3.
    EXPECT_NEAR(icon->uvOffset().x, 0.1f, 1e-6f);
    EXPECT_NEAR(icon->uvOffset().y, 1.0f / 3.0f, 1e-6f);
    user.type = "guest";
    EXPECT_FALSE(kren::cluster::setPlayerLevelIconOfUser(item.get(), 1, &user, false));
    EXPECT_FALSE(icon->isVisible());
    // Forcing shows the icon for a guest too, but without a user the call returns false even when
    // forced.
    EXPECT_TRUE(kren::cluster::setPlayerLevelIconOfUser(item.get(), 1, &user, true));
    EXPECT_FALSE(kren::cluster::setPlayerLevelIconOfUser(item.get(), 1, nullptr, true));
}

TEST_F(ClusterPixels, FramesHandedOverFromAnotherThreadWhileDrawing)
{
    const auto panel = load(panelModel({ 64, 48 }));
    const auto picture
        = std::dynamic_pointer_cast<kren::cluster::CaptureMeshObject>(panel->findMeshObject(captureKey, 0));
    ASSERT_TRUE(picture);
    const zek::render::Pixel r { 255, 0, 0, 255 };
    const zek::render::Pixel b { 0, 0, 255, 255 };
    const zek::render::Pixel g { 0, 255, 0, 255 };
    const auto redFrame = frame(r, r);
    const auto blueFrame = frame(b, b);
    std::atomic<bool> done { false };
    // This thread only hands frames over or clears them. Drawing stays on the test's thread, where
    // the GL context is current.
    std::thread capture([&] {
        for (int i = 0; i < 300; ++i) {
            picture->setFrame(i % 2 == 0 ? redFrame : blueFrame, { 160, 120 });
            // Clears right after handing over a frame, six times in the 300 rounds, so a draw may
            // also meet a picture that has just been emptied.
            if (i % 50 == 0) {
                picture->clearFrame();
            }
        }
        // Green is handed over before `done` is set, so once the drawing loop sees the flag, the
        // last frame is already waiting.
        picture->setFrame(frame(g, g), { 160, 120 });
        done = true;
    });
    // Draws until the other thread is done, within a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline ends the drawing loop if the flag never comes.
    while (!done && std::chrono::steady_clock::now() < deadline) {
        draw(panel);
        endDraw();
    }
    // Joined before the ASSERT, which returns on failure: destroying a std::thread that is still
    // joinable ends the program.
    capture.join();
    ASSERT_TRUE(done);
    // The green frame may not have been drawn yet. These draws take it up and let its whole fade
    // run out, so the probe after them sees no rest of red or blue.
    for (int i = 0; i < kren::cluster::CaptureMeshObject::fadeDraws; ++i) {
        draw(panel);
        endDraw();
    }
    draw(panel);
    EXPECT_TRUE(near(pixel(130, 40), green));
    endDraw();
}

} // namespace
