#include "kren/battle/Player.h"

#include "engine/camera/PerspectiveCamera.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleScene.h"
#include "kren/battle/BattleSight.h"
#include "kren/framework/Context.h"
#include "tov/mj/Tile.h"

#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <numbers>

namespace kren::battle {

namespace {

constexpr float W = tileWidth;
constexpr float H = tileHeight;
constexpr float D = tileDepth;

} // namespace

Player::Player(std::weak_ptr<BattleSight> sight, std::int32_t seat)
    : m_sight(std::move(sight))
    , m_seat(seat)
{
}

Player::~Player() = default;

std::int32_t Player::relativeSeat() const
{
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::int32_t local = sight ? sight->localSeat() : 0;
    return (m_seat - local) & 3;
}

glm::mat4 Player::seatMatrix() const
{
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::shared_ptr<BattleScene> scene = sight ? sight->getBattleScene() : nullptr;
    return scene ? scene->seatRotation(m_seat) : glm::mat4(1.0f);
}

glm::vec3 Player::seatOffset() const
{
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::shared_ptr<framework::Context> context = sight ? sight->getContext() : nullptr;
    const std::int32_t r = relativeSeat();
    if (battleLayout(context.get()) != 2 || (r & 1) != 0) {
        return glm::vec3(0.0f);
    }
    const float k = r == 0 ? 2.5f : 3.5f;
    const float f = (context->designHeight() - 720.0f) / 240.0f;
    return glm::vec3(0.0f, 0.0f, layoutOffsetH + k * D * f);
}

glm::mat4 Player::handTileTransform(std::int32_t index, float angle) const
{
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::shared_ptr<framework::Context> context = sight ? sight->getContext() : nullptr;
    const std::shared_ptr<BattleScene> scene = sight ? sight->getBattleScene() : nullptr;
    const glm::vec3 eye = scene && scene->camera() ? scene->camera()->eye() : glm::vec3(0.0f);
    const bool facing = isLocal() && angle == 0.0f;
    const float i = static_cast<float>(index);
    if (battleLayout(context.get()) == 2) {
        const float s = facing ? 1.85f : 0.85f;
        const glm::vec3 e = facing ? layoutPointE : glm::vec3(-0.5f * W, 0.0f, 0.0f);
        const glm::vec3 position = anchorC() + seatOffset() + e
            + glm::vec3(i * W * s,
                std::abs(std::cos(angle) * H * s * 0.5f) + std::abs(std::sin(angle) * D * s * 0.5f), 0.0f);
        float tilt = angle;
        if (facing) {
            const glm::vec3 toEye = eye - position;
            const float distance = glm::length(toEye);
            tilt = distance > 0.0f ? -std::atan2(toEye.y / distance, toEye.z / distance) : 0.0f;
        }
        glm::mat4 result = glm::translate(glm::mat4(1.0f), position);
        result = glm::rotate(result, tilt, glm::vec3(1, 0, 0));
        return glm::scale(result, glm::vec3(s));
    }
    const glm::vec3 position = anchorC() + seatOffset()
        + glm::vec3(i * W, std::abs(std::sin(angle) * D * 0.5f) + std::abs(std::cos(angle) * H * 0.5f), 0.0f);
    const float tilt = facing
        ? std::atan2(eye.y - position.y, eye.z - position.z) - std::numbers::pi_v<float> / 2.0f
        : angle;
    return glm::rotate(glm::translate(glm::mat4(1.0f), position), tilt, glm::vec3(1, 0, 0));
}

zek::math::ScaleLocator Player::handLocator(std::int32_t index, float angle) const
{
    return zek::math::ScaleLocator(seatMatrix() * handTileTransform(index, angle));
}

float Player::handTileAngle(const tov::mj::Tile* tile) const
{
    if (isLocal() || tile == nullptr || tile->isUnknown()) {
        return 0.0f;
    }
    return -std::numbers::pi_v<float> / 2.0f;
}

void Player::attachPortrait(std::shared_ptr<zek::cluster::ClusterObject> view)
{
    m_portraitView = std::move(view);
}

} // namespace kren::battle
