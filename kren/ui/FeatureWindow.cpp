/*
 * Opens and closes a window's level around one open bit, which gates events and makes a repeated
 * close harmless. A close press goes through closeAfterPress to a timer and ends in closeWindow.
 */
#include "kren/ui/FeatureWindow.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "kren/sight/Sight.h"
#include "kren/ui/WindowLayout.h"

#include <functional>

namespace kren::ui {

FeatureWindow::FeatureWindow(const std::shared_ptr<sight::Sight>& scene)
    : Window(scene)
{
}

FeatureWindow::~FeatureWindow() = default;

void FeatureWindow::onEvent(std::shared_ptr<zek::event::Event> event)
{
    if (!isOpenBitSet()) {
        return;
    }
    Window::onEvent(std::move(event));
}

bool FeatureWindow::passedOpen(const std::shared_ptr<zek::event::Event>& event)
{
    if (!isOpenBitSet() || !event) {
        return false;
    }
    // The qualified call skips virtual dispatch; a derived onEvent that calls passedOpen would
    // otherwise recurse without end.
    FeatureWindow::onEvent(event);
    return isOpenBitSet();
}

void FeatureWindow::showWindow()
{
    setOpenBit(true);
    zek::level::Level::layout();
    zek::level::LevelNode::open();
    window::setTitle(*this);
}

// Two delayed closes may both fire; the second finds the bit clear and doesn't notify the scene
// again. The bit is cleared before the scene is told, so the scene sees the window as closed.
void FeatureWindow::closeWindow()
{
    if (!isOpenBitSet()) {
        return;
    }
    releaseContents();
    zek::level::LevelNode::close();
    setOpenBit(false);
    if (const auto scene = getSight()) {
        scene->onWindowClosed();
    }
}

// A null button skips the clip, but the close still follows.
void FeatureWindow::closeAfterPress(const std::shared_ptr<zek::cluster::ClusterObject>& button)
{
    playSound(closeSound);
    if (button) {
        button->playAnimation(window::pressClip);
    }
    afterPressDelay([](FeatureWindow& window) { window.closeWindow(); });
}

void FeatureWindow::detachFromLevel(const std::shared_ptr<zek::cluster::ClusterObject>& button)
{
    if (const auto node = findLevelClusterOf(button)) {
        node->clearObject();
    }
}

void FeatureWindow::afterPressDelay(std::function<void(FeatureWindow&)> action)
{
    // Without a scene the action is dropped, not run at once.
    const auto scene = getSight();
    if (!scene) {
        return;
    }
    const std::weak_ptr<FeatureWindow> weak
        = std::static_pointer_cast<FeatureWindow>(weak_from_this().lock());
    // The action gets the window as an argument, so it needn't capture it and keep it alive.
    scene->blockingTimers().addTimer({ closeDelaySeconds, 1.0 }, [weak, action = std::move(action)] {
        if (const auto window = weak.lock()) {
            action(*window);
        }
    });
}

void FeatureWindow::setNodeText(uint32_t node, uint32_t mesh, const std::string& text)
{
    if (const auto object = findObject(node)) {
        object->setText(text, mesh);
    }
}

std::shared_ptr<client::Client> FeatureWindow::client() const
{
    const auto scene = getSight();
    return scene ? scene->getClient() : nullptr;
}

} // namespace kren::ui
