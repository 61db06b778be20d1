// BattleUi's setting toggles (the three switches ruled by BATTLE_TOGGLE_1 to 3, with their lock
// marks) and the call hint that borrows the second one.

#include "kren/battle/BattleUi.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/battle/CameraPanel.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"

namespace kren::battle {

namespace {

// Keeps three on/off switches in step with a setting value per switch: 0 and 1 leave the switch to
// the player, with 1 turned off by resetHandToggles, 2 holds it on and 3 holds it off.
// buildToggles fills m_toggles, presses pass through onPress and pressToggle, and
// refreshToggleLock updates the lock mark after a change. The call hint borrows switch 1:
// beginCallHint saves its state and label and hooks onChange, and endCallHint restores them
// according to the setting. The three queries at the end read the resulting states.
struct ToggleIds {
    std::uint32_t elementLayout2;
    std::uint32_t elementOther;
    std::uint32_t lockMark;
    std::uint32_t label;
};
constexpr std::array<ToggleIds, 3> toggleIds { {
    { 1221947006, 1188743539, 2134205783, 111789504 },
    { 1516290448, 1607702729, 2040600569, 100203815 },
    { 1658627829, 685025375, 855491676, 442871187 },
} };
constexpr std::uint32_t labelMesh = 449907926;
constexpr std::uint32_t secondLabelMesh = 560441897;
constexpr std::uint32_t startClipLocked = 114421167;
constexpr std::uint32_t startClip = 1133244084;
constexpr std::uint32_t soundOn = 1983809271;
constexpr std::uint32_t soundOff = 1865930573;
constexpr std::string_view callHintLabel = "鳴牌指定";
// Bit of the settings' development flags that plays automatically.
constexpr std::uint32_t developAutoPlay = 0x2;

// Dereferences the element unchecked, so callers must have tested it, as both call-hint methods
// do.
void setMeshColour(const BattleUi::Object& element, const glm::vec4& colour)
{
    for (std::size_t i = 0; i < element->meshObjectCount(); ++i) {
        element->getMeshObject(i)->setColor(colour);
    }
}

} // namespace

void BattleUi::buildToggles()
{
    const bool layout2 = layout() == 2;
    for (std::int32_t index = 0; index < 3; ++index) {
        const ToggleIds& ids = toggleIds[static_cast<std::size_t>(index)];
        const Object element = object(layout2 ? ids.elementLayout2 : ids.elementOther);
        if (element) {
            if (const auto mesh = element->setText(getText(ids.label), labelMesh)) {
                mesh->setHidden(false);
            }
            if (const auto mesh = element->setText("", secondLabelMesh)) {
                mesh->setHidden(true);
            }
        }
        // Made even when the element is missing, so the switch still holds a state for the
        // queries.
        auto made = std::make_shared<LockableToggle>(element, object(ids.lockMark), index);
        const std::int32_t value = toggleSetting(index);
        if (value == 2) {
            if (element) {
                element->playAnimation(startClipLocked);
            }
            // Toggled directly instead of through pressToggle, which would play a sound and reads
            // the m_toggles entry that is filled further down.
            made->toggle();
        } else if (value >= 0 && value <= 3) {
            if (element) {
                element->playAnimation(startClip);
            }
        }
        m_toggles[static_cast<std::size_t>(index)] = made;
        refreshToggleLock(*made);
    }
    for (const ToggleIds& ids : toggleIds) {
        if (const Object shown = object(layout2 ? ids.elementLayout2 : ids.elementOther)) {
            suppress(shown, false);
        }
        if (const Object other = object(layout2 ? ids.elementOther : ids.elementLayout2)) {
            suppress(other, true);
        }
    }
}

void BattleUi::refreshToggleLock(LockableToggle& toggle)
{
    BattleUiHost* services = host();
    // No host counts as ordinary mode. In other modes the switch is forced off as well as hidden,
    // so an invisible switch does not stay on.
    const bool ordinary = services == nullptr || services->isOrdinaryMode();
    if (!ordinary) {
        if (toggle.isOn()) {
            toggle.toggle();
        }
        if (toggle.element) {
            toggle.element->setVisible(false);
        }
        if (toggle.lockMark) {
            toggle.lockMark->setVisible(false);
        }
        return;
    }
    if (toggle.lockMark) {
        const std::int32_t value = toggleSetting(toggle.index);
        toggle.lockMark->setVisible(value == 2 || value == 3);
    }
}

void BattleUi::pressToggle(LockableToggle& toggle)
{
    // The call hint's callable may end the hint while this runs; keep the toggle alive.
    const auto keep = m_toggles[static_cast<std::size_t>(toggle.index)];
    toggle.toggle();
    // Read after the toggle, because the call hint's onChange may have switched the state once
    // more.
    playEffect(toggle.isOn() ? soundOn : soundOff);
    refreshToggleLock(toggle);
}

void BattleUi::onPress(const Object& pressed)
{
    for (const auto& toggle : m_toggles) {
        if (!toggle || !toggle->element || toggle->element != pressed) {
            continue;
        }
        const std::int32_t value = toggleSetting(toggle->index);
        // A locked switch ignores presses, except while a call hint is active, so that a press can
        // end the hint whatever the setting.
        if (value == 0 || value == 1 || ((value == 2 || value == 3) && m_callHintActive)) {
            pressToggle(*toggle);
        }
        return;
    }
}

void BattleUi::applyToggleSettings()
{
    for (std::size_t index = 0; index < m_toggles.size(); ++index) {
        const auto toggle = m_toggles[index];
        // During a hint switch 1 is left alone; endCallHint brings it back in line with the
        // setting.
        if (!toggle || (index == 1 && m_callHintActive)) {
            continue;
        }
        const std::int32_t value = toggleSetting(static_cast<std::int32_t>(index));
        if (value == 0 || value == 1) {
            refreshToggleLock(*toggle);
        } else if (value == 2) {
            // Presses just when the state differs from the setting; a switch already in agreement
            // makes no sound.
            toggle->isOn() ? refreshToggleLock(*toggle) : pressToggle(*toggle);
        } else if (value == 3) {
            toggle->isOn() ? pressToggle(*toggle) : refreshToggleLock(*toggle);
        }
    }
}

void BattleUi::resetHandToggles()
{
    for (const auto& toggle : m_toggles) {
        // Value 0 keeps its state from hand to hand; 2 and 3 are ruled by applyToggleSettings.
        if (toggle && toggleSetting(toggle->index) == 1 && toggle->isOn()) {
            pressToggle(*toggle);
        }
    }
    if (m_cameraPanel) {
        m_cameraPanel->closeIfOpen();
    }
}

void BattleUi::beginCallHint()
{
    const auto toggle = m_toggles[1];
    if (m_callHintActive || !toggle || !toggle->element) {
        return;
    }
    m_savedToggleState = toggle->isOn();
    const auto label = toggle->element->findTextMeshObject(labelMesh);
    m_savedToggleLabel = label ? label->text() : std::string();
    toggle->element->setText(callHintLabel, labelMesh);
    toggle->element->setText(callHintLabel, secondLabelMesh);
    setMeshColour(toggle->element, { 1.0f, 0.5f, 0.5f, 1.0f });
    if (!toggle->isOn()) {
        toggle->toggle();
    }
    playEffect(soundOn);
    if (toggle->lockMark) {
        toggle->lockMark->setVisible(false);
    }
    // Hooked after the switch was turned on, so the hint's own toggle does not call it; the next
    // toggle ends the hint.
    toggle->onChange = [this] { endCallHint(); };
    m_callHintActive = true;
}

void BattleUi::endCallHint()
{
    const auto toggle = m_toggles[1];
    if (!m_callHintActive || !toggle || !toggle->element) {
        return;
    }
    if (BattleUiHost* services = host()) {
        services->clearCallFilter();
    }
    toggle->element->setText(m_savedToggleLabel, labelMesh);
    toggle->element->setText(m_savedToggleLabel, secondLabelMesh);
    setMeshColour(toggle->element, { 1.0f, 1.0f, 1.0f, 1.0f });
    // Unhooked before the state is put back, so the toggle below does not call this method again.
    toggle->onChange = nullptr;
    // The setting decides first: 2 ends on and 3 ends off. With 0 or 1 the saved state returns:
    // saved on and pressed off toggles back on, saved off and pressed off stays.
    const std::int32_t value = toggleSetting(1);
    if ((value == 2 && !toggle->isOn()) || (value == 3 && toggle->isOn())
        || ((value == 0 || value == 1) && toggle->isOn() != m_savedToggleState)) {
        toggle->toggle();
    }
    playEffect(soundOff);
    m_callHintActive = false;
    // Brings back the lock mark that beginCallHint hid, if the value is 2 or 3.
    refreshToggleLock(*toggle);
}

bool BattleUi::isAutoToggleOn() const
{
    const auto context = getContext();
    if (context && (context->getOption().developFlags.load() & developAutoPlay) != 0) {
        return true;
    }
    return m_toggles[0] && m_toggles[0]->isOn();
}

bool BattleUi::isNoCallToggleOn() const
{
    // Also true during a call hint, which turns this switch on.
    return m_toggles[1] && m_toggles[1]->isOn();
}

bool BattleUi::isDiscardToggleOn() const
{
    return m_toggles[2] && m_toggles[2]->isOn();
}

} // namespace kren::battle
