// The home dialogs' shared event gate, texts and list.
// Threads: the frame thread only.

#include "kren/home/HomeDialog.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/event/Event.h"
#include "kren/ui/WindowLayout.h"

namespace kren::home {

void HomeDialog::dispatchEvent(std::shared_ptr<zek::event::Event> event)
{
    if (isOpenBitSet()) {
        ui::UiLevel::dispatchEvent(std::move(event));
    }
}

HomeDialog::OpenEvent HomeDialog::passToNodes(const std::shared_ptr<zek::event::Event>& event)
{
    if (!isOpenBitSet() || !event) {
        return {};
    }
    OpenEvent open { shared_from_this(), nullptr };
    zek::level::LevelNode::onEvent(event);
    open.event = std::dynamic_pointer_cast<event::Event>(event);
    return open;
}

void HomeDialog::setTitleAndHeader(uint32_t headerFirstText, uint32_t headerSecondText)
{
    ui::window::setTitle(*this);
    ui::window::setCaption(*this, headerFirstText, headerSecondText);
}

} // namespace kren::home
