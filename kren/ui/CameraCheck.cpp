#include "kren/ui/CameraCheck.h"

namespace kren::ui {

CameraCheck::~CameraCheck() = default;

std::shared_ptr<CameraCheck> CameraCheck::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<CameraCheck>(scene, "resource/ui/camera/camera.tmlvlx");
}

} // namespace kren::ui
