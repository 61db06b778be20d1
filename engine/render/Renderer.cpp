/*
 * Turns render params into GL state and draws each submitted object at once. Control runs from
 * submit through drawNow to the object's own draw, which comes back to applyRenderParam for a
 * program and to onDraw for lights and the hook. The state cache, the texture units and the
 * current program are shared by successive draws, so a draw pays only for what differs from the
 * one before. Popping a camera or render target makes the entry below it current again.
 */
#include "engine/render/Renderer.h"

#include "engine/camera/Camera.h"
#include "engine/light/LightManager.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Image.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderable.h"
#include "engine/render/ScreenQuad.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"

#include <algorithm>

namespace zek::render {

Renderer::Renderer(std::shared_ptr<framework::Context> context, const GlApi& gl)
    : m_gl(&gl)
    , m_context(context)
    , m_units(gl, 0)
    , m_state(gl)
{
    // Returning here leaves m_ready false, which the methods that touch GL test first; m_units
    // keeps the zero units it was built with.
    if (gl.initialize() != GLEW_OK) {
        return;
    }
    m_ready = true;
    GLint framebuffer = 0;
    // The framebuffer bound at this moment is the one popRenderTarget goes back to; on some
    // platforms its number is not 0.
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    m_defaultFramebuffer = static_cast<GLuint>(std::max(framebuffer, 0));
    GLint units = 0;
    gl.getIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    m_units = TextureUnits(gl, std::max(units, 0));
    // GL writes no depth while the test is disabled, so it is enabled here and the state cache
    // varies only the function and the mask.
    gl.enable(GL_DEPTH_TEST);
    resetState();
    createBuiltinPrograms();
}

Renderer::~Renderer()
{
    // The quad and the programs go before the retained objects they may share.
    m_screenQuad.reset();
    m_currentProgram.reset();
    m_programs.clear();
}

void Renderer::initialize()
{
}

void Renderer::beginFrame(const camera::Viewport& rectangle)
{
    m_frameRectangle = rectangle;
    m_frameFlags |= insideFrameFlag;
    // Comes before the reset: if a released object deletes a bound texture, GL drops that binding,
    // and the reset then forgets it here too.
    releaseUnshared();
    resetState();
}

void Renderer::endFrame()
{
    m_frameFlags &= ~insideFrameFlag;
}

void Renderer::submit(const std::shared_ptr<Renderable>& renderable, const RenderParam& param)
{
    if (renderable) {
        drawNow(*renderable, param);
    }
}

void Renderer::drawNow(Renderable& renderable, const RenderParam& param)
{
    renderable.draw(*this, param);
}

void Renderer::onDraw(ShaderProgram& program, Renderable& renderable, const RenderParam& param)
{
    if (m_lightManager) {
        m_lightManager->applyLights(*this, program, renderable, param);
    }
    // The hook runs last, so a uniform set by both the lights and the hook keeps the hook's value.
    if (param.shaderHook()) {
        param.shaderHook()->apply(*this, program, renderable, param);
    }
}

void Renderer::onProgramChanged(ShaderProgram&)
{
}

void Renderer::registerProgram(uint32_t id, std::shared_ptr<ShaderProgram> program)
{
    // Replaces a program already registered under this id; holders of the old one, such as a
    // screen quad made earlier, keep using it.
    m_programs[id] = std::move(program);
}

std::shared_ptr<ShaderProgram> Renderer::findProgram(uint32_t id) const
{
    const auto found = m_programs.find(id);
    return found != m_programs.end() ? found->second : nullptr;
}

void Renderer::createBuiltinPrograms()
{
    if (!m_ready) {
        return;
    }
    // Four shaders make three programs: the plain vertex shader and the textured fragment shader
    // each serve two of them.
    auto plain = std::make_shared<Shader>(Shader::Vertex, builtin::plainVertexShader, 0, *m_gl);
    auto skinned = std::make_shared<Shader>(Shader::Vertex, builtin::skinnedVertexShader, 0, *m_gl);
    auto textured = std::make_shared<Shader>(Shader::Fragment, builtin::texturedFragmentShader, 0, *m_gl);
    auto flat = std::make_shared<Shader>(Shader::Fragment, builtin::flatFragmentShader, 0, *m_gl);
    registerProgram(flatProgramId, std::make_shared<ShaderProgram>(plain, flat, *m_gl));
    registerProgram(texturedProgramId, std::make_shared<ShaderProgram>(plain, textured, *m_gl));
    registerProgram(skinnedProgramId, std::make_shared<ShaderProgram>(skinned, textured, *m_gl));
}

void Renderer::setLightManager(std::shared_ptr<light::LightManager> manager)
{
    m_lightManager = std::move(manager);
}

ScreenQuad& Renderer::getScreenQuad()
{
    if (!m_screenQuad) {
        m_screenQuad = std::make_unique<ScreenQuad>(*this, findProgram(flatProgramId));
    }
    return *m_screenQuad;
}

std::shared_ptr<ShaderProgram> Renderer::applyRenderParam(const RenderParam& param)
{
    std::shared_ptr<ShaderProgram> program = param.program();
    // A program set directly wins over the id, and an id of 0 is not looked up.
    if (!program && param.programId() != 0) {
        program = findProgram(param.programId());
    }
    if (!program || !m_ready) {
        return {};
    }
    if (program != m_currentProgram) {
        if (m_currentProgram) {
            m_currentProgram->unuse();
        }
        m_currentProgram = program;
        program->use();
        onProgramChanged(*program);
        m_units.forgetBindings();
    }
    program->setUniform4(program->uniformLocation(ShaderProgram::Color), param.color());

    if (const auto& textures = param.textures()) {
        // Sampler slots beyond the sampler array of any real shader are not sent.
        constexpr size_t maxSlots = 32;
        // Holds one texture unit per sampler slot; only the first count entries are filled and
        // sent.
        GLint units[maxSlots];
        size_t count = 0;
        const auto bindAt = [&](size_t index) -> GLint {
            return index < textures->size() ? bindTexture(textures->at(index)) : 0;
        };
        if (param.unitMap().empty()) {
            for (size_t i = 0; i < textures->size() && count < maxSlots; ++i) {
                units[count++] = bindAt(i);
            }
        } else {
            // Entry i names the texture for sampler slot i. With three textures, the map {2, 0,
            // -1} sends the unit of texture 2, then that of texture 0, then unit 0. An entry of 5
            // also gives unit 0, because bindAt checks the array's size.
            for (const int32_t entry : param.unitMap()) {
                if (count == maxSlots) {
                    break;
                }
                units[count++] = entry < 0 ? 0 : bindAt(static_cast<size_t>(entry));
            }
        }
        program->setUniformIntArray(
            program->uniformLocation(ShaderProgram::TextureSampler), static_cast<GLsizei>(count), units);
    }

    // An unset mode leaves the previous draw's state in GL: after an Add draw, a param with blend
    // mode 0 still blends additively.
    m_state.applyBlend(param.blendMode());
    m_state.applyCull(param.cullMode());
    m_state.applyDepthFunction(param.depthFunction());
    m_state.applyDepthWrite(param.getFlag(Material::depthWriteFlag, true));
    m_state.applyLineWidth(param.lineWidth());
    return program;
}

void Renderer::clear(const glm::vec4& color, bool withDepth)
{
    if (!m_ready) {
        return;
    }
    m_gl->clearColor(color.r, color.g, color.b, color.a);
    // glClear obeys the depth mask, so with writes off the depth buffer would keep its contents.
    // Going through the cache keeps it in step with GL.
    if (withDepth) {
        m_state.applyDepthWrite(true);
    }
    releaseProgram();
    m_gl->clear(withDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                          : GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Renderer::releaseProgram()
{
    if (m_currentProgram) {
        // Done while the program is still owned here, since the reset may drop its last reference.
        m_currentProgram->unuse();
        m_currentProgram.reset();
    }
}

void Renderer::resetState()
{
    if (!m_ready) {
        return;
    }
    m_state.reset();
    m_units.forgetBindings();
}

std::shared_ptr<camera::Camera> Renderer::getCamera() const
{
    return m_cameras.empty() ? nullptr : m_cameras.back();
}

void Renderer::pushCamera(std::shared_ptr<camera::Camera> camera)
{
    // An empty camera leaves the stack unchanged, so a pop belongs only to a push that brought a
    // camera.
    if (!camera) {
        return;
    }
    m_cameras.push_back(std::move(camera));
    applyCamera(*m_cameras.back());
}

void Renderer::popCamera()
{
    if (m_cameras.empty()) {
        return;
    }
    m_cameras.pop_back();
    // After the last pop nothing is applied, and the viewport stays as the popped camera left it.
    if (!m_cameras.empty()) {
        applyCamera(*m_cameras.back());
    }
}

void Renderer::applyCamera(camera::Camera& camera)
{
    if (!m_ready) {
        return;
    }
    const camera::Viewport& v = camera.viewport();
    m_gl->viewport(v.x, v.y, v.width, v.height);
    // Also runs when a pop brings a camera back, so the lights are updated for the camera now in
    // force.
    if (m_lightManager) {
        m_lightManager->updateLights(*this, camera);
    }
}

void Renderer::pushRenderTarget(std::shared_ptr<RenderTarget> target, glm::ivec2 size)
{
    if (!target) {
        return;
    }
    m_targets.push_back(std::move(target));
    m_targets.back()->bind(*this, size);
}

void Renderer::popRenderTarget()
{
    if (m_targets.empty()) {
        return;
    }
    m_targets.pop_back();
    // Tested after the pop, so pushes and pops stay balanced even without GL.
    if (!m_ready) {
        return;
    }
    if (m_targets.empty()) {
        m_gl->bindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    } else {
        // Binds only the framebuffer, not through RenderTarget::bind, so the target's buffers keep
        // their size.
        bindFramebuffer(*m_targets.back());
    }
}

void Renderer::bindFramebuffer(RenderTarget& target)
{
    if (m_ready) {
        m_gl->bindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    }
}

int32_t Renderer::bindImage(const std::shared_ptr<Image>& image)
{
    return m_ready ? m_units.bindImage(image) : 0;
}

int32_t Renderer::bindTexture(const std::shared_ptr<Texture>& texture)
{
    if (!texture || !m_ready) {
        return 0;
    }
    texture->prepare(*this);
    const int32_t unit = bindImage(texture->image());
    // Comes after the bind because glTexParameter acts on the texture currently bound.
    texture->applyParameters(*this);
    return unit;
}

TextureUnit& Renderer::acquireTextureUnit()
{
    return m_units.acquire();
}

void Renderer::retain(std::shared_ptr<void> object)
{
    if (!object) {
        return;
    }
    // Compares by address. A second entry for the same object would hold its use count at 2 or
    // more, and releaseUnshared would never let it go.
    const bool held = std::any_of(m_retained.begin(), m_retained.end(),
        [&](const std::shared_ptr<void>& kept) { return kept.get() == object.get(); });
    if (!held) {
        m_retained.push_back(std::move(object));
    }
}

void Renderer::releaseUnshared()
{
    // Compact the list in order; the released objects are destroyed after the
    // list is consistent again, since their destructors may retain or release.
    std::vector<std::shared_ptr<void>> released;
    size_t kept = 0;
    // With A and C shared and B not, B moves to released, C moves from slot 2 to slot 1, and the
    // list shrinks to two.
    for (size_t i = 0; i < m_retained.size(); ++i) {
        // A count of 1 means the list holds the last reference. An object that only a released one
        // still holds counts 2 here and goes on a later call.
        if (m_retained[i].use_count() == 1) {
            released.push_back(std::move(m_retained[i]));
        } else {
            if (kept != i) {
                m_retained[kept] = std::move(m_retained[i]);
            }
            ++kept;
        }
    }
    // The slots cut off were all moved from, so no object is destroyed here.
    m_retained.resize(kept);
}

} // namespace zek::render
