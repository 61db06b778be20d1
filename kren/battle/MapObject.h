#pragma once
// The table and room model of the battle's area, drawn with the map program over whatever was
// drawn before it (its depth test always passes) while writing its depth for what follows.
//
// Frame thread (construction), window thread (drawing).

#include "kren/model/ModelObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kren::battle {

class BattleSight;

class MapObject : public model::ModelObject {
public:
    static constexpr std::uint32_t mapProgramId = 0x7B9A194C;

    // The model path and texture folder of an area; an area outside 0..29 takes area 0's.
    struct Choice {
        std::string path;
        std::string textureFolder;
    };
    static Choice choiceForArea(std::int32_t area);

    MapObject(const std::shared_ptr<BattleSight>& sight, std::int32_t area);
    ~MapObject() override;

    void draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
};

} // namespace kren::battle
