#include "kren/battle/CountDown.h"

#include "kren/battle/BattleSight.h"
#include "kren/battle/BattleUi.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/sound/SoundObject.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/framework/Context.h"

namespace kren::battle {

CountDown::CountDown(std::weak_ptr<sight::Sight> sight, std::weak_ptr<BattleUi> level, double remaining,
    double speed, const glm::vec3& position, TimeOut timeOut)
    : Component(std::move(sight))
    , m_level(std::move(level))
    , m_remaining(remaining)
    , m_speed(speed)
    , m_position(position)
    , m_timeOut(std::move(timeOut))
{
}

CountDown::~CountDown()
{
    if (m_figure) {
        m_figure->detach();
    }
    if (m_sound) {
        m_sound->stop(0.0f);
    }
}

void CountDown::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    if (context) {
        advance(context->frameTime().seconds());
    }
}

void CountDown::advance(double seconds)
{
    // Once run out, the countdown stays inert until it is removed.
    if (m_ranOut) {
        return;
    }
    m_remaining -= m_speed * seconds;
    if (m_remaining <= 0.0) {
        // A limit of 0 (or less) runs out on its first frame, so the prompt is still answered.
        m_ranOut = true;
        const auto sight = std::dynamic_pointer_cast<BattleSight>(getSight());
        const auto* host = dynamic_cast<const BattleUiHost*>(sight.get());
        if (host != nullptr && (host->battleFlags() & BattleUiHost::abortedFlag) == 0 && m_timeOut) {
            // The action may remove this countdown from the level; keep it alive for the call.
            const auto keep = shared_from_this();
            const TimeOut action = m_timeOut;
            action();
        }
        return;
    }
    if (!m_shown && m_remaining <= figureSeconds * m_speed) {
        showFigure();
    }
}

void CountDown::showFigure()
{
    m_shown = true;
    const auto level = m_level.lock();
    if (!level) {
        return;
    }
    if (const auto manager = level->getClusterManager()) {
        m_figure = manager->createObject(figureCluster);
    }
    if (m_figure) {
        m_figure->locator().setPosition(m_position);
        m_figure->playAnimation(figureClip);
    }
    m_sound = level->playEffect(soundId);
}

void CountDown::setPosition(float x, float y, float z)
{
    m_position = { x, y, z };
    if (m_figure) {
        m_figure->locator().setPosition(m_position);
    }
}

} // namespace kren::battle
