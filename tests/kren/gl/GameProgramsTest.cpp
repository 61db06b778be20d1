// The game renderer on the display's driver (Mesa under Xvfb): the nine programs of the
// pack the build compiled compile and link, and offer the attributes and uniforms their
// users set: the engine's, the lights', the shadow map's and the camera picture's crop.

#include "../../zek/gl/RenderGlContext.h"
#include "GlRequirement.h"

#include "engine/file/FileManager.h"
#include "engine/framework/Context.h"
#include "engine/render/ShaderProgram.h"
#include "kren/render/Renderer.h"
#include "kren/resource/ResourcePaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zek::render::ShaderProgram;

// Builds the renderer once per test on a real GL context, keeping whatever it writes to the error
// stream, then asks the linked programs for the locations of their attributes and uniforms. The GL
// context must exist before the renderer and outlive it. GL answers -1 for a name that is absent
// or that the linker dropped as unused, so a location of 0 or more proves that the shader really
// uses the name.
class GamePrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEED_GL_CONTEXT(m_gl.ok());
        m_context = std::make_shared<zek::framework::Context>();
        // The renderer loads its programs while it is constructed, so the root folder has to be
        // set before that.
        m_context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        // The capture spans the construction alone, so the log holds the complaints of loading,
        // compiling and linking and nothing from the tests.
        testing::internal::CaptureStderr();
        m_renderer = std::make_unique<kren::render::Renderer>(m_context);
        m_log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(m_renderer->isReady());
    }
    // The renderer goes first, while the GL context that owns its programs is still there.
    void TearDown() override { m_renderer.reset(); }

    qvtest::RenderGlContext m_gl;
    std::shared_ptr<zek::framework::Context> m_context;
    std::unique_ptr<kren::render::Renderer> m_renderer;
    std::string m_log;
};

TEST_F(GamePrograms, AllNineCompileAndLinkWithoutAComplaint)
{
    // Any output fails the test, so a driver warning counts even when the program links.
    EXPECT_TRUE(m_log.empty()) << m_log;
    for (const auto& files : kren::resource::render::shaderPrograms) {
        SCOPED_TRACE(files.vertex);
        const auto program = m_renderer->findProgram(files.id);
        ASSERT_TRUE(program);
        EXPECT_TRUE(program->linked());
        EXPECT_GE(program->attributeLocation(ShaderProgram::Position), 0);
        EXPECT_GE(program->uniformLocation(ShaderProgram::ProjectionMatrix), 0);
        EXPECT_GE(program->uniformLocation(ShaderProgram::ModelViewMatrix), 0);
        EXPECT_GE(program->uniformLocation(ShaderProgram::Color), 0);
    }
}

TEST_F(GamePrograms, EachOffersTheNamesItsUsersSet)
{
    // Holds what a program must offer beyond the position, projection, model view and colour that
    // the test above asks of all of them.
    struct Expected {
        std::uint32_t id;
        std::vector<const char*> attributes;
        std::vector<const char*> uniforms;
    };
    const std::vector<Expected> table = {
        // The screen quad: flat colour only.
        { 0x04694142, { "a_pos", "a_color" }, {} },
        { 0x70ea0bc8, { "a_pos", "a_uv", "a_normal" },
            { "u_texture", "u_uvOffset", "u_normalMatrix", "u_AmbientColor", "u_PointLightColor",
                "u_PointLightIntensity", "u_PointLightPos", "u_Shininess", "u_Specular" } },
        { 0x312f2009, { "a_pos", "a_uv", "a_matrixIndexes", "a_matrixWeights" },
            { "u_matrixes", "u_texture", "u_uvOffset", "u_uvMatrix" } },
        { 0x1a8cc606, { "a_uv", "a_matrixIndexes" }, { "u_matrixes", "u_texture", "u_uvMatrix" } },
        { 0x240ffd6e, { "a_uv", "a_normal" },
            { "u_texture", "u_shadowTexture", "u_shadowMatrix", "u_shadowSize", "u_shadowColor",
                "u_AmbientColor" } },
        { 0x7b9a194c, { "a_uv", "a_normal" },
            { "u_texture", "u_shadowTexture", "u_shadowMatrix", "u_shadowSize", "u_shadowColor" } },
        { 0x1a122b73, { "a_uv", "a_matrixIndexes" }, { "u_matrixes", "u_texture", "u_uvMatrix" } },
        { 0x038c7cd4, { "a_uv", "a_matrixIndexes" }, { "u_matrixes", "u_texture", "u_uvOffset" } },
        { 0x7ef37a0c, { "a_uv", "a_matrixIndexes" }, { "u_matrixes", "u_texture", "u_uvMatrix" } },
    };
    // Equal sizes mean that a program added to the resource table fails here until it gets a row
    // of its own.
    ASSERT_EQ(table.size(), kren::resource::render::shaderPrograms.size());
    for (const Expected& want : table) {
        const auto program = m_renderer->findProgram(want.id);
        ASSERT_TRUE(program) << want.id;
        for (const char* name : want.attributes) {
            // Attributes are asked of GL directly by their shader name, uniforms through the
            // program. A failure prints the id in decimal: 0x04694142 appears as 74006850.
            EXPECT_GE(m_renderer->gl().getAttribLocation(program->name(), name), 0) << want.id << " " << name;
        }
        for (const char* name : want.uniforms) {
            EXPECT_GE(program->getUniformLocation(name), 0) << want.id << " " << name;
        }
    }
}

} // namespace
