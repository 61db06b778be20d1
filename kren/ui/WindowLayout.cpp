// The shared title, caption and list look-ups of the windows' levels.
// Threads: the frame thread only.

#include "kren/ui/WindowLayout.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/ui/UiLevel.h"

namespace kren::ui::window {

void setTitle(UiLevel& level)
{
    if (const auto title = level.findObject(titleNode)) {
        title->setText(level.getText(titleNode), 0);
    }
}

// Without a caption object neither text is looked up.
void setCaption(UiLevel& level, uint32_t firstText, uint32_t secondText)
{
    if (const auto caption = level.findObject(captionNode)) {
        caption->setText(level.getText(firstText), captionFirstMesh);
        caption->setText(level.getText(secondText), captionSecondMesh);
    }
}

// Two look-ups with one id: the object in the level, then the mesh inside it. The result is also
// empty when that mesh is not a scroll mesh.
std::shared_ptr<cluster::ScrollMeshObject> findList(UiLevel& level)
{
    if (const auto list = level.findObject(listNode)) {
        return std::dynamic_pointer_cast<cluster::ScrollMeshObject>(list->findMeshObject(listNode, 0));
    }
    return {};
}

void addToList(cluster::ScrollMeshObject& list, const std::shared_ptr<zek::cluster::ClusterObject>& row)
{
    // The row is added before it is detached, so the list already has it when it leaves its former
    // place. It must not be null.
    list.addItem(row);
    row->detach();
}

} // namespace kren::ui::window
