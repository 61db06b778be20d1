/*
 * Draws a unit square from (0,0) to (1,1) as a four-index triangle strip. The constructor fills
 * static vertex and index buffers; draw joins the quad's material with the caller's parameters,
 * lets the renderer apply them, sets the uniforms and issues the call. Buffer and attribute setup
 * is skipped when the program last drew this same quad.
 */
#include "engine/render/QuadGeometry.h"

#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"

#include <cstddef>
#include <cstdint>

namespace zek::render {

namespace {

// The engine's vertex layout (36 bytes, little-endian).
struct Vertex {
    float position[3];
    float uv[2];
    int8_t normal[4];
    uint8_t color[4];
    uint8_t boneIndexes[4];
    uint8_t boneWeights[4];
};
// The GL stride and offsets come from this struct, so padding or a new field would change the
// layout sent to the driver.
static_assert(sizeof(Vertex) == 36);

constexpr Vertex vertex(float x, float y, float u, float v)
{
    return { { x, y, 0.0f }, { u, v }, { 0, 127, 0, 0 }, { 255, 255, 255, 255 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } };
}

// Texture row 0 (a bitmap's first row) lies along the top edge.
constexpr Vertex quadVertices[] = { vertex(0, 0, 0, 1), vertex(1, 0, 1, 1), vertex(0, 1, 0, 0), vertex(1, 1, 1, 0) };
// The strip forms triangles 0,1,2 and 2,1,3, both counter-clockwise with x to the right and y up,
// so back-face culling treats them alike.
constexpr uint16_t quadIndices[] = { 0, 1, 2, 3 };

struct AttributeLayout {
    ShaderProgram::Attribute attribute;
    GLint size;
    GLenum type;
    GLboolean normalised;
    size_t offset;
};

// Normalised bytes are scaled, so colour 255 arrives as 1.0 and normal 127 as 1.0. Bone indexes
// are not, so 5 arrives as 5.0 and can index the matrices.
constexpr AttributeLayout layout[] = {
    { ShaderProgram::Position, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, position) },
    { ShaderProgram::TexCoord, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, uv) },
    { ShaderProgram::Normal, 4, GL_BYTE, GL_TRUE, offsetof(Vertex, normal) },
    { ShaderProgram::VertexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, color) },
    { ShaderProgram::MatrixIndexes, 4, GL_UNSIGNED_BYTE, GL_FALSE, offsetof(Vertex, boneIndexes) },
    { ShaderProgram::MatrixWeights, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, boneWeights) },
};

} // namespace

QuadGeometry::QuadGeometry(Renderer& renderer, std::shared_ptr<Material> material)
    : m_gl(&renderer.gl()), m_material(std::move(material))
{
    if (!renderer.isReady()) {
        return;
    }
    m_gl->genBuffers(1, &m_vertexBuffer);
    m_gl->bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    m_gl->bufferData(GL_ARRAY_BUFFER, sizeof quadVertices, quadVertices, GL_STATIC_DRAW);
    m_gl->bindBuffer(GL_ARRAY_BUFFER, 0);
    m_gl->genBuffers(1, &m_indexBuffer);
    m_gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    m_gl->bufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof quadIndices, quadIndices, GL_STATIC_DRAW);
    m_gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

QuadGeometry::~QuadGeometry()
{
    if (m_vertexBuffer != 0) {
        m_gl->deleteBuffers(1, &m_vertexBuffer);
    }
    if (m_indexBuffer != 0) {
        m_gl->deleteBuffers(1, &m_indexBuffer);
    }
}

// Needs a current program and this quad's vertex buffer already bound, because vertexAttribPointer
// records whichever array buffer is bound.
void QuadGeometry::bindAttributes(Renderer& renderer)
{
    const ShaderProgram& program = *renderer.currentProgram();
    for (const AttributeLayout& a : layout) {
        const GLint location = program.attributeLocation(a.attribute);
        // A negative location means that the program does not use the attribute.
        if (location < 0) {
            continue;
        }
        m_gl->enableVertexAttribArray(static_cast<GLuint>(location));
        // With a stride of 36, the uv of vertex 2 is read at byte 72 + 12 = 84.
        m_gl->vertexAttribPointer(static_cast<GLuint>(location), a.size, a.type, a.normalised, sizeof(Vertex),
            reinterpret_cast<const void*>(a.offset));
    }
}

void QuadGeometry::draw(Renderer& renderer, const RenderParam& param)
{
    if (m_indexBuffer == 0) {
        return;
    }
    RenderParam combined(*m_material);
    combined.combine(param);
    // Comes before the uniforms and attributes because their locations belong to the program
    // chosen here.
    const std::shared_ptr<ShaderProgram> program = renderer.applyRenderParam(combined);
    const std::shared_ptr<camera::Camera> camera = renderer.getCamera();
    // Without a program or a camera there is nothing to draw with.
    if (!program || !camera) {
        return;
    }
    program->setUniform2(program->uniformLocation(ShaderProgram::UvOffset), combined.uvOffset());
    program->setMatrices(*camera, combined.modelMatrix());
    renderer.onDraw(*program, *this, combined);
    if (program->lastGeometry() != this) {
        m_gl->bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        m_gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        bindAttributes(renderer);
        program->setLastGeometry(this);
    }
    // With an index buffer bound, the null pointer means byte offset 0 in that buffer.
    m_gl->drawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, nullptr);
}

} // namespace zek::render
