/*
 * Both hooks do nothing here, so a derived light overrides just what it needs.
 */
#include "engine/light/Light.h"

namespace zek::light {

void Light::update(render::Renderer&, const camera::Camera&) { }

void Light::apply(render::Renderer&, render::ShaderProgram&, render::Renderable&, const render::RenderParam&) { }

} // namespace zek::light
