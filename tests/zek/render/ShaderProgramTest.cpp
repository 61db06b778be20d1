// Shaders and programs: link-time lookups, the uniform cache and failure logs.

#include "RecordingGl.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderProgram.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace zek::render;

namespace {

// Shaders and programs take gl.table, so the GL calls they make end up in the recorder. A test's
// switches on gl must be set before the object they affect is built, because compiling and linking
// happen in the constructors.
class ShaderProgramTest : public ::testing::Test {
protected:
    std::shared_ptr<ShaderProgram> makeProgram()
    {
        auto vs = std::make_shared<Shader>(Shader::Vertex, "void main() {}", 0, gl.table);
        auto fs = std::make_shared<Shader>(Shader::Fragment, "void main() {}", 0, gl.table);
        auto program = std::make_shared<ShaderProgram>(vs, fs, gl.table);
        program->use();
        // Dropping the calls made by compile, link and use() lets a test's counts start at zero.
        // The program is already in use at this point, so its setters can send straight away.
        gl.clear();
        return program;
    }

    qvtest::RecordingGl gl;
};

TEST_F(ShaderProgramTest, LinkLooksUpEveryEngineLocationInTableOrder)
{
    // The name has to go before makeProgram(), since the locations are looked up at link. A
    // missing attribute then reads as -1, while TexCoord still finds its own location 1, so one
    // absent name doesn't shift the others.
    gl.attributeLocations.erase("a_matrixWeights");
    auto program = makeProgram();
    EXPECT_TRUE(program->linked());
    EXPECT_EQ(program->flags() & ShaderProgram::linkedFlag, ShaderProgram::linkedFlag);
    EXPECT_EQ(program->uniformLocation(ShaderProgram::Color), 5);
    EXPECT_EQ(program->uniformLocation(ShaderProgram::UvOffset), 6);
    EXPECT_EQ(program->attributeLocation(ShaderProgram::TexCoord), 1);
    EXPECT_EQ(program->attributeLocation(ShaderProgram::MatrixWeights), -1);
}

TEST_F(ShaderProgramTest, SameValueIsSentOnceUntilTheProgramIsUsedAgain)
{
    auto program = makeProgram();
    const glm::vec4 color { 1, 0.5f, 0, 1 };
    program->setUniform4(5, color);
    program->setUniform4(5, color);
    EXPECT_EQ(gl.count("glUniform4fv"), 1u);
    program->setUniform4(5, { 1, 1, 1, 1 });
    EXPECT_EQ(gl.count("glUniform4fv"), 2u);
    // The next value equals the last one sent, so only use() can cause the third call: it makes
    // the program forget what it has sent.
    program->use();
    program->setUniform4(5, { 1, 1, 1, 1 });
    EXPECT_EQ(gl.count("glUniform4fv"), 3u);
}

TEST_F(ShaderProgramTest, TypeCodeIsPartOfTheCachedValue)
{
    auto program = makeProgram();
    float asFloat = 0;
    const int32_t bits = 0x3F800000;
    // Copying the bytes gives the float exactly the bits of the integer. A cache that compared
    // only the stored bits would take the float set at location 9 for a repeat and drop it;
    // comparing the type as well sends both.
    std::memcpy(&asFloat, &bits, sizeof bits);
    program->setUniformInt(9, bits);
    program->setUniformFloat(9, asFloat);
    EXPECT_EQ(gl.count("glUniform1i"), 1u);
    EXPECT_EQ(gl.count("glUniform1f"), 1u);
}

TEST_F(ShaderProgramTest, ArraySetDropsTheCacheEntrySoTheNextCachedSetIsSent)
{
    auto program = makeProgram();
    program->setUniformInt(4, 0);
    const GLint units[] = { 0 };
    // An array set isn't remembered as a value; it only erases what was known about location 4.
    // The integer 0 that follows therefore goes out although the same 0 was sent before, giving
    // two glUniform1i calls.
    program->setUniformIntArray(4, 1, units);
    program->setUniformInt(4, 0);
    EXPECT_EQ(gl.count("glUniform1i"), 2u);
    EXPECT_EQ(gl.count("glUniform1iv"), 1u);
}

TEST_F(ShaderProgramTest, NanComponentIsSentEveryTime)
{
    auto program = makeProgram();
    // NaN compares unequal even to itself, so a repeated value that holds one can't be recognised
    // as already sent.
    const glm::vec2 value { 1.0f, std::nanf("") };
    program->setUniform2(6, value);
    program->setUniform2(6, value);
    EXPECT_EQ(gl.count("glUniform2fv"), 2u);
}

TEST_F(ShaderProgramTest, ProjectionIsSentOncePerCameraAndMatricesOnlyWhenChanged)
{
    auto program = makeProgram();
    zek::camera::OrthoCamera a;
    a.setViewport({ 0, 0, 100, 100 });
    a.update();
    zek::camera::OrthoCamera b;
    b.setViewport({ 0, 0, 200, 200 });
    b.update();
    const glm::mat4 model { 1.0f };
    program->setMatrices(a, model);
    program->setMatrices(a, model);
    EXPECT_EQ(gl.count("glUniformMatrix4fv"), 2u) << "projection and model-view once";
    EXPECT_EQ(gl.count("glUniformMatrix3fv"), 1u);

    // A new projection on the same camera (a resized window) is sent at once,
    // though the program stayed in use.
    a.setViewport({ 0, 0, 50, 50 });
    a.update();
    gl.clear();
    program->setMatrices(a, model);
    ASSERT_EQ(gl.named("glUniformMatrix4fv").size(), 1u) << "the projection; the model-view is unchanged";
    // The first recorded argument is the uniform location, and 0 is the projection's. That tells
    // it apart from the model-view matrix, which goes through the same GL function.
    EXPECT_EQ(gl.named("glUniformMatrix4fv").front().args[0], 0.0);
    gl.clear();
    program->setMatrices(a, model);
    EXPECT_EQ(gl.count("glUniformMatrix4fv"), 0u) << "nothing new: nothing sent";

    // The preceding count was zero, so no clear is needed here. Both cameras give the same
    // model-view for this model, which leaves the projection as the one matrix to send.
    program->setMatrices(b, model);
    EXPECT_EQ(gl.named("glUniformMatrix4fv").size(), 1u) << "projection of the other camera";
    program->use();
    // After use() both matrices are due again; the check on front() also fixes that the projection
    // goes first.
    gl.clear();
    program->setMatrices(a, model);
    EXPECT_EQ(gl.named("glUniformMatrix4fv").front().args[0], 0.0) << "projection again after use";
}

TEST_F(ShaderProgramTest, FailedLinkIsLoggedAndEveryUniformIsIgnored)
{
    // The result and the log text must be in place before makeProgram(), because the constructor
    // links and writes the failure to stderr, which is captured around that one call.
    gl.linkSucceeds = false;
    gl.infoLog = "error: vertex shader lacks main";
    ::testing::internal::CaptureStderr();
    auto program = makeProgram();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("program link failed: error: vertex shader lacks main"), std::string::npos) << log;
    EXPECT_FALSE(program->linked());
    // These calls cover a setter given a looked-up location, one given the engine's own index and
    // the array setter. After a failed link none of them may reach GL.
    program->setUniform4(program->uniformLocation(ShaderProgram::Color), { 1, 1, 1, 1 });
    program->setUniformMatrix4(ShaderProgram::ProjectionMatrix, glm::mat4(1.0f));
    const GLint units[] = { 0 };
    program->setUniformIntArray(program->uniformLocation(ShaderProgram::TextureSampler), 1, units);
    EXPECT_EQ(gl.countAny({ "glUniform4fv", "glUniformMatrix4fv", "glUniform1iv" }), 0u);
}

TEST_F(ShaderProgramTest, FailedCompileIsLoggedWithTheInfoLog)
{
    gl.compileSucceeds = false;
    ::testing::internal::CaptureStderr();
    // The expected text ends with the recorder's default info log, as this test sets none of its
    // own.
    Shader shader(Shader::Fragment, "broken", 0, gl.table);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(shader.compiled());
    EXPECT_NE(log.find("fragment shader compile failed: 0:3: error: syntax error"), std::string::npos) << log;
}

TEST_F(ShaderProgramTest, UnknownShaderTypeAsksForTypeZeroAndIsNotAttached)
{
    ::testing::internal::CaptureStderr();
    // Type 7 is neither Vertex nor Fragment. The shader still asks GL for an object, but with type
    // 0, and attachShader() then leaves it out of the program.
    auto odd = std::make_shared<Shader>(7, "x", 1, gl.table);
    ShaderProgram program(gl.table);
    program.attachShader(odd);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gl.named("glCreateShader")[0].args[0], 0.0);
    EXPECT_EQ(gl.count("glAttachShader"), 0u);
}

TEST_F(ShaderProgramTest, SourceLengthIsMeasuredWhenZero)
{
    // A length of 0 asks the shader to measure the string itself; the source is still handed over
    // once and compiles.
    Shader shader(Shader::Vertex, "void main() {}", 0, gl.table);
    EXPECT_TRUE(shader.compiled());
    EXPECT_EQ(gl.count("glShaderSource"), 1u);
}

} // namespace
