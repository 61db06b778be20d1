#pragma once
// The lights of a scene. While set on the renderer it is told of every camera
// applied and every draw, and passes both to each light in the order added.

#include <memory>
#include <vector>

namespace zek::camera {
class Camera;
}
namespace zek::render {
class Renderable;
class Renderer;
class RenderParam;
class ShaderProgram;
} // namespace zek::render

namespace zek::light {

class Light;

class LightManager {
public:
    LightManager() = default;
    virtual ~LightManager() = default;

    // A factory slot for derived managers: the engine makes no lights from it.
    virtual std::shared_ptr<Light> createLight(int kind, int variant);
    virtual void updateLights(render::Renderer& renderer, const camera::Camera& camera);
    virtual void applyLights(render::Renderer& renderer, render::ShaderProgram& program,
                             render::Renderable& renderable, const render::RenderParam& param);
    virtual void onLightAdded(const std::shared_ptr<Light>& light);
    virtual void onLightChanged(const std::shared_ptr<Light>& light);

    void addLight(std::shared_ptr<Light> light);
    const std::vector<std::shared_ptr<Light>>& lights() const { return m_lights; }

private:
    std::vector<std::shared_ptr<Light>> m_lights;
};

} // namespace zek::light
