#pragma once
// The root of the engine's object tree and the owner of its services: renderer,
// file manager, resource manager, text manager, physics manager and the screen
// camera. Each service is made on first use through a virtual factory, so a
// derived context substitutes its own classes. Measures frame time, runs the
// per-frame update of the tree (frame thread) and renders one frame into a
// viewport (window thread).
//
// The getters create lazily without a lock: a service that both threads use
// must be made before the frame loop starts (in `initialize`).

#include "engine/camera/Viewport.h"
#include "engine/framework/Component.h"
#include "engine/util/Duration.h"
#include "engine/util/Stopwatch.h"

#include <memory>

namespace zek::camera {
class OrthoCamera;
}
namespace zek::file {
class FileManager;
}
namespace zek::physics {
class PhysicsManager;
}
namespace zek::render {
class Renderer;
}
namespace zek::resource {
class ResourceManager;
}
namespace zek::text {
class TextManager;
}

namespace zek::framework {

class Context : public Component {
public:
    // Must be owned by a shared pointer: the factories hand the context's own
    // pointer to the services.
    Context();
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The resource manager, when it exists.
    void forEachChild(const ChildFunction& function) override;

    // Once, right after creation.
    virtual void initialize();
    // At exit: deletes the renderer, lets go of the resource manager and deletes
    // the file manager. The text and physics managers stay until destruction.
    virtual void finalize();
    // Window thread, every idle event, outside the frame mutex.
    virtual void onIdle(std::shared_ptr<Context> context);
    virtual std::unique_ptr<render::Renderer> createRenderer();
    virtual std::unique_ptr<file::FileManager> createFileManager();
    virtual std::shared_ptr<resource::ResourceManager> createResourceManager();
    virtual std::unique_ptr<physics::PhysicsManager> createPhysicsManager();
    virtual std::unique_ptr<text::TextManager> createTextManager();

    // Created through the factory when missing. Valid until finalize or destruction.
    render::Renderer& getRenderer();
    file::FileManager& getFileManager();
    resource::ResourceManager& getResourceManager();
    text::TextManager& getTextManager();
    physics::PhysicsManager& getPhysicsManager();
    // Replaces the text manager by a fresh one from createTextManager.
    void resetTextManager();

    // Frame thread: laps the frame time, then the update walk of the tree.
    void updateFrame();
    // Window thread: draws the tree into the rectangle with the screen camera.
    void renderFrame(const camera::Viewport& rectangle);
    // Window thread: onIdle with the context's own pointer.
    void idle();

    // Length of the current frame; read by the game and by animation during the update.
    const util::Duration& frameTime() const { return m_frameTime; }
    // 0 = real time; when positive every frame counts as one frame at this rate.
    double fixedFrameRate() const { return m_fixedFrameRate; }
    void setFixedFrameRate(double rate) { m_fixedFrameRate = rate; }
    util::Stopwatch& stopwatch() { return m_stopwatch; }
    const camera::Viewport& viewport() const { return m_viewport; }
    const std::shared_ptr<camera::OrthoCamera>& camera() const { return m_camera; }
    // Whether a service exists, without making it.
    bool hasRenderer() const { return m_renderer != nullptr; }
    bool hasFileManager() const { return m_fileManager != nullptr; }
    bool hasResourceManager() const { return m_resourceManager != nullptr; }
    std::shared_ptr<resource::ResourceManager> resourceManagerPointer() const { return m_resourceManager; }

    std::shared_ptr<Context> self();

private:
    // Detaches the file manager from the resource manager, then lets go of it.
    void detachResourceManager();

    std::unique_ptr<render::Renderer> m_renderer;
    std::unique_ptr<file::FileManager> m_fileManager;
    std::shared_ptr<resource::ResourceManager> m_resourceManager;
    std::unique_ptr<text::TextManager> m_textManager;
    std::unique_ptr<physics::PhysicsManager> m_physicsManager;
    camera::Viewport m_viewport;
    std::shared_ptr<camera::OrthoCamera> m_camera;
    util::Stopwatch m_stopwatch;
    util::Duration m_frameTime { 0.0, 1.0 };
    double m_fixedFrameRate = 0.0;
};

} // namespace zek::framework
