#include "kren/cluster/ScrollMeshObject.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/model/UserMesh.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <limits>

namespace kren::cluster {

float scrolledPosition(float position, float delta, float step, float low, float high)
{
    const float sign = delta > 0.0f ? 1.0f : (delta < 0.0f ? -1.0f : 0.0f);
    const float moved = position + std::ceil(std::fabs(delta) * step) * sign;
    // The upper bound wins over a lower bound above it, as std::clamp would not allow.
    return std::min(std::max(moved, low), high);
}

ScrollMeshObject::ScrollMeshObject(
    const std::shared_ptr<zek::model::ModelObject>& owner, std::shared_ptr<zek::model::Mesh> mesh)
    : UserMeshObject(owner, std::move(mesh))
    , m_camera(std::make_shared<zek::camera::OrthoCamera>())
{
}

ScrollMeshObject::~ScrollMeshObject() = default;

glm::vec2 ScrollMeshObject::getViewSize() const
{
    const std::shared_ptr<zek::model::UserMesh> mesh = getUserMesh();
    return mesh ? mesh->size() : glm::vec2(0.0f);
}

glm::vec2 ScrollMeshObject::scrollPosition() const
{
    return glm::vec2(m_camera->position());
}

bool ScrollMeshObject::setScrollPosition(float x, float y)
{
    const glm::vec2 before = scrollPosition();
    const glm::vec2 after { std::min(std::max(x, scrollMin.x), scrollMax.x),
        std::min(std::max(y, scrollMin.y), scrollMax.y) };
    m_camera->setPosition({ after, 0.0f });
    return after != before;
}

bool ScrollMeshObject::scrollBy(float dx, float dy)
{
    const glm::vec2 before = scrollPosition();
    const glm::vec2 after { scrolledPosition(before.x, dx, step.x, scrollMin.x, scrollMax.x),
        scrolledPosition(before.y, dy, step.y, scrollMin.y, scrollMax.y) };
    m_camera->setPosition({ after, 0.0f });
    return after != before;
}

void ScrollMeshObject::addItem(std::shared_ptr<zek::cluster::ClusterObject> item)
{
    if (item) {
        m_items.push_back(std::move(item));
    }
}

void ScrollMeshObject::removeItem(const std::shared_ptr<zek::cluster::ClusterObject>& item)
{
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found != m_items.end()) {
        m_items.erase(found);
    }
}

void ScrollMeshObject::clearItems()
{
    m_items.clear();
}

bool ScrollMeshObject::render(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    if (!isVisible() || param.skips()) {
        return false;
    }
    const std::shared_ptr<zek::camera::Camera> current = renderer.getCamera();
    const std::shared_ptr<zek::model::UserMesh> mesh = getUserMesh();
    if (!current || !mesh) {
        return false;
    }
    // The view matrix of this draw is kept as the object's own transform for the hit tests.
    locator().setMatrix(current->view());
    const glm::mat4 toView = current->view() * param.modelMatrix() * mesh->locator().getMatrix();
    const glm::vec2 size = mesh->size();
    const glm::vec2 anchor = mesh->anchor();
    const glm::vec2 low { -anchor.x * size.x, -anchor.y * size.y };
    const glm::vec2 high = low + size;
    glm::vec2 minimum { std::numeric_limits<float>::max() };
    glm::vec2 maximum { std::numeric_limits<float>::lowest() };
    for (const glm::vec2 corner : { low, glm::vec2(high.x, low.y), glm::vec2(low.x, high.y), high }) {
        const glm::vec2 at = glm::vec2(toView * glm::vec4(corner, 0.0f, 1.0f));
        minimum = glm::min(minimum, at);
        maximum = glm::max(maximum, at);
    }
    m_camera->setViewport({ static_cast<int>(minimum.x), static_cast<int>(minimum.y),
        static_cast<int>(maximum.x - minimum.x), static_cast<int>(maximum.y - minimum.y) });
    m_camera->update();
    // The rows fade with the list: a list its clip has faded out (a closed window's, held hidden)
    // shows none of them.
    const glm::vec4 colour = param.color();
    if (colour.a <= 0.0f) {
        return true;
    }
    renderer.pushCamera(m_camera);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // Held for the call: an item's render must not free it.
        const std::shared_ptr<zek::cluster::ClusterObject> item = m_items[i];
        // A clean parameter, as the screen's own objects get, but for the list's colour: the items'
        // materials decide blending and depth, and the 2D screens draw in order without a depth
        // test, so a row's icon and texts stand over its background.
        zek::render::RenderParam clean;
        clean.setColor(colour);
        item->render(renderer, clean);
    }
    renderer.popCamera();
    return true;
}

void ScrollMeshObject::update(const zek::util::Duration& step)
{
    UserMeshObject::update(step);
    const auto items = m_items; // an item's clip end may change the list
    for (const auto& item : items) {
        item->advance(step);
    }
}

std::shared_ptr<zek::cluster::ClusterObject> ScrollMeshObject::hitTestItems(
    const glm::vec2& point, glm::vec2* local) const
{
    const glm::vec4 inView = locator().getMatrix() * glm::vec4(point, 0.0f, 1.0f);
    const zek::camera::Viewport& viewport = m_camera->viewport();
    const glm::vec2 inList = glm::vec2(inView) - glm::vec2(viewport.x, viewport.y) + scrollPosition();
    std::shared_ptr<zek::cluster::ClusterObject> hit;
    for (const auto& item : m_items) {
        glm::vec2 itemLocal;
        if (item->hitTest(inList, &itemLocal)) {
            hit = item;
            if (local) {
                *local = itemLocal;
            }
        }
    }
    return hit;
}

} // namespace kren::cluster
