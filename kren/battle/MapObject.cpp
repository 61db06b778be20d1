/*
 * Turns an area number into a model path and texture folder, loads that model during construction,
 * and draws it through the base class under the map program. The area matters only at
 * construction; drawing uses nothing but the loaded model and the caller's parameters.
 */
#include "kren/battle/MapObject.h"

#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "kren/battle/BattleSight.h"
#include "kren/resource/ResourcePaths.h"

#include <algorithm>

namespace kren::battle {

MapObject::Choice MapObject::choiceForArea(std::int32_t area)
{
    const auto& table = resource::battle::mapByArea;
    // An area the table has no row for takes area 0's.
    const std::size_t row
        = area >= 0 && static_cast<std::size_t>(area) < table.size() ? static_cast<std::size_t>(area) : 0;
    const std::string map(table[row].map);
    std::string path(resource::battle::mapFormat);
    // The format names the map twice: folder and file.
    for (std::size_t at = path.find("%s"); at != std::string::npos; at = path.find("%s", at + map.size())) {
        // The two characters of "%s" give way to the name, and the search goes on behind the
        // inserted text, so a name is never expanded again.
        path.replace(at, 2, map);
    }
    return { path, std::string(table[row].textureFolder) };
}

MapObject::MapObject(const std::shared_ptr<BattleSight>& sight, std::int32_t area)
    : model::ModelObject(sight ? sight->getContext() : nullptr)
{
    const Choice choice = choiceForArea(area);
    loadModel(choice.path, choice.textureFolder);
}

MapObject::~MapObject() = default;

void MapObject::draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    // The caller's parameters are const and may serve other objects, so the program and depth
    // settings change on a copy.
    zek::render::RenderParam own(param);
    own.setProgram(renderer.findProgram(mapProgramId));
    own.setProgramId(mapProgramId);
    own.setDepthFunction(zek::render::DepthFunction::Always);
    own.setFlag(zek::render::Material::depthWriteFlag, true);
    zek::model::ModelObject::draw(renderer, own);
}

} // namespace kren::battle
