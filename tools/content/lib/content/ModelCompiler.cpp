// The model kinds. "tile-model" writes the tile model: mesh 0 the face (its
// texture coordinates span one atlas cell, so the game's texture offset picks
// the tile), mesh 1 the body (back and sides), mesh 2 a slightly smaller box
// inside the body for the shadow pass (hidden by the body in the normal
// pass), all centred on the model's origin. "tile-atlas" and "tile-body" paint the pictures a texture folder
// holds; "box-model" writes a model of coloured boxes (dice, sticks, the
// table) over one texture; "flat-texture" writes a one-colour picture. Every
// picture is a ".bin" payload of a BMP, keyed by its file name stem.

#include "content/Canvas.h"
#include "content/CompilerKinds.h"
#include "content/ModelWriter.h"
#include "content/PayloadWriter.h"
#include "content/PictureWriter.h"
#include "content/TileArt.h"

#include <array>
#include <cmath>

namespace content::kinds {

namespace {

using Vec3 = std::array<float, 3>;

// The tile's face steps through the atlas by these fractions of the texture.
constexpr float kCellU = 0.095703125f;
constexpr float kCellV = 0.125f;
// The game's shader programs the models' materials name.
constexpr std::uint32_t kShadowProgram = 0x240ffd6e;

struct UvRect {
    float u0, v0, u1, v1;
};

// Appends one quad (corners counter-clockwise seen from outside: bottom-left,
// bottom-right, top-right, top-left) with its normal and texture corners.
void addQuad(GeometryWriter& geometry, std::uint16_t& next, const std::array<Vec3, 4>& corners,
    const Vec3& normal, const UvRect& uv, std::array<std::uint8_t, 4> colour)
{
    const float us[4] = { uv.u0, uv.u1, uv.u1, uv.u0 };
    const float vs[4] = { uv.v1, uv.v1, uv.v0, uv.v0 };
    for (int i = 0; i < 4; ++i) {
        auto vertex = GeometryWriter::makeVertex(corners[i][0], corners[i][1], corners[i][2], colour);
        vertex.uv[0] = us[i];
        vertex.uv[1] = vs[i];
        for (int c = 0; c < 3; ++c)
            vertex.normal[c] = static_cast<std::int8_t>(std::lround(normal[c] * 127.0f));
        vertex.normal[3] = 0;
        geometry.vertex(vertex, false);
    }
    for (const int index : { 0, 1, 2, 0, 2, 3 })
        geometry.index(static_cast<std::uint16_t>(next + index));
    next = static_cast<std::uint16_t>(next + 4);
}

// The six sides of a box (or those `sides` selects: +z, -z, -x, +x, +y, -y).
void addBox(GeometryWriter& geometry, std::uint16_t& next, const Vec3& a, const Vec3& b,
    std::array<std::uint8_t, 4> colour, const std::array<UvRect, 6>& uvs, const std::array<bool, 6>& sides)
{
    const float x0 = a[0], y0 = a[1], z0 = a[2], x1 = b[0], y1 = b[1], z1 = b[2];
    const std::array<std::array<Vec3, 4>, 6> corners = { {
        { { { x0, y0, z1 }, { x1, y0, z1 }, { x1, y1, z1 }, { x0, y1, z1 } } },
        { { { x1, y0, z0 }, { x0, y0, z0 }, { x0, y1, z0 }, { x1, y1, z0 } } },
        { { { x0, y0, z0 }, { x0, y0, z1 }, { x0, y1, z1 }, { x0, y1, z0 } } },
        { { { x1, y0, z1 }, { x1, y0, z0 }, { x1, y1, z0 }, { x1, y1, z1 } } },
        { { { x0, y1, z1 }, { x1, y1, z1 }, { x1, y1, z0 }, { x0, y1, z0 } } },
        { { { x0, y0, z0 }, { x1, y0, z0 }, { x1, y0, z1 }, { x0, y0, z1 } } },
    } };
    const std::array<Vec3, 6> normals
        = { { { 0, 0, 1 }, { 0, 0, -1 }, { -1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 } } };
    for (int s = 0; s < 6; ++s)
        if (sides[s])
            addQuad(geometry, next, corners[s], normals[s], uvs[s], colour);
}

MaterialWriter solidMaterial(std::uint32_t program, std::int32_t texture, std::int32_t cull = 1)
{
    return MaterialWriter().program(program).cull(cull).depthFunction(2).depthWrite(true).textureUnit(
        0, texture);
}

std::string writePicture(const CompileJob& job, const Canvas& canvas)
{
    const auto encoded
        = encodePayload(job.outputStem, writeBmp(canvas.width(), canvas.height(), canvas.pixels()));
    if (!encoded)
        return "cannot encode the picture";
    return writeBytes(job.output, *encoded);
}

std::string readTileColours(const nlohmann::json& document, TileColours& colours)
{
    for (const auto& [key, field] : { std::pair { "face", &colours.face },
             std::pair { "side", &colours.side }, std::pair { "back", &colours.back } }) {
        if (!document.contains(key))
            continue;
        const auto colour
            = document[key].is_string() ? parseColour(document[key].get<std::string>()) : std::nullopt;
        if (!colour)
            return std::string("bad colour \"") + key + "\"";
        *field = *colour;
    }
    return {};
}

std::optional<Vec3> readVec3(const nlohmann::json& value)
{
    if (!value.is_array() || value.size() != 3)
        return std::nullopt;
    Vec3 out {};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!value[i].is_number())
            return std::nullopt;
        out[i] = value[i].get<float>();
    }
    return out;
}

std::string writeModel(const CompileJob& job, const ModelWriter& model)
{
    const auto bytes = model.build();
    if (!bytes)
        return "the model does not fit 32-bit offsets";
    return writeBytes(job.output, *bytes);
}

} // namespace

std::string compileTileModel(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a tile model takes one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    // Half extents: the tile is centred on its origin, so a tile standing or lying at height
    // half its extent rests on the table.
    const float w = document->value("width", 2.0f) / 2.0f;
    const float h = document->value("height", 2.6f) / 2.0f;
    const float d = document->value("depth", 1.6f) / 2.0f;
    if (!(w > 0.0f && h > 0.0f && d > 0.0f))
        return "tile sizes must be positive";
    const std::array<std::uint8_t, 4> white = { 255, 255, 255, 255 };
    const UvRect side { 0.02f, 0.05f, 0.48f, 0.95f };
    const UvRect back { 0.52f, 0.05f, 0.98f, 0.95f };
    const UvRect none {};

    GeometryWriter face(1);
    std::uint16_t next = 0;
    face.bounds({ -w, -h, d }, { w, h, d });
    addQuad(face, next, { { { -w, -h, d }, { w, -h, d }, { w, h, d }, { -w, h, d } } }, { 0, 0, 1 },
        { 0.0f, 0.0f, kCellU, kCellV }, white);

    GeometryWriter body(2);
    next = 0;
    body.bounds({ -w, -h, -d }, { w, h, d });
    addBox(body, next, { -w, -h, -d }, { w, h, d }, white, { none, back, side, side, side, side },
        { false, true, true, true, true, true });

    GeometryWriter shadow(2);
    next = 0;
    const float inset = 0.98f;
    const Vec3 low { -w * inset, -h * inset, -d * inset };
    const Vec3 high { w * inset, h * inset, d * inset };
    shadow.bounds(low, high);
    addBox(shadow, next, low, high, white, { side, side, side, side, side, side },
        { true, true, true, true, true, true });

    // Mesh 0 the face (the only one the atlas offset moves), 1 the body, 2 the shadow pass's box.
    ModelWriter model;
    model.texture({}, "face").texture({}, "body");
    model.material(1, solidMaterial(kShadowProgram, 0)).material(2, solidMaterial(kShadowProgram, 1));
    model.bounds({ -w, -h, -d }, { w, h, d });
    model.meshes({ { ModelWriter::kPlainMesh, 1, MeshWriter().geometry(face) },
        { ModelWriter::kPlainMesh, 2, MeshWriter().geometry(body) },
        { ModelWriter::kPlainMesh, 3, MeshWriter().geometry(shadow) } });
    return writeModel(job, model);
}

std::string compileTileAtlas(const CompileJob& job)
{
    if (job.sources.size() != 2)
        return "a tile atlas takes its colours and a font";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    TileColours colours;
    if (error = readTileColours(*document, colours); !error.empty())
        return error;
    std::vector<std::uint8_t> font;
    if (error = readBytes(job.sources[1], font); !error.empty())
        return error;
    const TextPainter painter(std::move(font));
    if (!painter.ok())
        return "the font is refused: " + job.sources[1].string();
    return writePicture(job, paintTileAtlas(painter, colours));
}

std::string compileTileBody(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a tile body takes its colours";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    TileColours colours;
    if (error = readTileColours(*document, colours); !error.empty())
        return error;
    return writePicture(job, paintTileBody(colours));
}

std::string compileFlatTexture(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a flat texture takes one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    const auto colour = parseColour(document->value("colour", std::string("#ffffff")));
    if (!colour)
        return "bad colour";
    return writePicture(job, Canvas(4, 4, *colour));
}

std::string compileBoxModel(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a box model takes one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    const auto program = readId(document->value("program", nlohmann::json("0x70ea0bc8")));
    const std::string texture = document->value("texture", std::string("white"));
    if (!program || texture.empty())
        return "bad program or texture";
    // 1 draws both sides; 2 only the sides facing the viewer, for a model drawn without a depth
    // test (the table map), whose boxes then draw in the order listed.
    const auto cull = document->value("cull", 1);
    if (cull < 1 || cull > 3)
        return "cull must be 1 (off), 2 (back) or 3 (front)";
    const auto boxes = document->find("boxes");
    if (boxes == document->end() || !boxes->is_array() || boxes->empty() || boxes->size() > 1000)
        return "a box model needs 1 to 1000 boxes";
    GeometryWriter geometry(1);
    std::uint16_t next = 0;
    Vec3 low { 1e9f, 1e9f, 1e9f }, high { -1e9f, -1e9f, -1e9f };
    const UvRect whole { 0, 0, 1, 1 };
    for (const nlohmann::json& box : *boxes) {
        const auto a = box.is_object() && box.contains("min") ? readVec3(box["min"]) : std::nullopt;
        const auto b = box.is_object() && box.contains("max") ? readVec3(box["max"]) : std::nullopt;
        const auto colour = parseColour(box.value("colour", std::string("#ffffff")));
        if (!a || !b || !colour || (*a)[0] >= (*b)[0] || (*a)[1] >= (*b)[1] || (*a)[2] >= (*b)[2])
            return "a box needs min below max on every axis and a colour: " + box.dump();
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], (*a)[i]);
            high[i] = std::max(high[i], (*b)[i]);
        }
        addBox(geometry, next, *a, *b, { colour->r, colour->g, colour->b, colour->a },
            { whole, whole, whole, whole, whole, whole }, { true, true, true, true, true, true });
    }
    geometry.bounds(low, high);
    ModelWriter model;
    model.texture({}, texture);
    model.material(1, solidMaterial(*program, 0, cull));
    model.bounds(low, high);
    model.meshes({ { ModelWriter::kPlainMesh, 1, MeshWriter().geometry(geometry) } });
    return writeModel(job, model);
}

} // namespace content::kinds
