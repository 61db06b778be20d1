/*
 * Builds a page's background and lines as cluster objects and turns clicks on them into delayed
 * actions. The add calls create an object, place it by the number of lines so far and append an
 * entry to one list, so the order of calls fixes the layout. A click arrives as an event, is
 * matched to its entry by object pointer, and sets a timer in the scene for the entry's action.
 * Closing detaches the objects, empties the list and removes the page from the scene.
 */
#include "kren/debug/DebugMenu.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/event/Event.h"
#include "kren/sight/Sight.h"
#include "kren/text/TextMeshObject.h"
#include "kren/ui/UiManager.h"

#include <cmath>

namespace kren::debug {

namespace {

constexpr float backgroundX = 640.0f;
constexpr float backgroundY = 360.0f;
constexpr float marqueeDelaySeconds = 0.5f;

} // namespace

DebugMenu::DebugMenu(std::weak_ptr<sight::Sight> scene)
    : Component(std::move(scene))
{
}

DebugMenu::~DebugMenu() = default;

void DebugMenu::onEvent(std::shared_ptr<zek::event::Event> event)
{
    const auto ui = std::dynamic_pointer_cast<event::Event>(event);
    if (!ui || ui->kind != event::Event::click) {
        return;
    }
    if (const auto object = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(ui->node)) {
        onClick(object);
    }
}

void DebugMenu::onClick(const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    // A label, a disabled line or one already pressed shows another model or look.
    if (!object || object->getId() != itemModel || object->currentAnimationId() != enabledAnimation) {
        return;
    }
    for (const Item& item : m_items) {
        if (item.object != object) {
            continue;
        }
        if (!item.action) {
            return;
        }
        // Leaving the enabled look is what makes the test above drop a second click during the
        // delay, so the action is queued once.
        object->playAnimation(pressedAnimation);
        if (const auto scene = getSight()) {
            scene->blockingTimers().addTimer({ actionDelaySeconds, 1.0 }, item.action);
        }
        return;
    }
}

void DebugMenu::addBackground()
{
    if (!m_items.empty()) {
        return;
    }
    const auto scene = getSight();
    const auto manager = scene ? scene->getUiManager() : nullptr;
    auto object = manager ? manager->createObject(backgroundModel) : nullptr;
    if (object) {
        object->locator().setPosition({ backgroundX, backgroundY, 0.0f });
    }
    // The entry is added even when no object could be made, so the page has an entry after this
    // call and close() goes on to remove it from the scene.
    m_items.push_back({ 0, {}, std::move(object), {}, {}, {} });
}

size_t DebugMenu::lineCount() const
{
    size_t lines = 0;
    for (const Item& item : m_items) {
        lines += item.kind == 1 ? 1 : 0;
    }
    return lines;
}

void DebugMenu::linePosition(size_t n, float& x, float& y) const
{
    const auto rows = static_cast<size_t>(std::trunc((740.0f + m_offsetY) / lineHeight));
    const size_t column = rows > 0 ? n / rows : 0;
    const size_t row = rows > 0 ? n % rows : n;
    x = m_offsetX + 10.0f + lineWidth * static_cast<float>(column);
    y = m_offsetY + 690.0f - lineHeight * static_cast<float>(row);
}

std::shared_ptr<zek::cluster::ClusterObject> DebugMenu::makeLine(uint32_t model, const std::string& label)
{
    const auto scene = getSight();
    const auto manager = scene ? scene->getUiManager() : nullptr;
    auto object = manager ? manager->createObject(model) : nullptr;
    if (!object) {
        return nullptr;
    }
    float x = 0.0f;
    float y = 0.0f;
    // The new line is not in the list yet, so the current count is its index; appending it before
    // this call would leave row 0 empty.
    linePosition(lineCount(), x, y);
    object->locator().setPosition({ x, y, 0.0f });
    if (const auto text
        = std::dynamic_pointer_cast<text::TextMeshObject>(object->findTextMeshObject(labelMesh))) {
        text->setMarquee(true);
        text->setMarqueeDelay(marqueeDelaySeconds);
        text->setText(label);
    }
    return object;
}

void DebugMenu::addLabel(const std::string& label)
{
    auto object = makeLine(labelModel, label);
    m_items.push_back({ 1, label, std::move(object), {}, {}, {} });
}

void DebugMenu::addItem(const std::string& label, Action action)
{
    addGuardedItem(label, std::move(action), {}, {});
}

void DebugMenu::addToggle(const std::string& label, Action action, Query checked)
{
    addGuardedItem(label, std::move(action), std::move(checked), {});
}

void DebugMenu::addGuardedItem(const std::string& label, Action action, Query checked, Query enabled)
{
    auto object = makeLine(itemModel, label);
    if (object) {
        // An empty `checked` hides the mark, while an empty `enabled` means enabled.
        object->setHidden(checkMark, !(checked && checked()));
        object->playAnimation(!enabled || enabled() ? enabledAnimation : disabledAnimation);
    }
    m_items.push_back(
        { 1, label, std::move(object), std::move(action), std::move(checked), std::move(enabled) });
}

bool DebugMenu::close()
{
    if (m_items.empty()) {
        return false;
    }
    for (const Item& item : m_items) {
        if (item.object) {
            item.object->detach();
        }
    }
    m_items.clear();
    if (const auto scene = getSight()) {
        scene->removeChild(this);
    }
    return true;
}

} // namespace kren::debug
