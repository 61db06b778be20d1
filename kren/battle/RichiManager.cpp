/*
 * Builds each riichi stick as a child node posed by stickTransform, with all sticks sharing the
 * one model resource the constructor finds or requests.
 */
#include "kren/battle/RichiManager.h"

#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/DiceManager.h"
#include "kren/framework/Context.h"
#include "kren/model/ModelObject.h"
#include "kren/model/ModelResource.h"
#include "kren/resource/ResourcePaths.h"

#include <glm/ext/matrix_transform.hpp>

namespace kren::battle {

RichiManager::RichiManager(const std::weak_ptr<BattleSight>& sight)
    : framework::ComponentNode(sight)
    , m_stickModel(findOrRequestModel(getContext().get(), std::string(resource::battle::stickModel),
          std::string(resource::battle::stickTextureFolder)))
{
}

RichiManager::~RichiManager() = default;

bool RichiManager::isLoaded() const
{
    return m_stickModel->isLoaded();
}

// Only the low two bits of the seat count, so -1 is read as 3 and 5 as 1.
glm::mat4 RichiManager::stickTransform(std::int32_t relativeSeat, std::int32_t layout)
{
    if (layout == 2) {
        return seatMatricesLayout2[static_cast<std::size_t>(relativeSeat & 3)] * richiStickOffset;
    }
    // The turn comes first, so the offset runs along the turned axes: seat 0 lands at (0, 0.125,
    // 4) and seat 1, a quarter turn on, at (4, 0.125, 0).
    const glm::mat4 turn = glm::rotate(
        glm::mat4(1.0f), static_cast<float>(relativeSeat & 3) * 1.5707964f, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::translate(turn, glm::vec3(0.0f, 0.125f, 4.0f));
}

std::shared_ptr<model::ModelObject> RichiManager::placeStick(std::int32_t relativeSeat)
{
    const std::shared_ptr<framework::Context> context = getContext();
    auto stick = std::make_shared<model::ModelObject>(context);
    // While the resource has no model yet, the stick is still placed and returned, but without
    // one.
    if (m_stickModel->model()) {
        stick->setModel(m_stickModel->model());
    }
    stick->locator() = zek::math::ScaleLocator(stickTransform(relativeSeat, battleLayout(context.get())));
    addChild(stick);
    return stick;
}

} // namespace kren::battle
