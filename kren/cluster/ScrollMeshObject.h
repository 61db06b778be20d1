#pragma once
// A list area of a cluster: its items (cluster objects) are drawn in list order under
// the list's own orthographic camera, whose viewport is the on-screen box of the
// mesh rectangle and whose position is the scroll position, kept within the bounds
// the screens set. Hit tests go through the same camera.
//
// Threads: the set-up calls (items, scrolling) and `update` on the frame thread,
// `render` on the window thread; the canvas mutex keeps them apart.

#include "engine/model/UserMeshObject.h"

#include <glm/vec2.hpp>
#include <memory>
#include <vector>

namespace zek::camera {
class OrthoCamera;
}
namespace zek::cluster {
class ClusterObject;
}

namespace kren::cluster {

// position + ceil(|delta| x step) x sign(delta), clamped to [low, high], for one axis.
float scrolledPosition(float position, float delta, float step, float low, float high);

class ScrollMeshObject : public zek::model::UserMeshObject {
public:
    ScrollMeshObject(
        const std::shared_ptr<zek::model::ModelObject>& owner, std::shared_ptr<zek::model::Mesh> mesh);
    ~ScrollMeshObject() override;

    bool render(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
    // Advances every item.
    void update(const zek::util::Duration& step) override;

    void addItem(std::shared_ptr<zek::cluster::ClusterObject> item);
    // The first entry holding the object; the order of the rest is kept.
    void removeItem(const std::shared_ptr<zek::cluster::ClusterObject>& item);
    void clearItems();
    const std::vector<std::shared_ptr<zek::cluster::ClusterObject>>& items() const { return m_items; }

    // The mesh rectangle's width and height.
    glm::vec2 getViewSize() const;
    // Clamped to the bounds; true when either coordinate changed.
    bool setScrollPosition(float x, float y);
    // By whole steps of `step` pixels per unit (rounded away from 0); true when either coordinate changed.
    bool scrollBy(float dx, float dy);
    glm::vec2 scrollPosition() const;
    // The last item under the point (UI coordinates), through the camera of the last render; the
    // point in the item's local coordinates goes to `local` when given.
    std::shared_ptr<zek::cluster::ClusterObject> hitTestItems(
        const glm::vec2& point, glm::vec2* local = nullptr) const;

    const std::shared_ptr<zek::camera::OrthoCamera>& camera() const { return m_camera; }

    // Pixels per unit of scroll input on x and y.
    glm::vec2 step { 16.0f, 16.0f };
    // Bounds of the scroll position; set by the screens that fill the list.
    glm::vec2 scrollMin { 0.0f };
    glm::vec2 scrollMax { 0.0f };

private:
    std::shared_ptr<zek::camera::OrthoCamera> m_camera;
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> m_items;
};

} // namespace kren::cluster
