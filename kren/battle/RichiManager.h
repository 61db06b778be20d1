#pragma once
// The riichi sticks on the table: one stick model in front of each player who declared riichi
// this hand. The sight asks for a stick on the "richi" command and removes them all at hand end.
//
// Frame thread; the sticks are drawn with the scene on the window thread.

#include "kren/framework/ComponentNode.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>

namespace kren::model {
class ModelObject;
class ModelResource;
} // namespace kren::model

namespace kren::battle {

class BattleSight;

class RichiManager : public framework::ComponentNode {
public:
    explicit RichiManager(const std::weak_ptr<BattleSight>& sight);
    ~RichiManager() override;

    bool isLoaded() const;
    // The stick's place for a relative seat (0: the local player) under a table layout.
    static glm::mat4 stickTransform(std::int32_t relativeSeat, std::int32_t layout);
    std::shared_ptr<model::ModelObject> placeStick(std::int32_t relativeSeat);

    const std::shared_ptr<model::ModelResource>& stickModel() const { return m_stickModel; }

private:
    std::shared_ptr<model::ModelResource> m_stickModel;
};

} // namespace kren::battle
