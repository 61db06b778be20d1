#pragma once
// The camera check window.
// Until the window itself is built: it is made on its scene with its level, and opens and closes as
// every feature window does (FeatureWindow.h).

#include "kren/ui/FeatureWindow.h"

#include <cstdint>
#include <memory>

namespace kren::ui {

class CameraCheck : public FeatureWindow {
public:
    using FeatureWindow::FeatureWindow;
    ~CameraCheck() override;

    static std::shared_ptr<CameraCheck> create(const std::shared_ptr<sight::Sight>& scene);

    void open() { showWindow(); }
};

} // namespace kren::ui
