/*
 * Turns a mesh entry, or arrays handed over by a caller, into GL vertex and index buffers and
 * draws them. load parses the entry through a bounds-checked cursor and passes the arrays to
 * create, which checks every index before it changes a field or buffer. draw merges the material
 * with the caller's parameters, sends the uniforms and, for skinned meshes, the bone rows, then
 * issues one indexed call. A program remembers the geometry it drew last so that repeated draws
 * skip the binding; create resets this on the current program because it changes the buffer
 * bindings.
 */
#include "engine/model/Geometry.h"

#include "engine/binary/BinaryReader.h"
#include "engine/camera/Camera.h"
#include "engine/file/ByteOrder.h"
#include "engine/model/Model.h"
#include "engine/model/Vertex.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"

#include <array>
#include <cstring>

namespace zek::model {

namespace {

// Indexed by primitive number, so the order matters: 0 is points and 6, which load passes, is
// separate triangles.
constexpr GLenum primitives[Geometry::primitiveCount]
    = { GL_POINTS, GL_LINE_STRIP, GL_LINE_LOOP, GL_LINES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_TRIANGLES };

struct AttributeLayout {
    render::ShaderProgram::Attribute attribute;
    GLint size;
    GLenum type;
    GLboolean normalised;
    size_t offset;
};

// Normalised bytes reach the shader as fractions, so a colour or weight of 255 becomes 1.0. Bone
// indexes are not normalised: index 3 must arrive as 3.0, not as 3/255.
constexpr AttributeLayout layout[] = {
    { render::ShaderProgram::Position, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, position) },
    { render::ShaderProgram::TexCoord, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, uv) },
    { render::ShaderProgram::Normal, 4, GL_BYTE, GL_TRUE, offsetof(Vertex, normal) },
    { render::ShaderProgram::VertexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, color) },
    { render::ShaderProgram::MatrixIndexes, 4, GL_UNSIGNED_BYTE, GL_FALSE, offsetof(Vertex, boneIndexes) },
    { render::ShaderProgram::MatrixWeights, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, boneWeights) },
};

// A cursor over the entry: every read is checked against what is left.
class EntryCursor {
public:
    // Takes a copy of the position and the byte count; reading through the cursor advances these
    // copies.
    explicit EntryCursor(binary::BinaryReader& reader)
        : m_data(reader.current())
        , m_left(reader.remaining())
    {
    }

    bool u32(std::uint32_t& value)
    {
        const std::uint8_t* bytes = take(4);
        if (bytes == nullptr)
            return false;
        value = file::loadLittleEndian32(bytes);
        return true;
    }
    bool vec3(glm::vec3& value)
    {
        const std::uint8_t* bytes = take(12);
        if (bytes == nullptr)
            return false;
        // Copied as bytes because the entry gives no guarantee that the floats are aligned.
        std::memcpy(&value[0], bytes, 12);
        return true;
    }
    // `count` records of `width` bytes, in place; null when they do not fit.
    const std::uint8_t* records(std::uint32_t count, std::uint32_t width)
    {
        // Dividing avoids overflow in the product: 0x40000001 records of 4 bytes would wrap to 4
        // in 32 bits and seem to fit. The width must not be zero.
        if (count > m_left / width)
            return nullptr;
        return take(count * width);
    }

private:
    // Returns the start of the block and steps past it; when too little is left it returns null
    // and consumes nothing.
    const std::uint8_t* take(std::uint32_t length)
    {
        if (length > m_left)
            return nullptr;
        const std::uint8_t* at = m_data;
        m_data += length;
        m_left -= length;
        return at;
    }

    const std::uint8_t* m_data;
    std::uint32_t m_left;
};

// The current program's buffers were bound by someone else.
void forgetLastGeometry(render::Renderer& renderer)
{
    // Without this the program could still name this geometry as its last one, and draw would skip
    // binding buffers that create has since unbound.
    if (const auto& program = renderer.currentProgram()) {
        program->setLastGeometry(nullptr);
    }
}

} // namespace

Geometry::Geometry() = default;

Geometry::~Geometry()
{
    // GL never hands out 0 as a buffer name, so 0 means none was made. A non-zero name implies
    // that create has set m_gl, which must still be valid here.
    if (m_vertexBuffer != 0) {
        m_gl->deleteBuffers(1, &m_vertexBuffer);
    }
    if (m_indexBuffer != 0) {
        m_gl->deleteBuffers(1, &m_indexBuffer);
    }
}

GLenum Geometry::primitiveOf(std::uint32_t number)
{
    // An unknown number falls back to triangles here, whereas create refuses it.
    return number < primitiveCount ? primitives[number] : GL_TRIANGLES;
}

bool Geometry::load(render::Renderer& renderer, Model& model, binary::BinaryReader& stream)
{
    EntryCursor cursor(stream);
    std::uint32_t materialId = 0;
    if (!cursor.u32(materialId)) {
        return false;
    }
    std::shared_ptr<render::Material> material = model.findMaterial(materialId);
    if (!material) {
        return true; // stays empty and draws nothing
    }
    std::uint32_t boneCount = 0;
    if (!cursor.u32(boneCount) || boneCount > maxBones) {
        return false;
    }
    const std::uint8_t* bones = cursor.records(boneCount, 4);
    glm::vec3 minimum;
    glm::vec3 maximum;
    std::uint32_t vertexCount = 0;
    // The order of the conditions is the order of the fields in the entry: each read moves the
    // cursor, so they must not be rearranged.
    if (bones == nullptr || !cursor.vec3(minimum) || !cursor.vec3(maximum) || !cursor.u32(vertexCount)
        || vertexCount > maxVertices) {
        return false;
    }
    const std::uint8_t* vertices = cursor.records(vertexCount, vertexBytes);
    std::uint32_t indexCount = 0;
    if (vertices == nullptr || !cursor.u32(indexCount)) {
        return false;
    }
    const std::uint8_t* indexBytes = cursor.records(indexCount, 2);
    if (indexBytes == nullptr) {
        return false;
    }
    std::vector<std::uint32_t> boneList(boneCount);
    const std::uint32_t skeletonBones = model.boneCount();
    for (std::uint32_t i = 0; i < boneCount; ++i) {
        boneList[i] = file::loadLittleEndian32(bones + 4 * i);
        // Without a skeleton no palette is ever sent, so the list is not used.
        if (skeletonBones != 0 && boneList[i] >= skeletonBones) {
            return false;
        }
    }
    // The geometry's own fields are filled in only after create succeeds, so a rejected entry
    // leaves the previous material, bone list and bounds in place.
    if (!create(renderer, 6, vertexCount, vertices, indexCount, indexBytes)) {
        return false;
    }
    m_material = std::move(material);
    m_boneList = std::move(boneList);
    m_minimum = minimum;
    m_maximum = maximum;
    m_boundsFlags = minimumFlag | maximumFlag;
    return true;
}

bool Geometry::create(render::Renderer& renderer, std::uint32_t primitive, std::uint32_t vertexCount,
    const void* vertices, std::uint32_t indexCount, const void* indices)
{
    if (primitive >= primitiveCount || vertexCount > maxVertices) {
        return false;
    }
    // The indices may lie unaligned inside file bytes: read them bytewise.
    const auto* indexBytes = static_cast<const std::uint8_t*>(indices);
    // Every index must name an existing vertex, or the draw would fetch beyond the vertex buffer:
    // with 4 vertices, 0 to 3 pass and 4 is refused.
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        std::uint16_t index;
        std::memcpy(&index, indexBytes + 2 * std::size_t { i }, 2);
        if (index >= vertexCount) {
            return false;
        }
    }
    m_primitive = primitives[primitive];
    m_indexCount = indexCount;
    m_vertexBufferSize = vertexCount * vertexBytes;
    m_indexBufferSize = indexCount * 2;
    // Without a ready renderer the sizes and primitive are recorded but no buffers are made; a
    // geometry that has none yet is then skipped by draw.
    if (!renderer.isReady()) {
        return true;
    }
    const render::GlApi& gl = renderer.gl();
    m_gl = &gl;
    forgetLastGeometry(renderer);
    // A refill keeps the buffer names and replaces their storage.
    if (m_vertexBuffer == 0) {
        gl.genBuffers(1, &m_vertexBuffer);
    }
    gl.bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    gl.bufferData(GL_ARRAY_BUFFER, m_vertexBufferSize, vertices, GL_STATIC_DRAW);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_indexBuffer == 0) {
        gl.genBuffers(1, &m_indexBuffer);
    }
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, m_indexBufferSize, indices, GL_STATIC_DRAW);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Needs the geometry to be owned by a shared pointer already; one on the stack or still under
    // construction cannot be passed on.
    renderer.retain(shared_from_this());
    return true;
}

void Geometry::bindAttributes(render::Renderer& renderer)
{
    const auto& program = renderer.currentProgram();
    if (!program) {
        return;
    }
    const render::GlApi& gl = renderer.gl();
    for (const AttributeLayout& a : layout) {
        const GLint location = program->attributeLocation(a.attribute);
        // A negative location means the program does not use this attribute.
        if (location < 0) {
            continue;
        }
        gl.enableVertexAttribArray(static_cast<GLuint>(location));
        // The pointer argument is a byte offset into the buffer bound to GL_ARRAY_BUFFER at this
        // moment, so the vertex buffer must be bound before this method runs.
        gl.vertexAttribPointer(static_cast<GLuint>(location), a.size, a.type, a.normalised, vertexBytes,
            reinterpret_cast<const void*>(a.offset));
    }
}

void Geometry::sendPalette(render::ShaderProgram& program, const render::RenderParam& param)
{
    const glm::mat4* skin = param.bonePalette();
    std::array<glm::vec4, maxBones * 3> rows;
    size_t count = 0;
    // Rows are packed in bone list order, three per bone, not by skeleton index. For the list {7,
    // 2}, bone 7 fills rows 0 to 2 and bone 2 fills rows 3 to 5. load limits the list to maxBones,
    // so the array cannot overflow.
    for (const std::uint32_t bone : m_boneList) {
        const glm::mat4& m = skin[bone];
        // The first three rows of the column-major matrix.
        rows[count++] = glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]);
        rows[count++] = glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
        rows[count++] = glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]);
    }
    program.setUniformVec4Array(program.uniformLocation(render::ShaderProgram::Matrixes),
        static_cast<GLsizei>(count), rows.data());
}

void Geometry::draw(render::Renderer& renderer, const render::RenderParam& param)
{
    if (!m_material || m_indexBuffer == 0) {
        return;
    }
    const bool skinned = param.bonePalette() != nullptr && !m_boneList.empty();
    // Checked before any render state is applied, so a palette that is too short skips the draw
    // without side effects, and sendPalette can index without a test.
    if (skinned) {
        for (const std::uint32_t bone : m_boneList) {
            if (bone >= param.bonePaletteSize()) {
                return; // the palette does not reach this bone
            }
        }
    }
    // Starts from the material's parameters and combines the caller's into this local copy,
    // leaving the shared material unchanged.
    render::RenderParam combined(*m_material);
    combined.combine(param);
    const std::shared_ptr<render::ShaderProgram> program = renderer.applyRenderParam(combined);
    const std::shared_ptr<camera::Camera> camera = renderer.getCamera();
    if (!program || !camera) {
        return;
    }
    program->setUniform2(program->uniformLocation(render::ShaderProgram::UvOffset), combined.uvOffset());
    program->setMatrices(*camera, combined.modelMatrix());
    renderer.onDraw(*program, *this, combined);
    if (skinned) {
        sendPalette(*program, combined);
    }
    const render::GlApi& gl = renderer.gl();
    // Uniforms are sent on each draw, but buffers and attribute pointers only when this program
    // last drew another geometry.
    if (program->lastGeometry() != this) {
        gl.bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        bindAttributes(renderer);
        program->setLastGeometry(this);
    }
    // The null pointer means offset 0 in the bound index buffer, and the type matches the 2-byte
    // indices create uploaded.
    gl.drawElements(m_primitive, static_cast<GLsizei>(m_indexCount), GL_UNSIGNED_SHORT, nullptr);
}

} // namespace zek::model
