/*
 * Forwards camera and draw events to the held lights. addLight turns null pointers away, which is
 * why the two loops can call through each entry without a check.
 */
#include "engine/light/LightManager.h"

#include "engine/light/Light.h"

namespace zek::light {

std::shared_ptr<Light> LightManager::createLight(int, int)
{
    return {};
}

void LightManager::updateLights(render::Renderer& renderer, const camera::Camera& camera)
{
    for (const auto& light : m_lights) {
        light->update(renderer, camera);
    }
}

void LightManager::applyLights(render::Renderer& renderer, render::ShaderProgram& program,
                               render::Renderable& renderable, const render::RenderParam& param)
{
    for (const auto& light : m_lights) {
        light->apply(renderer, program, renderable, param);
    }
}

void LightManager::onLightAdded(const std::shared_ptr<Light>&) { }

void LightManager::onLightChanged(const std::shared_ptr<Light>&) { }

void LightManager::addLight(std::shared_ptr<Light> light)
{
    if (!light) {
        return;
    }
    m_lights.push_back(light);
    // The light is already in the list when the hook runs, so an override finds it in lights().
    onLightAdded(light);
}

} // namespace zek::light
