#include "kren/ui/ShopWindow.h"

namespace kren::ui {

ShopWindow::~ShopWindow() = default;

std::shared_ptr<ShopWindow> ShopWindow::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<ShopWindow>(scene, "resource/ui/shop/shop.tmlvlx");
}

} // namespace kren::ui
