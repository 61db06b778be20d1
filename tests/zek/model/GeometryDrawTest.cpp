// Geometry draws through a recording GL table: primitives, the vertex layout,
// the bone palette rows, and the buffer binds that consecutive draws skip.

#include "../render/RecordingGl.h"
#include "../support/ContentFixtures.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/model/Model.h"
#include "engine/model/geometry/GeometryBase.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

using namespace zek;

namespace {

// Supplies a renderer over the recording table, with a camera pushed and a material that selects
// the skinned program, plus a helper for small uploaded geometries.
class GeometryDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_renderer = std::make_unique<render::Renderer>(nullptr, m_gl.table);
        auto camera = std::make_shared<camera::OrthoCamera>();
        camera->setViewport({ 0, 0, 64, 64 });
        camera->update();
        m_renderer->pushCamera(camera);
        m_material = std::make_shared<render::Material>(1);
        m_material->setProgramId(render::Renderer::skinnedProgramId);
    }

    // Builds and uploads three default vertices that share the fixture's material. Their content
    // does not matter, as the tests look only at the calls. The upload is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<model::geometry::GeometryBase> triangle(std::uint32_t primitive = 6)
    {
        auto geometry = std::make_shared<model::geometry::GeometryBase>();
        geometry->setMaterial(m_material);
        for (int i = 0; i < 3; ++i) {
            geometry->add({});
        }
        EXPECT_TRUE(geometry->flush(*m_renderer, primitive));
        return geometry;
    }

    // Declared before the renderer so that the table outlives it during teardown.
    qvtest::RecordingGl m_gl;
    std::unique_ptr<render::Renderer> m_renderer;
    std::shared_ptr<render::Material> m_material;
};

TEST_F(GeometryDrawTest, PrimitiveNumbersPickTheGlPrimitive)
{
    const struct {
        std::uint32_t number;
        GLenum primitive;
    } cases[] = { { 0, GL_POINTS }, { 4, GL_TRIANGLE_STRIP }, { 5, GL_TRIANGLE_FAN }, { 6, GL_TRIANGLES } };
    for (const auto& c : cases) {
        const auto geometry = triangle(c.number);
        // Drops the upload calls, leaving only what the draw itself issues.
        m_gl.clear();
        geometry->draw(*m_renderer, {});
        const auto draws = m_gl.named("glDrawElements");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[0], c.primitive);
        EXPECT_EQ(draws[0].args[1], 3);
        EXPECT_EQ(draws[0].args[2], GL_UNSIGNED_SHORT);
    }
    auto refused = std::make_shared<model::geometry::GeometryBase>();
    refused->add({});
    // 7 is not a known primitive number: the flush fails before any index buffer is made, hence
    // the 0.
    EXPECT_FALSE(refused->flush(*m_renderer, 7));
    EXPECT_EQ(refused->indexBuffer(), 0u);
}

TEST_F(GeometryDrawTest, AttributesFollowTheVertexLayout)
{
    const auto geometry = triangle();
    m_gl.clear();
    geometry->draw(*m_renderer, {});
    const auto pointers = m_gl.named("glVertexAttribPointer");
    // Stops here on a mismatch, since the loop below indexes the list. The offsets add up without
    // gaps: 12 bytes, then 8, then four groups of 4 bytes end at the stride of 36.
    ASSERT_EQ(pointers.size(), 6u);
    // location, size, type, normalised, stride, offset
    const std::vector<std::vector<double>> expected = {
        { 0, 3, GL_FLOAT, GL_FALSE, 36, 0 }, { 1, 2, GL_FLOAT, GL_FALSE, 36, 12 },
        { 2, 4, GL_BYTE, GL_TRUE, 36, 20 }, { 3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 36, 24 },
        { 4, 4, GL_UNSIGNED_BYTE, GL_FALSE, 36, 28 }, // bone indices arrive as whole numbers
        { 5, 4, GL_UNSIGNED_BYTE, GL_TRUE, 36, 32 }, // weights: 255 is 1.0
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(pointers[i].args, expected[i]) << i;
    }
}

TEST_F(GeometryDrawTest, DrawingTheSameGeometryAgainSkipsTheBinds)
{
    const auto a = triangle();
    const auto b = triangle();
    m_gl.clear();
    a->draw(*m_renderer, {});
    a->draw(*m_renderer, {});
    // One bind each for the vertex and index buffers, both from the first draw; the second draw
    // adds none.
    EXPECT_EQ(m_gl.count("glBindBuffer"), 2u);
    EXPECT_EQ(m_gl.count("glDrawElements"), 2u);
    b->draw(*m_renderer, {});
    a->draw(*m_renderer, {});
    // The log still runs from the first draw: 2 for a, 2 for b, and 2 more for a because b had
    // replaced its buffers.
    EXPECT_EQ(m_gl.count("glBindBuffer"), 6u);

    // Making a geometry binds buffers outside a draw: the next draw binds again.
    const auto c = triangle();
    // Cleared after c is made, so the two binds counted below belong to the draw of a.
    m_gl.clear();
    a->draw(*m_renderer, {});
    EXPECT_EQ(m_gl.count("glBindBuffer"), 2u);
}

TEST_F(GeometryDrawTest, ThePaletteHoldsThreeRowsPerListedBoneInListOrder)
{
    // A model with material 1 and two bones, then a geometry entry whose bone list is {1, 0}.
    auto modelBytes
        = zektest::shared(content::ModelWriter().bindPose(zektest::bindPose()).material(1, {}).build());
    auto model = std::make_shared<model::Model>(nullptr, nullptr);
    binary::BinaryReader modelReader(modelBytes->data(), static_cast<std::uint32_t>(modelBytes->size()));
    ASSERT_TRUE(model->load(modelReader, *m_renderer));
    // Only possible after the load, which is what creates the material. The palette uniform is
    // read from the skinned program.
    model->findMaterial(1)->setProgramId(render::Renderer::skinnedProgramId);
    // The vertices would refer to positions in this list, not to skeleton numbers: position 0 is
    // bone 1 and position 1 is bone 0.
    const std::vector<std::uint8_t> entry = zektest::quad(1, 0, 0, 1, 1).bone(1).bone(0).bytes();
    auto geometry = std::make_shared<model::Geometry>();
    binary::BinaryReader reader(entry.data(), static_cast<std::uint32_t>(entry.size()));
    ASSERT_TRUE(geometry->load(*m_renderer, *model, reader));

    // mat4(2.0f) puts 2 on the diagonal, which tells bone 1 apart from bone 0. The latter is the
    // identity with a translation in its last column.
    glm::mat4 skin[2] = { glm::mat4(1.0f), glm::mat4(2.0f) };
    skin[0][3] = glm::vec4(5, 6, 7, 1);
    render::RenderParam param;
    param.setBonePalette(skin, 2);
    m_gl.clear();
    geometry->draw(*m_renderer, param);
    const GLint matrixes = m_gl.uniformLocations["u_matrixes"];
    std::vector<double> palette;
    // Other uniforms go through the same GL call, so the palette is picked out by its location.
    for (const auto& call : m_gl.named("glUniform4fv")) {
        if (call.args[0] == matrixes) {
            palette = call.args;
        }
    }
    // Two bones of three rows make 6 vectors. glm stores columns, so the matrices are sent
    // transposed and without their bottom row, and the translation 5, 6, 7 ends up as the last
    // value of each row.
    const std::vector<double> expected = { static_cast<double>(matrixes), 6, // location, vec4 count
        2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, // bone 1, rows 0 to 2
        1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7 }; // bone 0
    EXPECT_EQ(palette, expected);

    // A palette too short for the list: the geometry is not drawn at all.
    param.setBonePalette(skin, 1);
    m_gl.clear();
    geometry->draw(*m_renderer, param);
    EXPECT_EQ(m_gl.count("glDrawElements"), 0u);

    // An empty bone list sends no palette, even when the param carries one.
    const auto plain = triangle();
    param.setBonePalette(skin, 2);
    m_gl.clear();
    plain->draw(*m_renderer, param);
    for (const auto& call : m_gl.named("glUniform4fv")) {
        EXPECT_NE(call.args[0], matrixes);
    }
    // Confirms that the draw did happen, since the loop above would also pass with no calls at
    // all.
    EXPECT_EQ(m_gl.count("glDrawElements"), 1u);
}

} // namespace
