#pragma once
// The dice of the last roll, under the battle scene's table root. A roll removes the previous dice
// and lays out one die per argument of the "dice" command on a circle of radius 1 to 2 around the
// point the roll comes in to, from the dealer's side; it returns the total of the values for the
// wall break. With table layout 2 the dice then go to a rest place in front of the dealer.
//
// Frame thread; the dice are drawn with the scene on the window thread.

#include "kren/framework/ComponentNode.h"
#include "kren/model/ModelObject.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>

namespace tov {
class Command;
}
namespace kren::model {
class ModelResource;
}

namespace kren::battle {

class BattleSight;

// One die with the dice model.
class DiceObject : public model::ModelObject {
public:
    using model::ModelObject::ModelObject;
    ~DiceObject() override;
};

class DiceManager : public framework::ComponentNode {
public:
    static constexpr std::uint32_t rollEffectId = 405858267;

    explicit DiceManager(const std::weak_ptr<BattleSight>& sight);
    ~DiceManager() override;

    bool isLoaded() const;
    // The dice of a "dice" command; the total of its values (a value that is not a number counts 0).
    std::int32_t roll(const tov::Command& command);
    void clear();
    std::shared_ptr<DiceObject> addDie(
        std::int32_t value, const glm::mat4& start, double seconds, const glm::mat4& rest);

    const std::shared_ptr<model::ModelResource>& diceModel() const { return m_diceModel; }

private:
    std::shared_ptr<BattleSight> battleSight() const;

    std::shared_ptr<model::ModelResource> m_diceModel;
};

// The model resource of a path from the context's resource cache, or a new one requested there.
std::shared_ptr<model::ModelResource> findOrRequestModel(
    framework::Context* context, const std::string& path, const std::string& textureFolder);

} // namespace kren::battle
