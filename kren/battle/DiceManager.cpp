/*
 * Turns the arguments of a dice command into animated die objects and their sum. roll clears the
 * old dice, works out a landing frame, a length and a rest place for each argument, and hands them
 * to addDie, which ties them to a DiceBehavior and adds the die as a child. The dice share one
 * model resource, found or requested in the constructor; a die added before that model has loaded
 * is given none here, so isLoaded should hold before a roll.
 */
#include "kren/battle/DiceManager.h"

#include "engine/resource/ResourceManager.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/DiceBehavior.h"
#include "kren/battle/Player.h"
#include "kren/framework/Context.h"
#include "kren/model/ModelResource.h"
#include "kren/resource/ResourcePaths.h"
#include "tov/Command.h"
#include "tov/mj/Game.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <limits>
#include <numbers>

namespace kren::battle {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

std::int32_t parseValue(const std::string& text)
{
    std::int32_t value = 0;
    // Parsing stops at the first character that is not part of the number, so "3x" gives 3; empty
    // text, a leading space and a number too large for 32 bits all give 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
}

} // namespace

DiceObject::~DiceObject() = default;

std::shared_ptr<model::ModelResource> findOrRequestModel(
    framework::Context* context, const std::string& path, const std::string& textureFolder)
{
    if (context == nullptr) {
        return std::make_shared<model::ModelResource>(path, textureFolder);
    }
    zek::resource::ResourceManager& manager = context->getResourceManager();
    // The lookup is by path alone: a cached model is returned whatever texture folder was asked
    // for. It may still be loading.
    if (auto cached = std::dynamic_pointer_cast<model::ModelResource>(manager.find(path))) {
        return cached;
    }
    auto resource = std::make_shared<model::ModelResource>(path, textureFolder);
    manager.request(resource);
    return resource;
}

DiceManager::DiceManager(const std::weak_ptr<BattleSight>& sight)
    : framework::ComponentNode(sight)
    , m_diceModel(findOrRequestModel(getContext().get(), std::string(resource::battle::diceModel),
          std::string(resource::battle::diceTextureFolder)))
{
}

DiceManager::~DiceManager() = default;

std::shared_ptr<BattleSight> DiceManager::battleSight() const
{
    return std::static_pointer_cast<BattleSight>(getSight());
}

bool DiceManager::isLoaded() const
{
    return m_diceModel->isLoaded();
}

void DiceManager::clear()
{
    removeAllChildren();
}

std::shared_ptr<DiceObject> DiceManager::addDie(
    std::int32_t value, const glm::mat4& start, double seconds, const glm::mat4& rest)
{
    const std::shared_ptr<framework::Context> context = getContext();
    auto die = std::make_shared<DiceObject>(context);
    if (m_diceModel->model()) {
        die->setModel(m_diceModel->model());
    }
    auto behavior
        = std::make_shared<DiceBehavior>(start, value, seconds, rest, battleLayout(context.get()) == 2);
    // Placed where the roll starts, so the first frame already shows the die in its path.
    zek::util::Duration none { 0.0, 1.0 };
    // A step of zero time leaves the hold clock where it is, and the empty sound callback goes
    // with this one call only.
    behavior->evaluate(die->locator(), none, {});
    die->setBehavior(std::move(behavior));
    addChild(die);
    return die;
}

std::int32_t DiceManager::roll(const tov::Command& command)
{
    removeAllChildren();
    const std::shared_ptr<BattleSight> sight = battleSight();
    const std::int32_t layout = battleLayout(getContext().get());
    const std::shared_ptr<tov::mj::Game> game = sight ? sight->getGame() : nullptr;
    const std::shared_ptr<Player> dealer = game && sight ? sight->getPlayer(game->dealer()) : nullptr;
    const std::int32_t b = dealer ? dealer->relativeSeat() : 0;
    glm::mat4 base = dealer ? dealer->seatMatrix() : glm::mat4(1.0f);
    if (layout == 2) {
        base = glm::translate(base, glm::vec3(0.0f, 0.0f, 10.0f));
    }
    const std::size_t count = command.argCount();
    const bool replay = command.hasReconnect();
    // One random angle turns the whole circle; the dice are then spaced evenly, so two dice land
    // pi apart on opposite sides. With no arguments the loop, and its division by count, is not
    // reached and the total is 0.
    float angle = DiceBehavior::uniform(-pi, pi);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float radius = 1.0f + DiceBehavior::uniform(0.0f, 1.0f);
        const glm::mat4 start
            = glm::translate(base, glm::vec3(std::sin(angle) * radius, 0.5f, std::cos(angle) * radius));
        const std::int32_t value = parseValue(command.getArg(i));
        // A live roll lasts 0.4 to 0.6 seconds. On a reconnect the length is 0, so the dice lie at
        // their landing points at once.
        const double seconds = replay ? 0.0 : DiceBehavior::uniform(0.0f, 1.0f) * 0.2 + 0.4;
        // The mask keeps the seat index within 0 to 3. At rest the dice stand in a row, one unit
        // apart along x before diceTransform is applied.
        const glm::mat4 rest = seatMatricesLayout2[static_cast<std::size_t>(b & 3)] * diceTransform
            * glm::translate(glm::mat4(1.0f), glm::vec3(static_cast<float>(i), 0.0f, 0.0f));
        addDie(value, start, seconds, rest);
        angle += 2.0f * pi / static_cast<float>(count);
        // The raw value is added, not the face shown: a 0 shows face 1 but adds nothing.
        total += value;
    }
    if (!replay && sight) {
        sight->playEffect(rollEffectId, 1.0f);
    }
    // The sum is kept in 64 bits and limited only here, so large arguments cannot overflow it.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        total, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace kren::battle
