// Text mesh objects on a real GL context: the rectangle takes the size of the
// uploaded text bitmap and hangs from the mesh's anchor.

#include "GlRequirement.h"
#include "RenderGlContext.h"

#include "engine/framework/Context.h"
#include "engine/model/TextMesh.h"
#include "engine/model/TextMeshObject.h"
#include "engine/model/geometry/RectGeometry.h"
#include "engine/render/BitmapOps.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"
#include "engine/text/TextManager.h"

#include <gtest/gtest.h>

using namespace zek;

namespace {

// Every text is a 200 x 40 bitmap.
class FixedTextManager : public text::TextManager {
public:
    // Ignores both style and text, which makes the expected rectangle independent of fonts
    // installed on the machine.
    std::shared_ptr<render::Bitmap> render(const text::TextStyle&, std::string_view) override
    {
        auto bitmap = render::makeBitmap({ 200, 40 });
        std::fill_n(bitmap->pixels(), bitmap->pixelCount(), render::Pixel { 255, 255, 255, 255 });
        return bitmap;
    }
};

class TextContext : public framework::Context {
public:
    // This override is how the fixed-size manager reaches the renderer, which is constructed with
    // this context.
    std::unique_ptr<text::TextManager> createTextManager() override
    {
        return std::make_unique<FixedTextManager>();
    }
};

class TextMeshGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEED_GL_CONTEXT(m_gl.ok());

        m_renderer = std::make_unique<render::Renderer>(m_context);
        ASSERT_TRUE(m_renderer->isReady());
    }
    void TearDown() override
    {
        // Objects that have been drawn hold GL textures, so they go before the renderer and while
        // m_gl is still current.
        m_objects.clear();
        m_renderer.reset();
    }

    // Creates a mesh with the given anchor, sets a text and draws it once. The callers inspect
    // builtMesh() afterwards, so the draw has to come first. The object is also kept in m_objects,
    // so its release waits for TearDown.
    std::shared_ptr<model::TextMeshObject> drawText(glm::vec2 anchor)
    {
        auto mesh = std::make_shared<model::TextMesh>(nullptr, model::TextMesh::meshTag, 1);
        mesh->setMaterial(std::make_shared<render::Material>());
        mesh->setAnchor(anchor);
        auto object = std::static_pointer_cast<model::TextMeshObject>(mesh->createObject(nullptr));
        object->setText("Kan");
        object->draw(*m_renderer, render::RenderParam());
        m_objects.push_back(object);
        return object;
    }

    // First member, hence destroyed last, after the objects and the renderer that use the context.
    qvtest::RenderGlContext m_gl;
    std::shared_ptr<TextContext> m_context = std::make_shared<TextContext>();
    std::unique_ptr<render::Renderer> m_renderer;
    std::vector<std::shared_ptr<model::TextMeshObject>> m_objects;
};

} // namespace

TEST_F(TextMeshGlTest, RectangleTakesTheBitmapSizeAndHangsFromTheAnchor)
{
    struct Case {
        glm::vec2 anchor;
        glm::vec4 expected;
    };
    // The corner is minus the anchor times the bitmap size: 0.5 * 200 and 0.5 * 40 give (-100,
    // -20), while an anchor of (0, 1) gives (0, -40). Width and height stay 200 x 40 in both
    // cases.
    const Case cases[] = {
        { { 0.5f, 0.5f }, { -100, -20, 200, 40 } }, // centred on the origin
        { { 0.0f, 1.0f }, { 0, -40, 200, 40 } }, // hangs below the origin
    };
    for (const Case& c : cases) {
        const auto object = drawText(c.anchor);
        ASSERT_TRUE(object->builtMesh());
        const auto& geometry = object->builtMesh()->geometries().at(0);
        // A cast to a reference throws std::bad_cast if the geometry is of another kind, so the
        // test fails here instead of reading a wrong type.
        const auto& rect = dynamic_cast<const model::geometry::RectGeometry&>(*geometry);
        EXPECT_EQ(rect.positionRect(), c.expected);
        const auto texture = geometry->material()->textures()->at(0);
        EXPECT_EQ(texture->getSize(), glm::ivec2(200, 40));
        EXPECT_NE(texture->imageName(), 0u);
        // Four indices in a strip make the two triangles of the rectangle.
        EXPECT_EQ(geometry->indexCount(), 4u);
        EXPECT_EQ(geometry->primitive(), static_cast<GLenum>(GL_TRIANGLE_STRIP));
    }
}
