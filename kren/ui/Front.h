#pragma once
// The front level: the topmost overlay, drawn above every scene and the other overlays. It only loads
// and opens its level, which stays drawn.

#include "kren/ui/OverlayBase.h"

namespace kren::ui {

class Front : public OverlayBase {
public:
    using UiLevel = OverlayLevel<Front>;

    explicit Front(const std::shared_ptr<framework::Context>& context);
    void onLevelLoaded() override;

protected:
    std::shared_ptr<zek::level::Level> makeLevel() override;
};

} // namespace kren::ui
