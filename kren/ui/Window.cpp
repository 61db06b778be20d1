/*
 * Routes each event first through the level's own handling, then passes UI events on by kind to
 * two empty hooks that a derived window overrides.
 */
#include "kren/ui/Window.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/event/Event.h"
#include "kren/framework/Context.h"
#include "kren/sight/Sight.h"
#include "kren/ui/UiManager.h"

namespace kren::ui {

Window::Window(const std::shared_ptr<sight::Sight>& scene)
    : UiLevel(scene ? scene->getUiManager() : nullptr)
    , m_sight(scene)
{
}

Window::~Window() = default;

void Window::onEvent(std::shared_ptr<zek::event::Event> event)
{
    // Runs before the kind check, so the level also sees events that are not UI events or carry no
    // cluster object.
    UiLevel::onEvent(event);
    const auto* ui = dynamic_cast<const event::Event*>(event.get());
    if (!ui) {
        return;
    }
    const auto node = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(ui->node);
    if (!node) {
        return;
    }
    if (ui->kind == event::Event::press) {
        onPress(node);
    } else if (ui->kind == event::Event::click) {
        onClick(node);
    }
}

void Window::onPress(const std::shared_ptr<zek::cluster::ClusterObject>&)
{
}

void Window::onClick(const std::shared_ptr<zek::cluster::ClusterObject>&)
{
}

// The pointer refers to the context's own text manager, so a caller must not keep it past the
// context.
zek::text::TextManager* Window::getTextTable() const
{
    const auto context = getContext();
    return context ? &context->getTextManager() : nullptr;
}

} // namespace kren::ui
