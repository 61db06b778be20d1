/*
 * Builds the game's shader programs once, at construction, and adds shadow uniforms to the
 * engine's draw hook. Each program is made from a vertex and a fragment source, linked and
 * registered under its id; failures are logged and do not stop the loop. During drawing, the
 * shadow map and matrix last given to setShadow are passed to the program in use, until
 * clearShadow drops the map.
 */
#include "kren/render/Renderer.h"

#include "engine/file/FileManager.h"
#include "engine/file/Path.h"
#include "engine/framework/Context.h"
#include "engine/render/GlLog.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "kren/resource/ResourcePaths.h"

#include <string>
#include <vector>

namespace kren::render {

namespace {

// The shader folder with engine separators, made once.
const std::string& shaderFolder()
{
    static const std::string folder = zek::file::normalizeSeparators(resource::render::shaderFolder);
    return folder;
}

// The shader of one source file. A file that cannot be read gives a shader of
// no source, which fails to compile; the failure is logged with the file name.
std::shared_ptr<zek::render::Shader> makeShader(
    zek::framework::Context* context, std::int32_t type, std::string_view file, const zek::render::GlApi& gl)
{
    const std::string path = zek::file::joinPath(shaderFolder(), file);
    std::vector<std::uint8_t> bytes;
    if (context == nullptr || !context->getFileManager().readFile(path, bytes)) {
        zek::render::logGlFailure("shader source missing", path);
        bytes.clear();
    }
    // The exact length: the sources need not end in a zero byte. An empty
    // source passes a length of 0 with an empty text.
    const char* text = bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data());
    auto shader = std::make_shared<zek::render::Shader>(type, text, bytes.size(), gl);
    if (!shader->compiled()) {
        zek::render::logGlFailure("shader not compiled", path);
    }
    return shader;
}

} // namespace

Renderer::Renderer(std::shared_ptr<zek::framework::Context> context, const zek::render::GlApi& gl)
    : zek::render::Renderer(std::move(context), gl)
{
    buildPrograms();
}

Renderer::~Renderer() = default;

void Renderer::buildPrograms()
{
    // When the engine renderer is not ready, nothing is read, compiled or registered.
    if (!isReady()) {
        return;
    }
    // Held for the whole loop, because makeShader gets only a raw pointer to the context.
    const std::shared_ptr<zek::framework::Context> owner = context();
    for (const resource::render::ShaderProgramFiles& files : resource::render::shaderPrograms) {
        auto program = std::make_shared<zek::render::ShaderProgram>(gl());
        program->attachShader(makeShader(owner.get(), zek::render::Shader::Vertex, files.vertex, gl()));
        program->attachShader(makeShader(owner.get(), zek::render::Shader::Fragment, files.fragment, gl()));
        if (!program->link()) {
            zek::render::logGlFailure(
                "program not linked", std::string(files.vertex) + " + " + std::string(files.fragment));
        }
        registerProgram(files.id, std::move(program));
    }
}

void Renderer::onDraw(zek::render::ShaderProgram& program, zek::render::Renderable& renderable,
    const zek::render::RenderParam& param)
{
    // The engine's hook runs first, so the shadow values win over any that the param's shader hook
    // wrote to the same uniforms.
    zek::render::Renderer::onDraw(program, renderable, param);
    if (m_shadowTexture) {
        applyShadow(program);
    }
}

void Renderer::applyShadow(zek::render::ShaderProgram& program)
{
    const std::int32_t unit = bindTexture(m_shadowTexture);
    const glm::ivec2 size = m_shadowTexture->getSize();
    // Locations belong to one program, so they are looked up again whenever the serial changes.
    // Draws with serials 5, 5, 7, 5 look them up on the first, third and fourth draw.
    if (program.serial() != m_lastProgram) {
        m_shadowTextureLocation = program.getUniformLocation("u_shadowTexture");
        m_shadowMatrixLocation = program.getUniformLocation("u_shadowMatrix");
        m_shadowSizeLocation = program.getUniformLocation("u_shadowSize");
        m_shadowColorLocation = program.getUniformLocation("u_shadowColor");
        m_lastProgram = program.serial();
    }
    // Sent on every draw, even for an unchanged program, since setShadow may have replaced the map
    // or the matrix in between.
    program.setUniformInt(m_shadowTextureLocation, unit);
    program.setUniformMatrix4(m_shadowMatrixLocation, m_shadowMatrix);
    program.setUniform2(m_shadowSizeLocation, glm::vec2(size));
    program.setUniformFloat(m_shadowColorLocation, shadowColor);
}

// An empty texture switches the shadow off as clearShadow does, but still replaces the matrix.
void Renderer::setShadow(std::shared_ptr<zek::render::Texture> texture, const glm::mat4& matrix)
{
    m_shadowTexture = std::move(texture);
    m_shadowMatrix = matrix;
}

void Renderer::clearShadow()
{
    // onDraw tests this pointer, so later draws skip the shadow uniforms; nothing is sent here to
    // reset those a program already holds.
    m_shadowTexture.reset();
}

} // namespace kren::render
