// Lights through a real program object over the recording GL table.

#include "../render/RecordingGl.h"

#include "engine/binary/BinaryReader.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/light/AmbientLight.h"
#include "engine/light/LightManager.h"
#include "engine/light/PointLight.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderable.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"
#include "engine/render/ShaderProgram.h"

#include <cstring>
#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <new>

using namespace zek;

namespace {

// Gives each test a linked, current program whose uniforms resolve to fixed locations, with an
// empty call log. Counts in a test therefore cover only what that test does.
class LightTest : public ::testing::Test {
protected:
    LightTest()
        : renderer(nullptr, gl.table)
    {
        // Locations are handed out from 20 in list order: the ambient colour gets 20 and the point
        // light position 23. The tests use those numbers literally, so reordering or inserting a
        // name here breaks them.
        const char* names[] = { "u_AmbientColor", "u_PointLightColor", "u_PointLightIntensity",
            "u_PointLightPos", "u_Shininess", "u_Specular" };
        GLint location = 20;
        for (const char* name : names) {
            gl.uniformLocations[name] = location++;
        }
        program = std::make_shared<render::ShaderProgram>(gl.table);
        program->link();
        program->use();
        // Drops the calls made by creating, linking and using the program, so that the count
        // checks start at zero.
        gl.clear();
    }

    // Searches the log backwards and returns the values of the newest matching call. It suits the
    // vector uniform calls, whose first two arguments are location and count; the values start at
    // the third. Empty means that no such call was recorded for the location.
    std::vector<double> lastFloats(const char* call, GLint location)
    {
        for (auto it = gl.calls.rbegin(); it != gl.calls.rend(); ++it) {
            if (it->name == call && it->args[0] == location) {
                return { it->args.begin() + 2, it->args.end() };
            }
        }
        return {};
    }

    // Must stay the first member: the renderer is constructed from its table, and members are
    // built in declaration order and destroyed in reverse.
    qvtest::RecordingGl gl;
    render::Renderer renderer;
    std::shared_ptr<render::ShaderProgram> program;
    render::Renderable renderable;
    render::RenderParam param;
};

TEST_F(LightTest, AmbientSendsColourTimesIntensityAndLooksUpOncePerProgram)
{
    light::AmbientLight ambient;
    // Intensity scales all four components, alpha included: (1, 0.5, 0, 1) times 0.5 is (0.5,
    // 0.25, 0, 0.5).
    ambient.setColor({ 1, 0.5f, 0, 1 });
    ambient.setIntensity(0.5f);
    ambient.apply(renderer, *program, renderable, param);
    EXPECT_EQ(lastFloats("glUniform4fv", 20), (std::vector<double> { 0.5, 0.25, 0, 0.5 }));
    ambient.apply(renderer, *program, renderable, param);
    // The log is not cleared between the two applies, so both counts are totals. The second apply
    // added neither a lookup nor an upload, since nothing had changed.
    EXPECT_EQ(gl.count("glGetUniformLocation"), 1u);
    EXPECT_EQ(gl.count("glUniform4fv"), 1u) << "cached by the program";
}

TEST_F(LightTest, PointLightMovesIntoViewSpaceWhenACameraIsApplied)
{
    auto manager = std::make_shared<light::LightManager>();
    auto point = std::make_shared<light::PointLight>();
    point->setPosition({ 0, 0, -10 });
    point->setShininess(8);
    point->setSpecular(0.25f);
    manager->addLight(point);
    renderer.setLightManager(manager);

    auto camera = std::make_shared<camera::OrthoCamera>();
    camera->setViewport({ 0, 0, 10, 10 });
    renderer.pushCamera(camera); // identity view
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(lastFloats("glUniform3fv", 23), (std::vector<double> { 0, 0, -10 }));
    EXPECT_EQ(gl.named("glUniform1f").size(), 3u) << "intensity, shininess, specular";

    // Changing the camera object alone does not reach the renderer, which goes on using the view
    // it took when the camera was pushed.
    camera->setView(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 4)));
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(lastFloats("glUniform3fv", 23), (std::vector<double> { 0, 0, -10 }))
        << "not before the next apply";
    // Applying the camera again picks up the new view: -10 moved by 4 along z gives -6.
    renderer.applyCamera(*camera);
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(lastFloats("glUniform3fv", 23), (std::vector<double> { 0, 0, -6 }));
}

TEST_F(LightTest, UndeclaredUniformsAreSkipped)
{
    // Erased before the first apply, because a light looks its locations up once per program and
    // then keeps them.
    gl.uniformLocations.erase("u_PointLightPos");
    gl.uniformLocations.erase("u_Specular");
    light::PointLight point;
    point.apply(renderer, *program, renderable, param);
    EXPECT_EQ(gl.count("glUniform3fv"), 0u);
    // Intensity and shininess remain; the specular value would have been the third scalar.
    EXPECT_EQ(gl.count("glUniform1f"), 2u);
}

TEST_F(LightTest, DrawNotificationRunsLightsThenTheParamHook)
{
    struct Hook : render::RenderParam::ShaderHook {
        // A plain pointer without an initial value: it has to be set before the first draw that
        // runs the hook.
        std::vector<std::string>* order;
        void apply(render::Renderer&, render::ShaderProgram&, render::Renderable&,
            const render::RenderParam&) override
        {
            order->push_back("hook");
        }
    };
    struct Recording : light::Light {
        std::vector<std::string>* order;
        void apply(render::Renderer&, render::ShaderProgram&, render::Renderable&,
            const render::RenderParam&) override
        {
            order->push_back("light");
        }
    };
    std::vector<std::string> order;
    auto hook = std::make_shared<Hook>();
    hook->order = &order;
    auto light = std::make_shared<Recording>();
    light->order = &order;
    auto manager = std::make_shared<light::LightManager>();
    manager->addLight(light);
    // Adding the same light twice is intended: the manager keeps both entries, and the light runs
    // twice per draw.
    manager->addLight(light);
    param.setShaderHook(hook);
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(order, (std::vector<std::string> { "hook" }));
    order.clear();
    renderer.setLightManager(manager);
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(order, (std::vector<std::string> { "light", "light", "hook" }));
    // A null manager switches the lights off again, while the hook in the param still runs.
    renderer.setLightManager(nullptr);
    order.clear();
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(order, (std::vector<std::string> { "hook" }));
}

// Colour, intensity and position as stored: a load cut anywhere changes nothing.
TEST_F(LightTest, APointLightLoadCutShortChangesNothing)
{
    // Eight floats make 32 bytes: colour in bytes 0 to 15, intensity in 16 to 19, position in 20
    // to 31.
    const float stored[] = { 0.5f, 0.25f, 0.125f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f };
    std::uint8_t bytes[sizeof stored];
    std::memcpy(bytes, stored, sizeof stored); // little-endian, as the machine
    struct Case {
        std::uint32_t size;
        bool loads;
    };
    // 31 lacks the last byte of z, 24 ends after x, 20 ends before the position, and 8 stops
    // inside the colour.
    const Case cases[]
        = { { 32, true }, { 31, false }, { 24, false }, { 20, false }, { 8, false }, { 0, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        light::PointLight point;
        // 9 does not occur in the stored data, so a field written before the load failed would
        // show.
        point.setColor({ 9, 9, 9, 9 });
        point.setIntensity(9);
        point.setPosition({ 9, 9, 9 });
        binary::BinaryReader reader(bytes, c.size);
        EXPECT_EQ(point.load(reader), c.loads);
        if (c.loads) {
            EXPECT_EQ(point.color(), glm::vec4(0.5f, 0.25f, 0.125f, 1.0f));
            EXPECT_EQ(point.intensity(), 2.0f);
            EXPECT_EQ(point.position(), glm::vec3(3, 4, 5));
        } else {
            EXPECT_EQ(point.color(), glm::vec4(9));
            EXPECT_EQ(point.intensity(), 9.0f);
            EXPECT_EQ(point.position(), glm::vec3(9));
        }
    }
}

// A program made where a freed one lived is another program: the lights look
// their locations up again instead of using the old program's.
TEST_F(LightTest, LightsLookUpAgainInANewProgramAtAnOldAddress)
{
    light::AmbientLight ambient;
    light::PointLight point;
    // Placement new into one aligned buffer guarantees that both programs get the same address,
    // which the heap would do only by chance.
    alignas(render::ShaderProgram) unsigned char place[sizeof(render::ShaderProgram)];
    auto* first = new (place) render::ShaderProgram(gl.table);
    first->link();
    first->use();
    ambient.apply(renderer, *first, renderable, param);
    point.apply(renderer, *first, renderable, param);
    // Placement new needs an explicit destructor call, and the first program has to end before the
    // second takes its storage.
    first->~ShaderProgram();

    // Two locations move, so a light still using the old ones would upload to 20 or 23 and leave
    // the searches for 40 and 43 empty.
    gl.uniformLocations["u_AmbientColor"] = 40;
    gl.uniformLocations["u_PointLightPos"] = 43;
    auto* second = new (place) render::ShaderProgram(gl.table);
    second->link();
    second->use();
    gl.clear();
    ambient.apply(renderer, *second, renderable, param);
    point.apply(renderer, *second, renderable, param);
    // One lookup for the ambient light and five for the point light.
    EXPECT_EQ(gl.count("glGetUniformLocation"), 6u);
    EXPECT_FALSE(lastFloats("glUniform4fv", 40).empty());
    EXPECT_FALSE(lastFloats("glUniform3fv", 43).empty());
    second->~ShaderProgram();
}

} // namespace
