/*
 * Each getter tests its own pointer and, on a miss, fills it from the matching factory, so one
 * service can pull in another: making the resource manager first makes the file manager.
 * updateFrame settles the frame time before it walks the components, and renderFrame keeps the
 * tree's drawing between beginFrame and endFrame. Both finalize and the destructor cut the
 * resource manager off from the file manager before deleting the latter.
 */
#include "engine/framework/Context.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/file/FileManager.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/resource/ResourceManager.h"
#include "engine/text/TextManager.h"

namespace zek::framework {

Context::Context()
    : m_camera(std::make_shared<camera::OrthoCamera>())
{
}

Context::~Context()
{
    // Fixed order: services made later may refer to those made earlier.
    m_camera.reset();
    m_physicsManager.reset();
    m_textManager.reset();
    detachResourceManager();
    m_fileManager.reset();
    m_renderer.reset();
}

void Context::detachResourceManager()
{
    // Whoever still holds the resource manager keeps its loader running; it
    // must not read through the file manager that is about to go.
    if (m_resourceManager) {
        m_resourceManager->detachFileManager();
    }
    m_resourceManager.reset();
}

std::shared_ptr<Context> Context::self()
{
    // Throws std::bad_weak_ptr when no shared pointer owns the context, so neither the constructor
    // nor the destructor may reach this, nor a factory that uses it.
    return std::static_pointer_cast<Context>(shared_from_this());
}

void Context::forEachChild(const ChildFunction& function)
{
    // A copy, so the manager survives a finalize from inside its own walk.
    if (const auto manager = m_resourceManager) {
        function(*manager);
    }
}

void Context::initialize()
{
}

void Context::finalize()
{
    // The destructor repeats these resets; they then find empty pointers unless a getter has made
    // a service again in between.
    m_renderer.reset();
    detachResourceManager();
    m_fileManager.reset();
}

void Context::onIdle(std::shared_ptr<Context>)
{
}

std::unique_ptr<render::Renderer> Context::createRenderer()
{
    return std::make_unique<render::Renderer>(self());
}

std::unique_ptr<file::FileManager> Context::createFileManager()
{
    return std::make_unique<file::FileManager>(self());
}

std::shared_ptr<resource::ResourceManager> Context::createResourceManager()
{
    // The resource manager gets a plain pointer and no share in the file manager, which is why
    // detachResourceManager has to run before m_fileManager is reset.
    return std::make_shared<resource::ResourceManager>(&getFileManager());
}

std::unique_ptr<physics::PhysicsManager> Context::createPhysicsManager()
{
    return std::make_unique<physics::PhysicsManager>(self());
}

std::unique_ptr<text::TextManager> Context::createTextManager()
{
    return std::make_unique<text::TextManager>();
}

render::Renderer& Context::getRenderer()
{
    if (!m_renderer) {
        m_renderer = createRenderer();
        // Runs after m_renderer is set, so a getRenderer call from inside initialize finds this
        // renderer instead of making a second one.
        m_renderer->initialize();
    }
    return *m_renderer;
}

file::FileManager& Context::getFileManager()
{
    if (!m_fileManager) {
        m_fileManager = createFileManager();
    }
    return *m_fileManager;
}

resource::ResourceManager& Context::getResourceManager()
{
    if (!m_resourceManager) {
        m_resourceManager = createResourceManager();
    }
    return *m_resourceManager;
}

text::TextManager& Context::getTextManager()
{
    if (!m_textManager) {
        m_textManager = createTextManager();
    }
    return *m_textManager;
}

physics::PhysicsManager& Context::getPhysicsManager()
{
    if (!m_physicsManager) {
        m_physicsManager = createPhysicsManager();
    }
    return *m_physicsManager;
}

// References taken from getTextManager before this call dangle after it.
void Context::resetTextManager()
{
    // The new one is made before the old one goes, so the two are never the same object.
    auto fresh = createTextManager();
    m_textManager = std::move(fresh);
}

void Context::updateFrame()
{
    m_frameTime = m_stopwatch.lap();
    if (m_fixedFrameRate > 0.0) {
        // At a rate of 60 this stores { 1.0, 60.0 }, whatever the lap measured.
        m_frameTime = { 1.0, m_fixedFrameRate };
    }
    Component::update(self());
}

void Context::renderFrame(const camera::Viewport& rectangle)
{
    // The camera is set up again only when the rectangle differs from the last one drawn.
    if (!(rectangle == m_viewport)) {
        m_viewport = rectangle;
        m_camera->setViewport(rectangle);
        m_camera->update();
    }
    render::Renderer& renderer = getRenderer();
    renderer.beginFrame(rectangle);
    renderer.pushCamera(m_camera);
    const render::RenderParam param;
    render(renderer, param);
    renderer.popCamera();
    renderer.endFrame();
}

void Context::idle()
{
    onIdle(self());
}

} // namespace zek::framework
