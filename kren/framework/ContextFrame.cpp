// The context's frame: the tree walk, the tick (`onUpdate`) that drains the event and update-task
// queues, the UI tasks of `onIdle`, the drawing (`draw`, then `render` with the render tasks and the
// offscreen target letterboxed into the window), the posting side of the four queues, the clock, and
// the state of the scenes that every tick publishes for the window thread.
//
// Threads: the tick and the scene queries on the frame thread; `onIdle`, `draw` and `render` on the
// window thread; the tree walk on both (the update and the render walk); the `post*` operations,
// `setServerTime` and `sceneSnapshot` on any thread.

#include "kren/framework/Context.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/GlApi.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"
#include "engine/render/TextureArray.h"
#include "engine/resource/ResourceManager.h"
#include "engine/sight/SightManager.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/OffscreenLayout.h"
#include "kren/framework/Option.h"
#include "kren/framework/Overlay.h"
#include "kren/framework/SceneState.h"
#include "kren/movie/MoviePlayer.h"

namespace kren::framework {

namespace {

// Bits of the published scene snapshot.
constexpr uint32_t hasSightBit = 1u << 0;
constexpr uint32_t busyBit = 1u << 1;
constexpr uint32_t modalOpenBit = 1u << 2;
constexpr uint32_t outsideOrdinaryModeBit = 1u << 3;
constexpr uint32_t transitionBit = 1u << 4;

const SceneState* sceneState(const std::shared_ptr<zek::sight::Sight>& sight)
{
    return dynamic_cast<const SceneState*>(sight.get());
}

} // namespace

// --- tree

void Context::forEachChild(const ChildFunction& function)
{
    zek::framework::Context::forEachChild(function);
    if (const auto manager = m_sightManager) {
        function(*manager);
    }
    for (const auto& overlay : m_overlays) {
        if (const auto held = overlay) {
            function(*held);
        }
    }
}

void Context::onUpdate(std::shared_ptr<zek::framework::Context>)
{
    m_clock.advance(steadyNow());
    if (m_option) {
        m_option->tick();
    }
    switch (m_runState.load()) {
    case RunState::waitingForResources:
        if (getResourceManager().isIdle()) {
            m_runState.store(RunState::running);
            for (const auto& overlay : m_overlays) {
                if (overlay) {
                    overlay->onLevelLoaded();
                }
            }
            jumpToLogo();
        }
        break;
    case RunState::running: {
        if (m_moviePlayer) {
            m_moviePlayer->update();
        }
        m_events.drain([this](const std::shared_ptr<zek::event::Event>& event) {
            if (event) {
                dispatchEvent(event);
            }
        });
        m_updateTasks.drain([](const Task& task) {
            if (task) {
                task();
            }
        });
        if (m_client) {
            m_client->update();
        }
        m_runningTicks.fetch_add(1);
        break;
    }
    case RunState::halted:
        break;
    }
    publishSceneSnapshot();
}

void Context::onIdle(std::shared_ptr<zek::framework::Context>)
{
    m_uiTasks.drain([](const Task& task) {
        if (task) {
            task();
        }
    });
}

void Context::draw(zek::render::Renderer& renderer, const zek::render::RenderParam&)
{
    renderer.clear(glm::vec4(0.0f), false);
}

bool Context::render(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    m_renderTasks.drain([](const Task& task) {
        if (task) {
            task();
        }
    });
    if (m_moviePlayer) {
        m_moviePlayer->tick(renderer);
    }
    renderOffscreen(renderer, param);

    const zek::camera::Viewport& frame = viewport();
    m_viewportWidth.store(frame.width);
    m_viewportHeight.store(frame.height);
    const auto rectangle = letterboxRectangle(frame);
    if (!rectangle) {
        return false;
    }
    // The bands beside the picture are black, not whatever the back buffer held. Where the picture
    // covers the whole window the quad writes every pixel and nothing after it reads depth, so the
    // clear (of every sample of a multisampled window) is left out, all but its release of the
    // program, after which the quad's program takes the window's camera afresh.
    const bool covers = coversViewport(*rectangle, frame);
    if (covers) {
        renderer.releaseProgram();
    } else {
        renderer.clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), true);
    }
    // Texel for pixel, nearest sampling gives what linear gives, at a fraction of the cost with
    // software GL; scaled pictures keep linear sampling.
    const bool oneToOne = drawsTexelForPixel(*rectangle);
    const auto& picture = m_offscreenTarget->getColorBuffer(0);
    if (picture && (picture->magFilter() == GL_NEAREST) != oneToOne) {
        picture->setMagLinear(!oneToOne);
        picture->setMinLinear(!oneToOne);
    }
    zek::render::RenderParam quad;
    quad.setTextures(m_offscreenTextures);
    quad.setColor(glm::vec4(1.0f));
    // The target has no alpha, so the picture is opaque: blending it would give the same pixels at the
    // cost of reading every sample under it.
    quad.setBlendMode(zek::render::BlendMode::Off);
    // The quad's own program draws flat colour; the picture needs the textured one.
    quad.setProgram(renderer.findProgram(zek::render::Renderer::texturedProgramId));
    // A quad that covers every sample of every pixel, tested against nothing, gives the same
    // samples without multisampled rasterising and without the depth test (the quad's material
    // passes every fragment and writes no depth): both cost per sample with software GL.
    const zek::render::GlApi* gl = covers && renderer.isReady() ? &renderer.gl() : nullptr;
    if (gl) {
        gl->disable(GL_DEPTH_TEST);
        gl->disable(GL_MULTISAMPLE);
    }
    renderer.getScreenQuad().drawTexture(*rectangle, quad);
    if (gl) {
        gl->enable(GL_MULTISAMPLE);
        gl->enable(GL_DEPTH_TEST);
    }
    return true;
}

void Context::renderOffscreen(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    if (!m_offscreenTarget) {
        m_offscreenTarget = std::make_shared<zek::render::RenderTarget>();
        m_offscreenTarget->setColorBuffer(
            std::make_shared<zek::render::ColorBuffer>(zek::render::Image::Rgb8), 0);
        m_offscreenTarget->setDepthBuffer(std::make_shared<zek::render::DepthBuffer>());
        m_offscreenTextures = std::make_shared<zek::render::TextureArray>();
        m_offscreenTextures->append(m_offscreenTarget->getColorBuffer(0));
    }
    if (!m_offscreenCamera) {
        m_offscreenCamera = std::make_shared<zek::camera::OrthoCamera>();
        m_offscreenCamera->setViewport({ 0, 0, targetWidth, targetHeight });
        // The 1280 x 720 design frame sits in the middle of the 1280 x 960 target.
        m_offscreenCamera->setPosition(glm::vec3(static_cast<float>(designWidth - targetWidth) / 2.0f,
            static_cast<float>(designFrameHeight - targetHeight) / 2.0f, 0.0f));
        m_offscreenCamera->update();
    }
    renderer.pushRenderTarget(m_offscreenTarget, { targetWidth, targetHeight });
    renderer.pushCamera(m_offscreenCamera);
    zek::framework::Component::render(renderer, param);
    renderer.popCamera();
    renderer.popRenderTarget();
}

// --- queues

void Context::postEvent(std::shared_ptr<zek::event::Event> event)
{
    if (event) {
        m_events.push(std::move(event));
    }
}

void Context::postUiTask(Task task)
{
    m_uiTasks.push(std::move(task));
}

void Context::postUpdateTask(Task task)
{
    m_updateTasks.push(std::move(task));
}

void Context::postRenderTask(Task task)
{
    m_renderTasks.push(std::move(task));
}

// --- clock

int64_t Context::steadyNow() const
{
    return m_steadyClock();
}

void Context::setServerTime(int64_t seconds)
{
    m_clock.setServerTime(seconds, steadyNow());
}

// --- accessors

std::shared_ptr<zek::sight::Sight> Context::getCurrentSight() const
{
    return m_sightManager ? m_sightManager->currentSight() : nullptr;
}

float Context::designHeight() const
{
    return designHeightForSize(m_viewportWidth.load(), m_viewportHeight.load());
}

bool Context::isSightBusy() const
{
    if (!m_sightManager) {
        return false;
    }
    if (const auto* state = sceneState(m_sightManager->currentSight()); state && state->isBusy()) {
        return true;
    }
    return m_sightManager->isTransitionRunning();
}

// --- scene snapshot

void Context::publishSceneSnapshot()
{
    uint32_t bits = 0;
    if (m_sightManager) {
        const auto& sight = m_sightManager->currentSight();
        if (sight) {
            bits |= hasSightBit;
        }
        if (const auto* state = sceneState(sight)) {
            bits |= (state->isBusy() ? busyBit : 0) | (state->isModalOpen() ? modalOpenBit : 0)
                | (state->isBattleOutsideOrdinaryMode() ? outsideOrdinaryModeBit : 0);
        }
        bits |= m_sightManager->isTransitionRunning() ? transitionBit : 0;
    }
    m_sceneBits.store(bits);
}

Context::SceneSnapshot Context::sceneSnapshot() const
{
    const uint32_t bits = m_sceneBits.load();
    SceneSnapshot snapshot;
    snapshot.hasSight = (bits & hasSightBit) != 0;
    snapshot.busy = (bits & busyBit) != 0;
    snapshot.modalOpen = (bits & modalOpenBit) != 0;
    snapshot.battleOutsideOrdinaryMode = (bits & outsideOrdinaryModeBit) != 0;
    snapshot.transitionRunning = (bits & transitionBit) != 0;
    return snapshot;
}

} // namespace kren::framework
