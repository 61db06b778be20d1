// The game's text mesh objects on a real GL context, with the text tables
// and a real font: the quad read back from its vertex buffer, the marquee
// started by the quad, and the picture after the text.

#include "../../zek/gl/RenderGlContext.h"
#include "../text/TextTables.h"

#include "content/PictureWriter.h"
#include "engine/model/Geometry.h"
#include "engine/model/Mesh.h"
#include "engine/model/Vertex.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"
#include "kren/text/TextMesh.h"
#include "kren/text/TextMeshObject.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cmath>

using namespace krentest;
using kren::text::MarqueeState;
using kren::text::TextMeshObject;

namespace {

constexpr uint32_t kPlainStyle = 1;
constexpr uint32_t kSlantedStyle = 2;

// A game context whose text manager is the game's, over the test's tables.
class TablesContext : public TestContext {
public:
    // Calls the framework's version by its qualified name, which bypasses the one TestContext
    // would otherwise supply, so the tests go through the game's own text manager.
    std::unique_ptr<zek::text::TextManager> createTextManager() override
    {
        return kren::framework::Context::createTextManager();
    }
};

// Each test makes an object, sets its text and draws it, then checks the mesh that the draw built.
// The state of the last draw is what builtMesh, textWidth and the marquee report.
class TextMeshObjectGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here also keeps the test body from running, but TearDown still runs, with no
        // objects and a null renderer.
        if (!m_gl.ok()) {
            GTEST_SKIP() << "no GL context on this display";
        }
        m_tables.addFont("sans", kDejaVuSans);
        // The two style rows differ, besides their id, only in the seventh value, 0.0 against
        // 10.0, so the slant is the only thing that can set their quads apart.
        ASSERT_TRUE(m_tables.writeStyles({ { 1, "sans" } },
            { { kPlainStyle, 1, 32, 0, 0, 1.0, 0.0, 40 }, { kSlantedStyle, 1, 32, 0, 0, 1.0, 10.0, 40 } }));
        ASSERT_TRUE(m_tables.writeTexts({}));
        // The tables are written and the root directory points at them before the text manager is
        // asked for, since it works from those files.
        m_context->getFileManager().setRootDirectory(m_tables.dir.str() + "/");
        m_context->getTextManager();
        m_renderer = std::make_unique<zek::render::Renderer>(m_context);
        ASSERT_TRUE(m_renderer->isReady());
    }
    void TearDown() override
    {
        // The objects go before the renderer, and both while m_gl still holds the context their GL
        // resources belong to.
        m_objects.clear();
        m_renderer.reset();
    }

    // The mesh gets its material, size, anchor and style before the object is created from it. The
    // cast gives null if the mesh creates another type of object, and the tests use the result
    // unchecked.
    std::shared_ptr<TextMeshObject> makeObject(glm::vec2 size, glm::vec2 anchor, uint32_t style = kPlainStyle)
    {
        auto mesh = std::make_shared<kren::text::TextMesh>(nullptr, kren::text::TextMesh::meshTag, 1);
        mesh->setMaterial(std::make_shared<zek::render::Material>());
        mesh->setSize(size);
        mesh->setAnchor(anchor);
        mesh->setStyleId(style);
        auto object = std::dynamic_pointer_cast<TextMeshObject>(mesh->createObject(nullptr));
        m_objects.push_back(object);
        return object;
    }

    void draw(TextMeshObject& object) { object.draw(*m_renderer, zek::render::RenderParam()); }

    // The four vertices' x, y, u, v as uploaded.
    std::array<glm::vec4, 4> quad(const TextMeshObject& object)
    {
        std::array<glm::vec4, 4> corners {};
        const auto& geometry = object.builtMesh()->geometries().at(0);
        std::array<zek::model::Vertex, 4> vertices;
        glBindBuffer(GL_ARRAY_BUFFER, geometry->vertexBuffer());
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        for (size_t i = 0; i < 4; ++i) {
            corners[i]
                = { vertices[i].position[0], vertices[i].position[1], vertices[i].uv[0], vertices[i].uv[1] };
        }
        return corners;
    }

    std::shared_ptr<zek::render::Texture> texture(const TextMeshObject& object)
    {
        return object.builtMesh()->geometries().at(0)->material()->textures()->at(0);
    }

    // Declared first and so destroyed last: the context outlives every member that may hold GL
    // objects.
    qvtest::RenderGlContext m_gl;
    TextTables m_tables;
    std::shared_ptr<TablesContext> m_context = std::make_shared<TablesContext>();
    std::unique_ptr<zek::render::Renderer> m_renderer;
    std::vector<std::shared_ptr<TextMeshObject>> m_objects;
};

} // namespace

TEST_F(TextMeshObjectGlTest, ALongTextShowsItsStartCroppedToTheBox)
{
    const auto object = makeObject({ 100, 30 }, { 0, 0 });
    object->setText("A text far wider than its box");
    draw(*object);
    ASSERT_TRUE(object->builtMesh());
    const float width = static_cast<float>(object->textWidth());
    // Guards the test's premise: the text must be well over the 100 wide box, or nothing would be
    // cropped.
    ASSERT_GT(width, 250.0f);
    // The texture holds the whole text; the cropping is done by the quad's texture coordinates
    // alone.
    EXPECT_EQ(texture(*object)->getSize().x, object->textWidth());
    EXPECT_EQ(texture(*object)->wrapS(), static_cast<GLenum>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(texture(*object)->wrapT(), static_cast<GLenum>(GL_CLAMP_TO_EDGE));
    const auto corners = quad(*object);
    EXPECT_FLOAT_EQ(corners[0].x, 0.0f);
    EXPECT_FLOAT_EQ(corners[1].x, 100.0f);
    EXPECT_FLOAT_EQ(corners[2].y, 30.0f);
    // The box shows its share of the texture: with a text 400 wide, u would span 100 / 400 = 0.25.
    EXPECT_FLOAT_EQ(corners[1].z - corners[0].z, 100.0f / width);
    EXPECT_FALSE(object->marqueeState()); // the marquee is off
    EXPECT_FLOAT_EQ(object->rightEdge(), 100.0f);
    EXPECT_FLOAT_EQ(object->topEdge(), 30.0f);
}

TEST_F(TextMeshObjectGlTest, AShortTextKeepsItsWidthAndAZeroWidthNodeShowsTheWholeText)
{
    const auto centred = makeObject({ 300, 30 }, { 0.5f, 0.5f });
    centred->setMarquee(true);
    centred->setText("Short");
    draw(*centred);
    ASSERT_TRUE(centred->builtMesh());
    const float width = static_cast<float>(centred->textWidth());
    const auto corners = quad(*centred);
    // The quad shrinks to the text instead of filling the 300 wide box, and the anchor of 0.5
    // centres it: a text 80 wide would run from -40 to 40.
    EXPECT_FLOAT_EQ(corners[0].x, -width / 2);
    EXPECT_FLOAT_EQ(corners[1].x, width / 2);
    EXPECT_FLOAT_EQ(corners[1].z - corners[0].z, 1.0f);
    // The marquee is switched on, but a text that fits gets no marquee state.
    EXPECT_FALSE(centred->marqueeState());

    // A width of 0 sets no limit, so even a long text is neither cropped nor scrolled.
    const auto natural = makeObject({ 0, 30 }, { 0, 0 });
    natural->setMarquee(true);
    natural->setText("A text far wider than any box");
    draw(*natural);
    ASSERT_TRUE(natural->builtMesh());
    const auto whole = quad(*natural);
    EXPECT_FLOAT_EQ(whole[1].x - whole[0].x, static_cast<float>(natural->textWidth()));
    EXPECT_FALSE(natural->marqueeState());
}

TEST_F(TextMeshObjectGlTest, TheSlantOfTheStyleShiftsTheTopEdge)
{
    const auto object = makeObject({ 300, 30 }, { 0, 0 }, kSlantedStyle);
    object->setText("Slanted");
    draw(*object);
    ASSERT_TRUE(object->builtMesh());
    const auto corners = quad(*object);
    // 30 * sin(10°) = 5.209; the tangent would give 5.290, which the tolerance of 0.01 rules out.
    EXPECT_NEAR(corners[2].x - corners[0].x, 5.209f, 1e-2f);
    EXPECT_NEAR(corners[3].x - corners[1].x, 5.209f, 1e-2f);
    EXPECT_FLOAT_EQ(object->quadHeight(), 30.0f);
}

TEST_F(TextMeshObjectGlTest, TheMarqueeRunsWithTheFramesAndANewTextStartsItAgain)
{
    const auto object = makeObject({ 100, 30 }, { 0, 0 });
    object->setMarquee(true);
    object->setMarqueeDelay(0.5f);
    object->setText("A text far wider than its box");
    draw(*object);
    ASSERT_TRUE(object->marqueeState());
    const float width = static_cast<float>(object->textWidth());
    const float start = object->marqueeState()->offset;
    // The offset is a fraction of the text's width and starts at the right end of the visible
    // part: 0.25 for a text 400 wide.
    EXPECT_FLOAT_EQ(start, 100.0f / width);

    // 5.5 seconds in frames of 1/60 s, then one more second.
    for (int frame = 0; frame < 330; ++frame) {
        object->update(zek::util::Duration { 1.0, 60.0 });
    }
    // 330 / 60 = 5.5 seconds bring the marquee just to the end of its wait: already scrolling, but
    // not yet moved.
    EXPECT_EQ(object->marqueeState()->state, MarqueeState::scrolling);
    EXPECT_FLOAT_EQ(object->marqueeState()->offset, start);
    object->update(zek::util::Duration::fromSeconds(1.0));
    // Multiplying by the width turns the fraction back into pixels: 45 in one second.
    EXPECT_NEAR((object->marqueeState()->offset - start) * width, 45.0f, 1e-2f);
    draw(*object); // the same quad, drawn scrolled
    EXPECT_NEAR((object->marqueeState()->offset - start) * width, 45.0f, 1e-2f);

    object->setText("Another text far wider than its box");
    draw(*object);
    ASSERT_TRUE(object->marqueeState());
    EXPECT_EQ(object->marqueeState()->state, MarqueeState::waiting);
    // The new text's own width sets the starting offset, so nothing is carried over from the old
    // scroll.
    EXPECT_FLOAT_EQ(object->marqueeState()->offset, 100.0f / static_cast<float>(object->textWidth()));
}

TEST_F(TextMeshObjectGlTest, APictureHangsAfterTheTextAndBadBytesAreForgotten)
{
    const auto object = makeObject({ 300, 30 }, { 0, 0 });
    object->setText("Name");
    // Four bytes that are no picture: the draw drops them without an image, and the text is still
    // built.
    object->setImageData(std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t> { 1, 2, 3, 4 }));
    draw(*object);
    EXPECT_TRUE(object->builtMesh());
    EXPECT_FALSE(object->hasImageData());
    EXPECT_FALSE(object->hasImage());

    const std::vector<uint32_t> pixels(16 * 12, 0xFF00FF00u);
    object->setImageData(std::make_shared<const std::vector<uint8_t>>(content::writeBmp(16, 12, pixels)));
    draw(*object);
    // The bytes are gone after a successful draw too, so only hasImage() tells success from
    // failure.
    EXPECT_FALSE(object->hasImageData());
    ASSERT_TRUE(object->hasImage());
    EXPECT_EQ(object->imageHeight(), 12);
    // With the anchor at 0 the text starts at x = 0, so its width is also where the picture
    // begins.
    EXPECT_FLOAT_EQ(object->pictureOrigin().x, static_cast<float>(object->textWidth()));
    EXPECT_FLOAT_EQ(object->pictureOrigin().y, 34.0f);

    object->clearImageData();
    // Clearing takes effect at once, without another draw, and removes the decoded picture as
    // well.
    EXPECT_FALSE(object->hasImage());
}
