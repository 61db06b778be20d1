// The scene kinds, written from scene-tree sources. "cluster": a cluster of
// 2D models, each made of coloured quads, text meshes (a rectangle with a
// style id) and user meshes of a given mesh type (list areas and the like),
// sharing one bone and the screens' common clips: appear (fading in), shown
// (held), disappear (fading out), gone (held hidden), pressed, plus any
// further clip names a model maps onto those frames. A quad, text or user mesh
// may start hidden ("visible": false) for the screen to show. "level": a tree of
// group, plain and cluster nodes with their ids, places, anchors, models and
// open and close clips, and the clusters it references.

#include "content/Canvas.h"
#include "content/ClusterWriter.h"
#include "content/CompilerKinds.h"
#include "content/LevelWriter.h"
#include "content/UserMeshWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace content::kinds {

namespace {

constexpr std::uint32_t kBoneId = 0x100;
// The screens' program for flat colours, and the clusters' textured one (text meshes).
constexpr std::uint32_t kFlatProgram = 0x04694142;
constexpr std::uint32_t kClusterProgram = 0x312f2009;
// Frames of the common clip data, at 30 frames a second.
constexpr std::uint32_t kFrames = 28;
struct ClipRange {
    const char* name;
    std::uint32_t start, end;
    const char* next; // null: the object leaves at the end
};
constexpr ClipRange kRanges[] = {
    { "appear", 0, 9, "shown" },
    { "shown", 10, 10, "shown" },
    { "disappear", 11, 20, "gone" },
    { "gone", 21, 21, "gone" },
    { "pressed", 22, 27, "shown" },
    { "leave", 11, 20, nullptr },
    // A press that hands on to the model's disappear (which may itself leave).
    { "pressed-disappear", 22, 27, "disappear" },
};
// The clip ids the game plays on every 2D element.
const std::pair<const char*, std::uint32_t> kCommonClips[] = {
    { "appear", 1351305769u },
    { "shown", 1148962257u },
    { "disappear", 1373494894u },
    { "gone", 1019657199u },
    { "pressed", 1892743335u },
};

std::optional<std::array<float, 4>> readRect(const nlohmann::json& value)
{
    if (!value.is_array() || value.size() != 4)
        return std::nullopt;
    std::array<float, 4> out {};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!value[i].is_number())
            return std::nullopt;
        out[i] = value[i].get<float>();
    }
    return out;
}

// Alpha of the common clip data at a frame.
std::uint8_t alphaAt(std::uint32_t frame)
{
    if (frame <= 9)
        return static_cast<std::uint8_t>(std::lround(255.0 * frame / 9.0));
    if (frame >= 11 && frame <= 20)
        return static_cast<std::uint8_t>(std::lround(255.0 * (20 - frame) / 9.0));
    return frame == 21 ? 0 : 255;
}

ClipWriter commonClip()
{
    ClipWriter clip(kFrames, 30.0f);
    clip.bone(kBoneId, 0);
    for (std::uint32_t frame = 0; frame < kFrames; ++frame) {
        ClipWriter::BonePose pose;
        pose.colour[3] = alphaAt(frame);
        if (frame >= 22) // pressed: a small dip in size
            pose.scale = { 0.94f, 0.94f, 1.0f };
        clip.pose(frame, ClipWriter::kColour | ClipWriter::kScale, std::span(&pose, 1));
    }
    return clip;
}

ClipWriter bindPose()
{
    ClipWriter clip(1, 30.0f);
    clip.bone(kBoneId, 0);
    ClipWriter::BonePose pose;
    clip.poseForAllFrames(0, std::span(&pose, 1));
    return clip;
}

MaterialWriter screenMaterial(std::uint32_t program)
{
    // Alpha blending, both faces, drawn in order: the 2D screens do not depth-test.
    return MaterialWriter().program(program).blend(2).cull(1).depthFunction(6).depthWrite(false);
}

const ClipRange* rangeNamed(const std::string& name)
{
    for (const ClipRange& range : kRanges)
        if (name == range.name)
            return &range;
    return nullptr;
}

std::string addClips(ModelWriter& model, const nlohmann::json& extra)
{
    // An extra clip is a frame range by name, or {"frames": name, "next": id} to hand on to a clip of
    // the model's own (a start effect that comes back to its resting clip, say).
    struct Clip {
        std::uint32_t id;
        const ClipRange* range;
        std::optional<std::uint32_t> next;
    };
    std::vector<Clip> extras;
    for (const auto& [key, value] : extra.items()) {
        const auto id = readId(nlohmann::json(key));
        const ClipRange* range = nullptr;
        std::optional<std::uint32_t> next;
        bool nextOk = true;
        if (value.is_string()) {
            range = rangeNamed(value.get<std::string>());
        } else if (value.is_object() && value.value("frames", nlohmann::json()).is_string()) {
            range = rangeNamed(value["frames"].get<std::string>());
            if (value.contains("next")) {
                next = readId(value["next"]);
                nextOk = next.has_value();
            }
        }
        if (!id || !range || !nextOk)
            return "a clip maps an id to appear, shown, disappear, gone, pressed, leave or "
                   "pressed-disappear, or to {\"frames\": one of them, \"next\": a clip id}: "
                + key;
        extras.push_back({ *id, range, next });
    }
    // A model may map a common id onto other frames (a disappear that leaves, say).
    std::vector<Clip> clips;
    for (const auto& [name, id] : kCommonClips)
        if (std::none_of(extras.begin(), extras.end(), [id = id](const Clip& clip) { return clip.id == id; }))
            clips.push_back({ id, rangeNamed(name), std::nullopt });
    clips.insert(clips.end(), extras.begin(), extras.end());
    for (const auto& [id, range, nextClip] : clips) {
        std::uint32_t next = 0;
        if (range->next)
            for (const auto& [name, common] : kCommonClips)
                if (std::string(name) == range->next)
                    next = common;
        // A held clip holds under its own id, so the screen still sees it as current.
        if (range->next && std::string(range->next) == range->name)
            next = id;
        if (nextClip)
            next = *nextClip;
        model.clipDefinition(id, range->start, range->end, next);
    }
    return {};
}

std::string buildModel(const nlohmann::json& item, ModelWriter& model)
{
    model.bindPose(bindPose());
    model.material(1, screenMaterial(kFlatProgram)).material(2, screenMaterial(kClusterProgram));
    std::vector<ModelWriter::MeshEntry> meshes;
    std::array<float, 3> low { 1e9f, 1e9f, 0 }, high { -1e9f, -1e9f, 0 };
    auto grow = [&](float x0, float y0, float x1, float y1) {
        low = { std::min(low[0], x0), std::min(low[1], y0), 0 };
        high = { std::max(high[0], x1), std::max(high[1], y1), 0 };
    };
    std::uint32_t key = 1;
    for (const nlohmann::json& quad : item.value("quads", nlohmann::json::array())) {
        const auto rect = readRect(quad.value("rect", nlohmann::json()));
        const auto colour = parseColour(quad.value("colour", std::string("#ffffff")));
        if (!rect || !colour || (*rect)[0] >= (*rect)[2] || (*rect)[1] >= (*rect)[3])
            return "a quad needs a rect (x0, y0, x1, y1) and a colour: " + quad.dump();
        const auto [x0, y0, x1, y1] = *rect;
        GeometryWriter geometry(1);
        geometry.bone(0).bounds({ x0, y0, 0 }, { x1, y1, 0 });
        const std::array<std::uint8_t, 4> c = { colour->r, colour->g, colour->b, colour->a };
        geometry.vertex(GeometryWriter::makeVertex(x0, y0, 0, c), false)
            .vertex(GeometryWriter::makeVertex(x1, y0, 0, c), false)
            .vertex(GeometryWriter::makeVertex(x1, y1, 0, c), false)
            .vertex(GeometryWriter::makeVertex(x0, y1, 0, c), false);
        for (const std::uint16_t index : { 0, 1, 2, 0, 2, 3 })
            geometry.index(index);
        grow(x0, y0, x1, y1);
        const auto quadKey = readId(quad.value("key", nlohmann::json(key)));
        if (!quadKey)
            return "bad quad key";
        ++key;
        MeshWriter mesh;
        mesh.geometry(geometry).boneId(kBoneId);
        if (!quad.value("visible", true))
            mesh.visible(false);
        meshes.push_back({ ModelWriter::kPlainMesh, *quadKey, mesh });
    }
    auto userMesh = [&](const nlohmann::json& source, std::uint32_t tag, std::optional<std::uint32_t> style,
                        std::uint32_t meshKey) -> std::string {
        const auto rect = readRect(source.value("rect", nlohmann::json()));
        if (!rect || (*rect)[2] <= 0 || (*rect)[3] <= 0)
            return "a text or user mesh needs a rect (x, y, width, height): " + source.dump();
        UserMeshWriter user;
        user.locator({ (*rect)[0], (*rect)[1], 0, 0, 0, 0, 1, 1, 1, 1, 1 });
        user.size((*rect)[2], (*rect)[3]);
        const auto anchor = source.value("anchor", std::vector<float> { 0.5f, 0.5f });
        if (anchor.size() != 2)
            return "an anchor is two numbers";
        user.anchor(anchor[0], anchor[1]);
        user.material(screenMaterial(kClusterProgram));
        if (style)
            user.styleId(*style);
        MeshWriter mesh;
        mesh.boneId(kBoneId);
        if (!source.value("visible", true))
            mesh.visible(false);
        user.addTo(mesh);
        grow((*rect)[0] - (*rect)[2] * anchor[0], (*rect)[1] - (*rect)[3] * anchor[1],
            (*rect)[0] + (*rect)[2] * (1 - anchor[0]), (*rect)[1] + (*rect)[3] * (1 - anchor[1]));
        meshes.push_back({ tag, meshKey, mesh });
        return {};
    };
    for (const nlohmann::json& text : item.value("texts", nlohmann::json::array())) {
        const auto style = readId(text.value("style", nlohmann::json(0)));
        const auto textKey = readId(text.value("key", nlohmann::json(key)));
        if (!style || !textKey)
            return "a text needs a style id (and a valid key when it names one)";
        ++key;
        if (std::string error = userMesh(text, UserMeshWriter::kTextMesh, style, *textKey); !error.empty())
            return error;
    }
    for (const nlohmann::json& user : item.value("meshes", nlohmann::json::array())) {
        const auto type = readId(user.value("type", nlohmann::json()));
        const auto meshKey = readId(user.value("key", nlohmann::json(key)));
        if (!type || !meshKey)
            return "a user mesh needs a mesh type and a key";
        if (std::string error = userMesh(user, *type, std::nullopt, *meshKey); !error.empty())
            return error;
        ++key;
    }
    if (meshes.empty())
        return "a model without quads, texts or meshes";
    // Clips before the mesh archive, and the game's own mesh types last in
    // it: a reader that knows no such type stops at that mesh and still has
    // the rest of the model.
    if (std::string error = addClips(model, item.value("clips", nlohmann::json::object())); !error.empty())
        return error;
    model.clipData(commonClip());
    model.touchable(item.value("touchable", false));
    model.bounds(low, high);
    model.meshes(meshes);
    return {};
}

std::string buildNode(const nlohmann::json& item, LevelWriter& parent, int depth)
{
    if (depth > 32)
        return "nodes nest deeper than 32";
    static const std::pair<const char*, std::uint32_t> kTypes[] = { { "group", LevelWriter::kGroup },
        { "node", LevelWriter::kNode }, { "cluster", LevelWriter::kCluster } };
    std::uint32_t type = 0;
    for (const auto& [name, tag] : kTypes)
        if (item.value("type", std::string()) == name)
            type = tag;
    const auto id = readId(item.value("id", nlohmann::json()));
    if (type == 0 || !id)
        return "a node needs a type (group, node, cluster) and an id: " + item.dump().substr(0, 200);
    LevelWriter node(type, *id);
    LevelWriter::Locator locator;
    const auto position = item.value("position", std::vector<float> { 0, 0, 0 });
    if (position.size() != 3)
        return "a position is three numbers";
    locator.position = { position[0], position[1], position[2] };
    node.locator(locator);
    node.visible(item.value("visible", true));
    if (item.contains("anchor")) {
        const auto anchor = item["anchor"].get<std::vector<float>>();
        if (anchor.size() != 3)
            return "an anchor is three numbers";
        node.anchor({ anchor[0], anchor[1], anchor[2] });
    }
    if (item.contains("model")) {
        const auto model = readId(item["model"]);
        if (!model)
            return "bad model id";
        node.model(*model);
        node.openAnimation(readId(item.value("open", nlohmann::json(1351305769u))).value_or(1351305769u));
        node.closeAnimation(readId(item.value("close", nlohmann::json(1373494894u))).value_or(1373494894u));
    }
    for (const nlohmann::json& child : item.value("children", nlohmann::json::array()))
        if (std::string error = buildNode(child, node, depth + 1); !error.empty())
            return error;
    parent.child(node);
    return {};
}

} // namespace

std::string compileCluster(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a cluster takes one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    const auto models = document->find("models");
    if (models == document->end() || !models->is_array() || models->empty())
        return "no \"models\" list";
    ClusterWriter cluster;
    for (const nlohmann::json& item : *models) {
        const auto id = item.is_object() ? readId(item.value("id", nlohmann::json())) : std::nullopt;
        if (!id)
            return "a model needs an id";
        ModelWriter model;
        if (error = buildModel(item, model); !error.empty())
            return "model " + std::to_string(*id) + ": " + error;
        cluster.model(*id, model);
    }
    const auto bytes = cluster.build();
    if (!bytes)
        return "the cluster does not fit 32-bit offsets";
    return writeBytes(job.output, *bytes);
}

std::string compileLevel(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a level takes one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    LevelWriter level;
    const auto extent = document->value("extent", std::vector<float> { 1280, 720, 0 });
    if (extent.size() != 3)
        return "an extent is three numbers";
    level.extent({ extent[0], extent[1], extent[2] });
    for (const nlohmann::json& name : document->value("clusters", nlohmann::json::array())) {
        if (!name.is_string() || name.get<std::string>().empty())
            return "a cluster reference is a name";
        level.reference(LevelWriter::kClusterReference, name.get<std::string>());
    }
    for (const nlohmann::json& node : document->value("nodes", nlohmann::json::array()))
        if (error = buildNode(node, level, 0); !error.empty())
            return error;
    const auto bytes = level.build();
    if (!bytes)
        return "the level does not fit 32-bit offsets";
    return writeBytes(job.output, *bytes);
}

} // namespace content::kinds
