/*
 * Runs a fade state machine and applies its alpha to the whole level at draw time. Each frame
 * onUpdate turns the context and client state into plain booleans; advance uses them to pick
 * transitions, step m_timer and derive m_alpha, which render then reads. Calls to show, hide and
 * settle change just the state, timer and flags, so the screen follows with the next advance,
 * which also lifts or sets the level's suppression.
 */
#include "kren/ui/LoadingMark.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/render/RenderParam.h"
#include "engine/resource/ResourceManager.h"
#include "kren/framework/Context.h"
#include "kren/framework/ContextClient.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/TextIds.h"

namespace kren::ui {

namespace {

// Flags of the client's flags word.
constexpr uint32_t clientReconnecting = 0x08;
constexpr uint32_t clientClosedByClient = 0x20;
constexpr uint32_t clientRestoringGame = 0x200;

void setDrawn(const std::weak_ptr<zek::cluster::ClusterObject>& node, bool drawn)
{
    if (const auto held = node.lock()) {
        held->zek::render::Renderable::setHidden(!drawn);
    }
}

} // namespace

LoadingMark::LoadingMark(const std::shared_ptr<framework::Context>& context)
    : OverlayBase(context, std::string(resource::ui::loadingLevel))
{
}

std::shared_ptr<zek::level::Level> LoadingMark::makeLevel()
{
    return std::make_shared<UiLevel>(getUiManager());
}

void LoadingMark::onLevelLoaded()
{
    openLevel();
    // Matches the hidden state set below; advance lifts it when the state first leaves hidden.
    setSuppressed(true);
    namespace loading = resource::scene::loading;
    const auto find = [this](uint32_t id) { return level() ? level()->findObject(id) : nullptr; };
    const auto mark = find(loading::mark);
    const auto reconnect = find(loading::reconnectText);
    const auto restore = find(loading::restoreText);
    if (reconnect) {
        reconnect->setText(textOf(resource::text_id::loadingReconnect), 0);
    }
    if (restore) {
        restore->setText(textOf(resource::text_id::loadingRestore), 0);
    }
    // Two separate switches: visible is turned on here, and setDrawn later flips just the hidden
    // bit. A missing node is skipped and its weak pointer stays empty.
    for (const auto& node : { mark, reconnect, restore }) {
        if (node) {
            node->setVisible(true);
            node->zek::render::Renderable::setHidden(true);
        }
    }
    m_mark = mark;
    m_reconnectText = reconnect;
    m_restoreText = restore;
    m_state = hidden;
    m_previousState = hidden;
    m_timer = 0.0f;
    m_alpha = 0.0f;
}

void LoadingMark::show(bool hold)
{
    switch (m_state) {
    case hidden:
    case waitingIn:
        m_state = fadingIn;
        m_timer = 0.0f;
        break;
    case fadingInThenOut:
        m_state = fadingIn;
        break;
    case waitingOut:
        m_state = shown;
        m_timer = 0.0f;
        break;
    case fadingOut:
        m_state = fadingIn;
        // Start the timer where a fade-in would have this alpha, so the brightness doesn't jump:
        // at alpha 0.25 the timer becomes 0.05 s, and 0.05 / 0.2 gives 0.25 again.
        m_timer = m_alpha * fadeSeconds;
        break;
    case fadingIn:
    case shown:
        break;
    }
    // The two hold bits exclude each other, so the latest held call wins.
    if (hold) {
        m_flags = (m_flags | heldShownBit) & ~heldHiddenBit;
    }
}

void LoadingMark::hide(bool hold)
{
    switch (m_state) {
    case waitingIn:
        m_state = hidden;
        m_timer = 0.0f;
        break;
    case fadingIn:
        m_state = fadingOut;
        // A fade-out computes 1 - timer / 0.2, so the timer is mirrored: alpha 0.75 gives 0.05 s,
        // from which the fade-out continues at 0.75.
        m_timer = (1.0f - m_alpha) * fadeSeconds;
        break;
    case shown:
    case waitingOut:
        m_state = fadingOut;
        m_timer = 0.0f;
        break;
    case hidden:
    case fadingInThenOut:
    case fadingOut:
        break;
    }
    if (hold) {
        m_flags = (m_flags | heldHiddenBit) & ~heldShownBit;
    }
}

void LoadingMark::settleState()
{
    switch (m_state) {
    case waitingIn:
        m_state = hidden;
        m_timer = 0.0f;
        break;
    case fadingIn:
        m_state = fadingInThenOut;
        break;
    case shown:
        m_state = waitingOut;
        m_timer = 0.0f;
        break;
    default:
        break;
    }
    m_flags &= ~heldShownBit;
}

void LoadingMark::settle()
{
    // Outside automatic mode advance ignores busy, so a busy frame can't bring the mark back after
    // this.
    m_flags &= ~automaticBit;
    settleState();
}

void LoadingMark::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    const auto game = std::dynamic_pointer_cast<framework::Context>(context);
    const std::shared_ptr<framework::ContextClient> client = game ? game->getClient() : nullptr;
    const uint32_t clientFlags = client ? client->flags() : 0;
    const bool closed = (clientFlags & clientClosedByClient) != 0;
    const bool reconnecting = (clientFlags & clientReconnecting) != 0 && !closed;
    const bool restoring = (clientFlags & clientRestoringGame) != 0 && !closed;
    bool busy = false;
    // A non-null client implies a non-null game, so game needs no check of its own. Outside
    // automatic mode, or without a client, busy stays false.
    if ((m_flags & automaticBit) != 0 && client) {
        busy = game->isChangingSight() || game->getResourceManager().pendingCount() > 0 || client->isBusy();
    }
    advance(context ? static_cast<float>(context->frameTime().in(1.0)) : 0.0f, busy, reconnecting, restoring);
}

void LoadingMark::advance(float dt, bool busy, bool reconnecting, bool restoring)
{
    if ((m_flags & automaticBit) != 0) {
        if (busy) {
            // A held hide blocks the automatic transitions below until an idle frame clears it.
            if ((m_flags & heldHiddenBit) == 0) {
                switch (m_state) {
                case hidden:
                    m_state = waitingIn;
                    m_timer = 0.0f;
                    break;
                case fadingInThenOut:
                    m_state = fadingIn;
                    break;
                case fadingOut:
                    m_state = fadingIn;
                    m_timer = m_alpha * fadeSeconds;
                    break;
                case waitingOut:
                    m_state = shown;
                    m_timer = 0.0f;
                    break;
                default:
                    break;
                }
            }
            m_flags &= ~heldShownBit;
        } else {
            // A held show survives idle frames; once a busy frame has dropped it, the next idle
            // frame settles the mark.
            if ((m_flags & heldShownBit) == 0) {
                settleState();
            }
            m_flags &= ~heldHiddenBit;
        }
    }

    // Comes before the timer step, so the nodes appear one frame after the fade-in has ended.
    showNodes(reconnecting, restoring);

    switch (m_state) {
    case hidden:
        m_alpha = 0.0f;
        break;
    case waitingIn:
        m_timer += dt;
        if (m_timer >= waitInSeconds) {
            m_state = fadingIn;
            m_timer = 0.0f;
        }
        break;
    case fadingIn:
    case fadingInThenOut:
        m_timer += dt;
        if (m_timer < fadeSeconds) {
            m_alpha = m_timer / fadeSeconds;
        } else {
            m_timer = 0.0f;
            m_alpha = 1.0f;
            // A fade-in that is to go out still gets the 0.1 s wait at full alpha first.
            m_state = m_state == fadingIn ? shown : waitingOut;
        }
        break;
    case shown:
        m_alpha = 1.0f;
        break;
    case waitingOut:
        m_timer += dt;
        if (m_timer >= waitOutSeconds) {
            m_state = fadingOut;
            m_timer = 0.0f;
        }
        break;
    case fadingOut:
        m_timer += dt;
        if (m_timer < fadeSeconds) {
            m_alpha = 1.0f - m_timer / fadeSeconds;
        } else {
            m_timer = 0.0f;
            m_alpha = 0.0f;
            m_state = hidden;
        }
        break;
    }

    // Comparing with the last frame also catches changes made by show or hide. Zeroing the timer
    // discards the first frame's time: with busy frames of 0.25 s, the first enters waitingIn at
    // 0, the third reaches 0.5 and starts the fade, and the fourth completes it.
    if (m_state != hidden && m_previousState == hidden) {
        setSuppressed(false);
        m_alpha = 0.0f;
        m_timer = 0.0f;
    } else if (m_state == hidden && m_previousState != hidden) {
        setSuppressed(true);
        m_alpha = 0.0f;
        m_timer = 0.0f;
    }
    m_previousState = m_state;
}

void LoadingMark::showNodes(bool reconnecting, bool restoring)
{
    const bool full = m_state == shown;
    setDrawn(m_mark, reconnecting && full);
    setDrawn(m_reconnectText, reconnecting && full);
    setDrawn(m_restoreText, restoring && !reconnecting && full);
}

bool LoadingMark::render(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    zek::render::RenderParam faded = param;
    glm::vec4 colour = faded.color();
    // The caller's red, green and blue stay, but its alpha is replaced, not multiplied.
    colour.a = m_alpha;
    faded.setColor(colour);
    return OverlayBase::render(renderer, faded);
}

} // namespace kren::ui
