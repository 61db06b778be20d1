// The game's shader programs of the pack the build compiled compile and link on the
// display's driver (Mesa under Xvfb in CI), and expose the uniforms the
// renderer and the lights set on them.

#include "../../zek/gl/RenderGlContext.h"

#include "engine/file/FileFunctions.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderProgram.h"
#include "kren/resource/ResourcePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zek::render::Shader;
using zek::render::ShaderProgram;

// Holds a live GL context and renderer around each test. A skip or failed assertion in SetUp keeps
// the test body from running, but TearDown still runs, so it has to cope with a renderer that was
// never made.
class ShaderPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            GTEST_SKIP() << "no GL context on this display";
        m_renderer = std::make_unique<zek::render::Renderer>(nullptr);
        ASSERT_TRUE(m_renderer->isReady());
    }
    // The renderer goes while m_gl still exists; the member order below gives the same sequence on
    // destruction, as members are destroyed in reverse.
    void TearDown() override { m_renderer.reset(); }

    std::shared_ptr<Shader> shader(std::int32_t type, std::string_view file)
    {
        std::vector<std::uint8_t> bytes;
        const std::string path
            = (fs::path(QV_BINARY_DIR) / kren::resource::render::shaderFolder / file).string();
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // recorded with its path and the caller carries on to the compile and link checks.
        EXPECT_TRUE(zek::file::readAll(path, bytes)) << path;
        // With its exact length: the game hands over the file's bytes, no closing zero.
        return std::make_shared<Shader>(type, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    qvtest::RenderGlContext m_gl;
    std::unique_ptr<zek::render::Renderer> m_renderer;
};

TEST_F(ShaderPrograms, EveryProgramCompilesAndLinks)
{
    for (const auto& files : kren::resource::render::shaderPrograms) {
        SCOPED_TRACE(files.vertex);
        const auto vertex = shader(Shader::Vertex, files.vertex);
        const auto fragment = shader(Shader::Fragment, files.fragment);
        // Both stages are checked without stopping, so one run reports a fault in either; the link
        // check then ends the test, because locations mean nothing in an unlinked program.
        EXPECT_TRUE(vertex->compiled());
        EXPECT_TRUE(fragment->compiled());
        ShaderProgram program(vertex, fragment);
        ASSERT_TRUE(program.linked());
        EXPECT_GE(program.attributeLocation(ShaderProgram::Position), 0);
        // OpenGL reports -1 for a uniform that is not active, which includes one that is declared
        // but never used, so these checks need the shaders to really use each matrix and the
        // colour.
        EXPECT_GE(program.uniformLocation(ShaderProgram::ProjectionMatrix), 0);
        EXPECT_GE(program.uniformLocation(ShaderProgram::ModelViewMatrix), 0);
        EXPECT_GE(program.uniformLocation(ShaderProgram::Color), 0);
    }
}

TEST_F(ShaderPrograms, ProgramsExposeTheUniformsTheirUsersSet)
{
    struct Expected {
        const char* vertex;
        std::vector<const char*> uniforms;
    };
    const std::vector<Expected> expected = {
        { "model.vert", { "u_AmbientColor", "u_PointLightColor", "u_PointLightPos", "u_texture" } },
        { "cluster.vert", { "u_matrixes", "u_texture", "u_uvOffset" } },
        { "shadow.vert",
            { "u_shadowTexture", "u_shadowMatrix", "u_shadowSize", "u_shadowColor", "u_AmbientColor" } },
        { "map.vert",
            { "u_shadowTexture", "u_shadowMatrix", "u_shadowSize", "u_shadowColor", "u_AmbientColor" } },
        { "wipe.vert", { "u_texture" } },
        { "agari.vert", { "u_texture", "u_uvOffset" } },
        { "grayscale.vert", { "u_texture" } },
        { "negative.vert", { "u_texture" } },
    };
    for (const Expected& want : expected) {
        // The search goes on after a match, so if several programs share a vertex file, each of
        // them must expose the listed uniforms, whichever of its two stages uses them.
        for (const auto& files : kren::resource::render::shaderPrograms) {
            if (files.vertex != want.vertex)
                continue;
            ShaderProgram program(
                shader(Shader::Vertex, files.vertex), shader(Shader::Fragment, files.fragment));
            ASSERT_TRUE(program.linked()) << want.vertex;
            for (const char* name : want.uniforms)
                EXPECT_GE(program.getUniformLocation(name), 0) << want.vertex << " " << name;
        }
    }
}

} // namespace
