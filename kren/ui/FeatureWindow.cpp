#include "kren/ui/FeatureWindow.h"

#include "kren/sight/Sight.h"

namespace kren::ui {

FeatureWindow::FeatureWindow(const std::shared_ptr<sight::Sight>& scene)
    : Window(scene)
{
}

FeatureWindow::~FeatureWindow() = default;

void FeatureWindow::showWindow()
{
    setOpenBit(true);
    zek::level::LevelNode::open();
}

void FeatureWindow::closeWindow()
{
    if (!isOpenBitSet()) {
        return;
    }
    setOpenBit(false);
    zek::level::LevelNode::close();
    if (const auto scene = getSight()) {
        scene->onWindowClosed();
    }
}

} // namespace kren::ui
