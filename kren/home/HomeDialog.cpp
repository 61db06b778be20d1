// The home dialogs' shared event gate, texts and list.
// Threads: the frame thread only.

#include "kren/home/HomeDialog.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"

namespace kren::home {

namespace {

constexpr uint32_t titleNode = 0x66ce52db;
constexpr uint32_t headerNode = 0x0c49017a;
constexpr uint32_t headerFirstMesh = 0x741549de;
constexpr uint32_t headerSecondMesh = 0x6ec53a8b;
constexpr uint32_t listNode = 0x3c6e41c0;

} // namespace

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
    if (const auto title = findObject(titleNode)) {
        title->setText(getText(titleNode), 0);
    }
    if (const auto header = findObject(headerNode)) {
        header->setText(getText(headerFirstText), headerFirstMesh);
        header->setText(getText(headerSecondText), headerSecondMesh);
    }
}

std::shared_ptr<cluster::ScrollMeshObject> HomeDialog::findScrollList()
{
    if (const auto list = findObject(listNode)) {
        return std::dynamic_pointer_cast<cluster::ScrollMeshObject>(list->findMeshObject(listNode, 0));
    }
    return {};
}

} // namespace kren::home
