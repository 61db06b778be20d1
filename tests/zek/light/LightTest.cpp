// Lights through a real program object over the recording GL table.

#include "../render/RecordingGl.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/light/AmbientLight.h"
#include "engine/light/LightManager.h"
#include "engine/light/PointLight.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderable.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"
#include "engine/render/ShaderProgram.h"

#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace zek;

namespace {

class LightTest : public ::testing::Test {
protected:
    LightTest()
        : renderer(nullptr, gl.table)
    {
        const char* names[] = { "u_AmbientColor", "u_PointLightColor", "u_PointLightIntensity",
            "u_PointLightPos", "u_Shininess", "u_Specular" };
        GLint location = 20;
        for (const char* name : names) {
            gl.uniformLocations[name] = location++;
        }
        program = std::make_shared<render::ShaderProgram>(gl.table);
        program->link();
        program->use();
        gl.clear();
    }

    std::vector<double> lastFloats(const char* call, GLint location)
    {
        for (auto it = gl.calls.rbegin(); it != gl.calls.rend(); ++it) {
            if (it->name == call && it->args[0] == location) {
                return { it->args.begin() + 2, it->args.end() };
            }
        }
        return {};
    }

    qvtest::RecordingGl gl;
    render::Renderer renderer;
    std::shared_ptr<render::ShaderProgram> program;
    render::Renderable renderable;
    render::RenderParam param;
};

TEST_F(LightTest, AmbientSendsColourTimesIntensityAndLooksUpOncePerProgram)
{
    light::AmbientLight ambient;
    ambient.setColor({ 1, 0.5f, 0, 1 });
    ambient.setIntensity(0.5f);
    ambient.apply(renderer, *program, renderable, param);
    EXPECT_EQ(lastFloats("glUniform4fv", 20), (std::vector<double> { 0.5, 0.25, 0, 0.5 }));
    ambient.apply(renderer, *program, renderable, param);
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

    camera->setView(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 4)));
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(lastFloats("glUniform3fv", 23), (std::vector<double> { 0, 0, -10 }))
        << "not before the next apply";
    renderer.applyCamera(*camera);
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(lastFloats("glUniform3fv", 23), (std::vector<double> { 0, 0, -6 }));
}

TEST_F(LightTest, UndeclaredUniformsAreSkipped)
{
    gl.uniformLocations.erase("u_PointLightPos");
    gl.uniformLocations.erase("u_Specular");
    light::PointLight point;
    point.apply(renderer, *program, renderable, param);
    EXPECT_EQ(gl.count("glUniform3fv"), 0u);
    EXPECT_EQ(gl.count("glUniform1f"), 2u);
}

TEST_F(LightTest, DrawNotificationRunsLightsThenTheParamHook)
{
    struct Hook : render::RenderParam::ShaderHook {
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
    manager->addLight(light);
    param.setShaderHook(hook);
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(order, (std::vector<std::string> { "hook" }));
    order.clear();
    renderer.setLightManager(manager);
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(order, (std::vector<std::string> { "light", "light", "hook" }));
    renderer.setLightManager(nullptr);
    order.clear();
    renderer.onDraw(*program, renderable, param);
    EXPECT_EQ(order, (std::vector<std::string> { "hook" }));
}

} // namespace
