/*
 * Walks one sight out and the next one in, doing as much per frame as the gates and fade times
 * allow. onUpdate runs stepFrom for the old sight before it calls stepTo for the new one, and both
 * count frame time in the same m_elapsed, which is reset once the old sight is released. fadeAlpha
 * derives the colour's opacity from that value and the sight held, and draw lays it over the
 * sight.
 */
#include "engine/sight/FadeTransition.h"

#include "engine/camera/Camera.h"
#include "engine/framework/Context.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"
#include "engine/sight/Sight.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

namespace zek::sight {

namespace {

bool longerThanZero(const util::Duration& d)
{
    return d.seconds() > 0.0;
}

// The whole must be above zero, which the callers test first; the cap at 1 covers a frame that
// overshoots the end of the fade.
float ratio(const util::Duration& part, const util::Duration& whole)
{
    return static_cast<float>(std::min(1.0, part.seconds() / whole.seconds()));
}

} // namespace

FadeTransition::FadeTransition(const glm::vec3& fadeColour, util::Duration fadeOut, util::Duration fadeIn)
    : m_fadeColour(fadeColour)
    , m_fadeOut(fadeOut)
    , m_fadeIn(fadeIn)
{
}

FadeTransition::~FadeTransition() = default;

bool FadeTransition::isRunning() const
{
    if (m_from) {
        return true;
    }
    if (m_to) {
        return !m_to->isShown();
    }
    return Transition::isRunning();
}

void FadeTransition::onUpdate(std::shared_ptr<framework::Context> context)
{
    if (!context) {
        return;
    }
    if (m_from && !stepFrom(*context)) {
        return;
    }
    if (m_to) {
        stepTo(*context);
        return;
    }
    finish();
}

bool FadeTransition::stepFrom(const framework::Context& context)
{
    const auto from = m_from;
    if (from->isShown()) {
        m_elapsed += context.frameTime();
        if (m_elapsed < m_fadeOut && !from->skipFadeOut()) {
            return false;
        }
        // Pinned to the full length, even for a skipped fade, so a non-zero fade-out stays at
        // alpha 1 while the sight waits to be unloaded or disposed.
        m_elapsed = m_fadeOut;
        from->left();
    }
    if (from->isLoaded()) {
        if (!from->canUnload()) {
            return false;
        }
        from->unload();
    }
    if (from->isCreated()) {
        if (!from->canDispose()) {
            return false;
        }
        releaseFrom();
        m_elapsed = { 0.0, 1.0 };
    }
    return true;
}

void FadeTransition::stepTo(const framework::Context& context)
{
    const auto to = m_to;
    if (!to->isCreated()) {
        to->create();
    }
    // Never two loaded sights at once.
    if (m_from && to->isLoaded()) {
        return;
    }
    if (!to->isLoaded()) {
        if (!to->canLoad()) {
            return;
        }
        to->load();
    }
    if (to->isLoaded() && !to->isShown()) {
        if (!to->canEnter()) {
            return;
        }
        to->enter();
        // With a fade-in to show, the frame ends here and counting starts in the next one; without
        // one, the sight is entered and the transition finishes in this same call.
        if (longerThanZero(m_fadeIn) && !to->skipFadeIn()) {
            return;
        }
    }
    if (to->isShown() && to->isEntering()) {
        m_elapsed += context.frameTime();
        if (!longerThanZero(m_fadeIn) || m_elapsed >= m_fadeIn || to->skipFadeIn()) {
            m_elapsed = m_fadeIn;
            to->entered();
        }
    }
    if (to->isShown() && !to->isEntering()) {
        finish();
    }
}

float FadeTransition::fadeAlpha() const
{
    if (m_from) {
        return longerThanZero(m_fadeOut) ? ratio(m_elapsed, m_fadeOut) : 0.0f;
    }
    if (m_to) {
        // With both fades 0.5 s long and 0.2 s elapsed, the fade-out gives 0.4 and this gives 0.6.
        return longerThanZero(m_fadeIn) ? 1.0f - ratio(m_elapsed, m_fadeIn) : 0.0f;
    }
    return 0.0f;
}

glm::vec4 FadeTransition::fadeRectangle(const camera::Camera& camera)
{
    const auto& viewport = camera.viewport();
    const glm::mat4 inverse = glm::inverse(camera.view());
    const glm::vec4 a = inverse * glm::vec4(float(viewport.x), float(viewport.y), 0.0f, 1.0f);
    const glm::vec4 b = inverse
        * glm::vec4(float(viewport.x + viewport.width), float(viewport.y + viewport.height), 0.0f, 1.0f);
    // A mirrored view swaps the corners: with a.y = 600 and b.y = 0 this still gives y = 0 and
    // height 600.
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y) };
}

void FadeTransition::draw(render::Renderer& renderer, const render::RenderParam& param)
{
    // The alpha belongs to the sight drawn, so take both before drawing.
    const auto sight = m_from ? m_from : m_to;
    const float alpha = fadeAlpha();
    if (sight) {
        sight->render(renderer, param);
    }
    const auto camera = renderer.getCamera();
    // Without a camera the sight is still drawn, but not the colour.
    if (!camera) {
        return;
    }
    renderer.getScreenQuad().drawRect(fadeRectangle(*camera), glm::vec4(m_fadeColour, alpha));
}

} // namespace zek::sight
