// The game renderer over a recording GL table: the nine programs are made from the
// shader files of the data root and registered under their ids, a missing file is
// logged and its program registered all the same, and the shadow uniforms follow the
// shadow map (looked up once per program change, nothing added without a map).

#include "../../zek/render/RecordingGl.h"
#include "TempDir.h"

#include "engine/file/FileManager.h"
#include "engine/framework/Context.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderable.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "kren/render/ExternalImage.h"
#include "kren/render/Renderer.h"
#include "kren/resource/ResourcePaths.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>

namespace {

using kren::resource::render::shaderPrograms;

// Adds nothing to its base class; onDraw takes a renderable, so the tests need an object to pass,
// and no expectation depends on its content.
class Quad : public zek::render::Renderable { };

class GameRenderer : public ::testing::Test {
protected:
    // Every test starts with both shader files of each table row on disk. The renderer is not made
    // here, so a test can still remove a file, change the uniform locations or make compiling fail
    // before it calls makeRenderer().
    void SetUp() override
    {
        for (const auto& files : shaderPrograms) {
            writeShader(files.vertex);
            writeShader(files.fragment);
        }
        // Four different locations, so the first argument of a recorded uniform call tells which
        // uniform was set: 20 is the texture, 21 the matrix, 22 the size and 23 the colour.
        gl.uniformLocations["u_shadowTexture"] = 20;
        gl.uniformLocations["u_shadowMatrix"] = 21;
        gl.uniformLocations["u_shadowSize"] = 22;
        gl.uniformLocations["u_shadowColor"] = 23;
        context = std::make_shared<zek::framework::Context>();
        context->getFileManager().setRootDirectory(root.str() + "/");
    }
    // Folder and name are joined without a separator, so shaderFolder has to end in a slash. The
    // file's own name goes into the source as a comment, which makes each text distinct.
    void writeShader(std::string_view file)
    {
        root.write(std::string(kren::resource::render::shaderFolder) + std::string(file),
            "void main() {} // " + std::string(file));
    }
    std::unique_ptr<kren::render::Renderer> makeRenderer()
    {
        return std::make_unique<kren::render::Renderer>(context, gl.table);
    }
    // Width and height differ on purpose of the size check: swapped values would show up as 128,
    // 256 instead of 256, 128.
    std::shared_ptr<zek::render::Texture> shadowMap()
    {
        return std::make_shared<zek::render::Texture>(
            std::make_shared<kren::render::ExternalImage>(5, glm::ivec2(256, 128), 1));
    }
    // Counts every recorded location lookup, whichever uniform it was for. The tests empty
    // gl.calls after the renderer is made, so that only lookups from onDraw remain.
    size_t shadowLookups() const { return gl.count("glGetUniformLocation"); }

    // The renderers are locals of the test bodies, so they are destroyed before this member and
    // the GL table they were given.
    qvtest::RecordingGl gl;
    qvtest::TempDir root;
    std::shared_ptr<zek::framework::Context> context;
    Quad quad;
    zek::render::RenderParam param;
};

TEST_F(GameRenderer, RegistersEveryProgramOfTheTableUnderItsId)
{
    const auto renderer = makeRenderer();
    ASSERT_TRUE(renderer->isReady());
    for (const auto& files : shaderPrograms) {
        const auto program = renderer->findProgram(files.id);
        // An ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(program) << files.vertex;
        EXPECT_TRUE(program->linked()) << files.vertex;
    }
    // Three of them take the built-in programs' places: 3 built-ins + 9 game programs were made, the
    // registry holds the game's under the shared ids.
    EXPECT_EQ(gl.count("glCreateProgram"), 3u + shaderPrograms.size());
    EXPECT_EQ(gl.count("glLinkProgram"), 3u + shaderPrograms.size());
    EXPECT_NE(renderer->findProgram(zek::render::Renderer::flatProgramId)->name(), 0u);
    // Holds only while the first row of the table carries the flat program's id; reordering the
    // table breaks this line.
    EXPECT_EQ(renderer->findProgram(zek::render::Renderer::flatProgramId),
        renderer->findProgram(shaderPrograms[0].id));
}

TEST_F(GameRenderer, AMissingShaderFileIsLoggedAndItsProgramStillRegistered)
{
    // Has to come after SetUp, which wrote the file, and before makeRenderer(), since the sources
    // are read while the renderer is being made.
    std::filesystem::remove(root.path() / kren::resource::render::shaderFolder / "map.frag");
    gl.compileSucceeds = true;
    // Capturing starts before construction because the message is written during it.
    testing::internal::CaptureStderr();
    const auto renderer = makeRenderer();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("shader source missing: resource/shader/map.frag"), std::string::npos) << log;
    // Only the registration is checked here, not whether the program linked.
    EXPECT_TRUE(renderer->findProgram(0x7b9a194c));
}

// A compile failure is logged with the path of the single file, a link failure with the names of
// both files. Neither keeps a program out of the registry: each id is still found, but its program
// reports linked() as false.
TEST_F(GameRenderer, AFailedCompileOrLinkNamesTheFiles)
{
    gl.compileSucceeds = false;
    gl.linkSucceeds = false;
    testing::internal::CaptureStderr();
    const auto renderer = makeRenderer();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("shader not compiled: resource/shader/agari.frag"), std::string::npos) << log;
    EXPECT_NE(log.find("program not linked: agari.vert + agari.frag"), std::string::npos) << log;
    // The driver's own info log reaches the log too.
    EXPECT_NE(log.find(gl.infoLog), std::string::npos);
    for (const auto& files : shaderPrograms) {
        ASSERT_TRUE(renderer->findProgram(files.id)) << files.vertex;
        EXPECT_FALSE(renderer->findProgram(files.id)->linked());
    }
}

TEST_F(GameRenderer, WithoutAShadowMapOnDrawAddsNothing)
{
    const auto renderer = makeRenderer();
    auto& program = *renderer->findProgram(0x240ffd6e);
    // Drops the calls recorded while the programs were built, so the check below sees onDraw
    // alone. It expects no GL call of any kind, not even a location lookup.
    gl.calls.clear();
    renderer->onDraw(program, quad, param);
    EXPECT_TRUE(gl.calls.empty()) << gl.names().size();
}

TEST_F(GameRenderer, ShadowUniformsAreSetWithTheMapSizeAndTheMatrix)
{
    const auto renderer = makeRenderer();
    // Three different offsets, so the components can be told apart in the recorded matrix.
    const glm::mat4 matrix = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    renderer->setShadow(shadowMap(), matrix);
    auto& program = *renderer->findProgram(0x240ffd6e);
    gl.calls.clear();
    renderer->onDraw(program, quad, param);
    // One lookup for each of the four shadow uniforms, as this is the first draw with the program.
    EXPECT_EQ(shadowLookups(), 4u);
    const auto ints = gl.named("glUniform1i");
    ASSERT_EQ(ints.size(), 1u);
    EXPECT_EQ(ints[0].args[0], 20);
    const auto sizes = gl.named("glUniform2fv");
    ASSERT_EQ(sizes.size(), 1u);
    // The recorded arguments are the location 22, the count 1 and then the two components of the
    // map size.
    EXPECT_EQ(sizes[0].args, (std::vector<double> { 22, 1, 256, 128 }));
    const auto floats = gl.named("glUniform1f");
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0].args[0], 23);
    // The record keeps doubles, and 0.6f widened to double is not equal to 0.6, so the value is
    // narrowed back to float before comparing.
    EXPECT_FLOAT_EQ(static_cast<float>(floats[0].args[1]), 0.6f);
    const auto matrices = gl.named("glUniformMatrix4fv");
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_EQ(matrices[0].args[0], 21);
    // The matrix values start at args[2] in column-major order. Element 12 is the x of the fourth
    // column, here 1, and element 14 its z, here 3.
    EXPECT_EQ(matrices[0].args[2 + 12], 1.0); // the translation column
    EXPECT_EQ(matrices[0].args[2 + 14], 3.0);
}

TEST_F(GameRenderer, LocationsAreLookedUpOncePerProgramChange)
{
    const auto renderer = makeRenderer();
    renderer->setShadow(shadowMap(), glm::mat4(1.0f));
    auto& shadow = *renderer->findProgram(0x240ffd6e);
    auto& map = *renderer->findProgram(0x7b9a194c);
    gl.calls.clear();
    renderer->onDraw(shadow, quad, param);
    renderer->onDraw(shadow, quad, param);
    // Two draws in a row with the same program cost one round of four lookups.
    EXPECT_EQ(shadowLookups(), 4u);
    renderer->onDraw(map, quad, param);
    renderer->onDraw(shadow, quad, param);
    // Only the latest program's locations are remembered. Going to the other program adds four
    // lookups and coming back adds four more: 4 + 4 + 4 = 12.
    EXPECT_EQ(shadowLookups(), 12u);
    // The matrix goes through the program's cache: equal values are not sent again.
    gl.calls.clear();
    renderer->onDraw(shadow, quad, param);
    EXPECT_EQ(gl.count("glUniformMatrix4fv"), 0u);
}

// A shadow map is set here, so the missing uniforms are the only reason for nothing being sent.
// Lookups may still happen; just the four setter calls are counted.
TEST_F(GameRenderer, AProgramWithoutShadowUniformsIsLeftAlone)
{
    gl.uniformLocations.erase("u_shadowTexture");
    gl.uniformLocations.erase("u_shadowMatrix");
    gl.uniformLocations.erase("u_shadowSize");
    gl.uniformLocations.erase("u_shadowColor");
    const auto renderer = makeRenderer();
    renderer->setShadow(shadowMap(), glm::mat4(2.0f));
    gl.calls.clear();
    renderer->onDraw(*renderer->findProgram(0x312f2009), quad, param);
    EXPECT_EQ(gl.countAny({ "glUniform1i", "glUniform1f", "glUniform2fv", "glUniformMatrix4fv" }), 0u);
}

TEST_F(GameRenderer, ClearShadowStopsTheUniformsAndKeepsTheMatrix)
{
    const auto renderer = makeRenderer();
    // Differs from the identity, so a clearShadow() that reset the matrix would be noticed.
    const glm::mat4 matrix(3.0f);
    renderer->setShadow(shadowMap(), matrix);
    renderer->clearShadow();
    EXPECT_FALSE(renderer->shadowTexture());
    EXPECT_EQ(renderer->shadowMatrix(), matrix);
    gl.calls.clear();
    renderer->onDraw(*renderer->findProgram(0x240ffd6e), quad, param);
    EXPECT_TRUE(gl.calls.empty());
}

} // namespace
