#pragma once
// The transition the game uses for every sight change: fades the old sight out
// to a colour, leaves, unloads and disposes it, then creates, loads and enters
// the new one and fades it in, asking the sights' gates before each step.
//
// When a gate says no (or a fade has time left) the transition's work for the
// frame ends there: later steps, including everything of the new sight, wait
// for a later frame. So the new sight is created only in the frame the old one
// is disposed, and never loaded while the old one is still loaded.

#include "engine/sight/Transition.h"
#include "engine/util/Duration.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zek::camera {
class Camera;
}

namespace zek::sight {

class FadeTransition : public Transition {
public:
    FadeTransition(const glm::vec3& fadeColour, util::Duration fadeOut, util::Duration fadeIn);
    ~FadeTransition() override;

    // Draws the from-sight (or else the to-sight) and over it the fade colour at
    // the current alpha, across the current camera's view.
    void draw(render::Renderer& renderer, const render::RenderParam& param) override;
    // One step of the fade; runs after both sights' update (see Transition::update).
    void onUpdate(std::shared_ptr<framework::Context> context) override;
    // While a from-sight is held, or the to-sight is not yet shown.
    bool isRunning() const override;

    // Opacity of the fade colour for the current state, 0..1.
    float fadeAlpha() const;
    // The camera's viewport mapped through the inverse of its view matrix:
    // (x, y, width, height) of the area the fade rectangle covers.
    static glm::vec4 fadeRectangle(const camera::Camera& camera);

    const glm::vec3& fadeColour() const { return m_fadeColour; }
    const util::Duration& fadeOut() const { return m_fadeOut; }
    const util::Duration& fadeIn() const { return m_fadeIn; }
    const util::Duration& elapsed() const { return m_elapsed; }

private:
    // Answers false when the frame's work ends at a gate or a running fade.
    bool stepFrom(const framework::Context& context);
    void stepTo(const framework::Context& context);

    glm::vec3 m_fadeColour;
    util::Duration m_fadeOut;
    util::Duration m_fadeIn;
    util::Duration m_elapsed { 0.0, 1.0 };
};

} // namespace zek::sight
