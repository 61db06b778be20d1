#pragma once
// The shop window.
// Until the window itself is built: it is made on its scene with its level, and opens and closes as
// every feature window does (FeatureWindow.h).

#include "kren/ui/FeatureWindow.h"

#include <cstdint>
#include <memory>

namespace kren::ui {

class ShopWindow : public FeatureWindow {
public:
    using FeatureWindow::FeatureWindow;
    ~ShopWindow() override;

    static std::shared_ptr<ShopWindow> create(const std::shared_ptr<sight::Sight>& scene);

    void open() { showWindow(); }
};

} // namespace kren::ui
