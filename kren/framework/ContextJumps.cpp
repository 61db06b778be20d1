// The context's scene changes: `changeSight` with its fade, the jumps to the logo, title, home and battle
// scenes, the queries and the clearing of a change, the events the context handles itself (`onEvent`:
// jumps, the abort request, web pages) and the helpers that post those and the battle-setting and
// open-dialog events.
//
// Threads: the jumps, the queries and `onEvent` on the frame thread; the `post*` helpers on any thread.

#include "kren/framework/Context.h"

#include "engine/sight/FadeTransition.h"
#include "engine/sight/SightManager.h"
#include "engine/util/Duration.h"
#include "kren/event/AbortBattleEvent.h"
#include "kren/event/BattleSettingEvent.h"
#include "kren/event/JumpEvent.h"
#include "kren/event/OpenDialogEvent.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/Option.h"

namespace kren::framework {

namespace {

// The development flag of automatic play, which the jump to the title clears (the scenes' error
// handling clears it too).
constexpr uint32_t automaticPlayDevelopFlag = 1u << 1;

} // namespace

// --- jumps

void Context::changeSight(std::shared_ptr<zek::sight::Sight> sight)
{
    if (!m_sightManager) {
        return;
    }
    const zek::util::Duration fade = zek::util::Duration::fromSeconds(fadeSeconds);
    m_sightManager->changeSight(
        std::move(sight), std::make_shared<zek::sight::FadeTransition>(glm::vec3(0.0f), fade, fade));
}

void Context::jumpToLogo()
{
    if (m_client) {
        m_client->logout(false);
    }
    changeSight(createSight(SightKind::logo, 0));
}

void Context::jumpToTitle(bool forget)
{
    if (m_client) {
        m_client->logout(forget);
    }
    changeSight(createSight(SightKind::title, 0));
    if (m_option) {
        m_option->developFlags &= ~automaticPlayDevelopFlag;
    }
}

void Context::jumpToHome()
{
    changeSight(createSight(SightKind::home, 0));
}

void Context::jumpToBattle(int32_t gameMode)
{
    changeSight(createSight(SightKind::battle, gameMode));
}

void Context::clearSights()
{
    if (!m_sightManager) {
        return;
    }
    m_sightManager->clear();
    // The manager's clear abandons a running transition only; a current sight without one goes too.
    if (m_sightManager->currentSight()) {
        m_sightManager->changeSight(nullptr, nullptr);
    }
}

bool Context::isChangingSight() const
{
    return m_sightManager && (m_sightManager->isTransitionRunning() || m_sightManager->pendingSight());
}

void Context::onEvent(std::shared_ptr<zek::event::Event> event)
{
    if (const auto* jump = dynamic_cast<const event::JumpEvent*>(event.get())) {
        switch (jump->kind) {
        case event::JumpEvent::none:
            changeSight(nullptr);
            break;
        case event::JumpEvent::title:
            jumpToTitle(false);
            break;
        case event::JumpEvent::titleWithLogout:
            jumpToTitle(true);
            break;
        default:
            break;
        }
        return;
    }
    if (dynamic_cast<const event::AbortBattleEvent*>(event.get()) != nullptr) {
        if (m_client) {
            m_client->sendAbortRequest();
        }
        return;
    }
    if (auto open = std::dynamic_pointer_cast<event::OpenUrlEvent>(event)) {
        showWebView(open);
    }
}

// --- posting helpers

void Context::postJumpNone()
{
    postEvent(std::make_shared<event::JumpEvent>(event::JumpEvent::none));
}

void Context::postJump(bool forget)
{
    postEvent(std::make_shared<event::JumpEvent>(
        forget ? event::JumpEvent::titleWithLogout : event::JumpEvent::title));
}

void Context::postAbortBattle()
{
    postEvent(std::make_shared<event::AbortBattleEvent>());
}

void Context::postBattleSetting(int32_t type)
{
    postEvent(std::make_shared<event::BattleSettingEvent>(event::BattleSettingEvent::maskForType(type)));
}

void Context::postOpenDialog(int32_t kind)
{
    postEvent(std::make_shared<event::OpenDialogEvent>(kind, "", "", ""));
}

void Context::postOpenDialog(int32_t kind, std::string text1)
{
    postEvent(std::make_shared<event::OpenDialogEvent>(kind, std::move(text1), "", ""));
}

void Context::postOpenDialog(int32_t kind, std::string first, std::string second)
{
    postEvent(std::make_shared<event::OpenDialogEvent>(kind, "", std::move(second), std::move(first)));
}

} // namespace kren::framework
