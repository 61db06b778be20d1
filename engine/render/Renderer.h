#pragma once
// The engine's one OpenGL renderer. It owns everything that touches GL state
// directly: the blend, cull, depth and line-width cache, the texture units, the
// current program and the program registry with three built-in programs, the
// camera and render-target stacks, the screen quad, an optional light manager, and
// the GL-backed objects whose last release it defers to the start of a frame.
//
// Rendering thread only (the thread that owns the GL context); no locks. A renderer
// whose glewInit failed has no texture units and no programs and draws nothing;
// its calls are safe and do nothing.

#include "engine/camera/Viewport.h"
#include "engine/render/GlApi.h"
#include "engine/render/RenderStateCache.h"
#include "engine/render/TextureUnits.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <vector>

namespace zek::camera {
class Camera;
}
namespace zek::framework {
class Context;
}
namespace zek::light {
class LightManager;
}

namespace zek::render {

class Image;
class Renderable;
class RenderParam;
class RenderTarget;
class ScreenQuad;
class ShaderProgram;
class Texture;

class Renderer {
public:
    // Ids of the built-in programs.
    static constexpr uint32_t flatProgramId = 0x04694142;
    static constexpr uint32_t texturedProgramId = 0x70EA0BC8;
    static constexpr uint32_t skinnedProgramId = 0x312F2009;

    static constexpr uint32_t insideFrameFlag = 1u << 0;

    explicit Renderer(std::shared_ptr<framework::Context> context, const GlApi& gl = GlApi::system());
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Called once by the context right after it makes the renderer.
    virtual void initialize();
    virtual void beginFrame(const camera::Viewport& rectangle);
    virtual void endFrame();
    // Draws at once through drawNow; there is no deferred draw list.
    virtual void submit(const std::shared_ptr<Renderable>& renderable, const RenderParam& param);
    virtual void drawNow(Renderable& renderable, const RenderParam& param);
    // Called by every geometry draw with its program in use and its matrices set:
    // the light manager's lights, then the param's shader hook.
    virtual void onDraw(ShaderProgram& program, Renderable& renderable, const RenderParam& param);
    virtual void onProgramChanged(ShaderProgram& program);

    // False when glewInit failed: such a renderer draws nothing.
    bool isReady() const { return m_ready; }
    const GlApi& gl() const { return *m_gl; }
    std::shared_ptr<framework::Context> context() const { return m_context.lock(); }
    uint32_t frameFlags() const { return m_frameFlags; }
    const camera::Viewport& frameRectangle() const { return m_frameRectangle; }

    // Program registry.
    void registerProgram(uint32_t id, std::shared_ptr<ShaderProgram> program);
    std::shared_ptr<ShaderProgram> findProgram(uint32_t id) const;
    const std::shared_ptr<ShaderProgram>& currentProgram() const { return m_currentProgram; }
    void createBuiltinPrograms();

    void setLightManager(std::shared_ptr<light::LightManager> manager);
    const std::shared_ptr<light::LightManager>& lightManager() const { return m_lightManager; }
    ScreenQuad& getScreenQuad();

    // Makes the GL state match the param; answers the program to draw with, or
    // empty (and no state change) when no program can be found.
    std::shared_ptr<ShaderProgram> applyRenderParam(const RenderParam& param);
    // Forgets the program in use, as a clear does: the next draw then uses its program afresh, with
    // the current camera's matrices and fresh texture bindings.
    void releaseProgram();
    // Clears colour and stencil, and depth when asked (forcing depth writes on);
    // the current program is released.
    void clear(const glm::vec4& color, bool withDepth);
    void resetState();

    // Camera stack. Pops of an empty stack do nothing.
    std::shared_ptr<camera::Camera> getCamera() const;
    void pushCamera(std::shared_ptr<camera::Camera> camera);
    void popCamera();
    void applyCamera(camera::Camera& camera);

    // Render-target stack. The viewport is not changed; callers push a camera of
    // the target's size. A pop of an empty stack does nothing.
    void pushRenderTarget(std::shared_ptr<RenderTarget> target, glm::ivec2 size);
    void popRenderTarget();
    void bindFramebuffer(RenderTarget& target);
    GLuint defaultFramebuffer() const { return m_defaultFramebuffer; }

    // Texture units.
    int32_t bindImage(const std::shared_ptr<Image>& image);
    // 0 for an empty texture; otherwise prepare, bind its image, apply parameters.
    int32_t bindTexture(const std::shared_ptr<Texture>& texture);
    TextureUnit& acquireTextureUnit();
    const TextureUnits& textureUnits() const { return m_units; }

    // Keeps a GL-backed object (at most once) until only the renderer holds it;
    // it is then released at the start of a frame.
    void retain(std::shared_ptr<void> object);
    size_t retainedCount() const { return m_retained.size(); }

private:
    void releaseUnshared();

    const GlApi* m_gl;
    bool m_ready = false;
    std::weak_ptr<framework::Context> m_context;
    uint32_t m_frameFlags = 0;
    std::vector<std::shared_ptr<camera::Camera>> m_cameras;
    std::shared_ptr<light::LightManager> m_lightManager;
    std::shared_ptr<ShaderProgram> m_currentProgram;
    std::map<uint32_t, std::shared_ptr<ShaderProgram>> m_programs;
    GLuint m_defaultFramebuffer = 0;
    TextureUnits m_units;
    camera::Viewport m_frameRectangle;
    std::unique_ptr<ScreenQuad> m_screenQuad;
    std::vector<std::shared_ptr<RenderTarget>> m_targets;
    std::vector<std::shared_ptr<void>> m_retained;
    RenderStateCache m_state;
};

} // namespace zek::render
