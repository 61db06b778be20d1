/*
 * Turns raw mouse input into UI events and scrolls the lists under the pointer. A press remembers
 * the node hit and its list, moves past a threshold turn it into a drag, and the release ends it
 * as a click or as a fling. `m_stateFlags` says which phase is running, and `resetPress` brings it
 * back to rest. Drag samples taken on the way give the fling its speed, and `onUpdate` then
 * carries flings on frame by frame.
 */
#include "kren/ui/UiManager.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/event/InputEvent.h"
#include "kren/cluster/MeshTypes.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/framework/Context.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kren::ui {

namespace {

// Accepts a null object and gives an empty result, so hit test results can be passed in unchecked.
std::shared_ptr<cluster::ScrollMeshObject> scrollListOf(
    const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    if (!object) {
        return {};
    }
    return std::dynamic_pointer_cast<cluster::ScrollMeshObject>(
        object->findMeshObject(0, cluster::meshType::scroll));
}

// Rounds down and not towards zero: -0.5 becomes -1, where a plain cast would give 0 and make that
// pixel the same as the first one inside.
event::Event::Point toPoint(const glm::vec2& point)
{
    return { static_cast<int32_t>(std::floor(point.x)), static_cast<int32_t>(std::floor(point.y)) };
}

// Control, shift and alt of the input as bits 0, 1 and 2.
int32_t modifierBits(uint32_t buttons)
{
    // Bits 3 to 5 of the input move down to 0 to 2. Buttons 0x28 give 0x28 >> 3 = 5, which is
    // control and alt.
    return static_cast<int32_t>((buttons >> 3) & 0x7u);
}

} // namespace

UiManager::UiManager(const std::shared_ptr<framework::Context>& context)
    : cluster::ClusterManager(context)
{
}

UiManager::~UiManager() = default;

int64_t UiManager::now() const
{
    if (const auto context = std::dynamic_pointer_cast<framework::Context>(getContext())) {
        return context->steadyNanoseconds();
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool UiManager::render(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    if (const auto context = std::dynamic_pointer_cast<framework::Context>(getContext())) {
        if ((context->hideFlags() & 1u) != 0) {
            return false;
        }
    }
    return cluster::ClusterManager::render(renderer, param);
}

void UiManager::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    if (context) {
        updateFlings(context->frameTime().in(1.0));
    }
}

void UiManager::onEvent(std::shared_ptr<zek::event::Event> event)
{
    const auto* input = dynamic_cast<const zek::event::InputEvent*>(event.get());
    if (!input) {
        return;
    }
    switch (input->type) {
    case zek::event::InputEvent::Down:
        onPress(*input);
        break;
    case zek::event::InputEvent::Up:
        onRelease(*input);
        break;
    case zek::event::InputEvent::Move:
        onMove(*input);
        break;
    case zek::event::InputEvent::Wheel:
        onWheel(*input);
        break;
    default:
        break;
    }
}

void UiManager::dispatch(std::shared_ptr<zek::event::Event> event)
{
    if (const auto context = getContext()) {
        context->dispatchEvent(std::move(event));
    }
}

void UiManager::onPress(const zek::event::InputEvent& input)
{
    const glm::vec2 position { input.x, input.y };
    if ((input.buttons & zek::event::InputEvent::Left) != 0) {
        // The old press is dropped before the hit test, so a press on empty space leaves nothing
        // that a later release could turn into a click.
        m_pressedNode.reset();
        m_scrollTarget.reset();
        m_stateFlags &= ~pressedBit;
        glm::vec2 local { 0.0f };
        const std::shared_ptr<zek::cluster::ClusterObject> hit = hitTest(position, &local);
        if (!hit) {
            return;
        }
        auto event = std::make_shared<event::Event>(event::Event::press);
        event->node = hit;
        event->pressPoint = toPoint(local);
        event->modifiers = modifierBits(input.buttons);
        m_pressedNode = hit;
        m_pressPoint = local;
        m_stateFlags |= pressedBit;
        if (const auto list = scrollListOf(hit)) {
            m_scrollTarget = list;
            m_dragOrigin = position;
            m_samples.clear();
            m_lastSamplePoint = position;
            m_lastSampleTime = now();
            stopFling(list);
            glm::vec2 itemLocal { 0.0f };
            // The item under the pointer replaces the list as the pressed node, while
            // `m_scrollTarget` stays the list. A press on an item can thus end as a click on it or
            // become a drag of the whole list.
            if (const auto item = list->hitTestItems(position, &itemLocal)) {
                event->node = item;
                event->pressPoint = toPoint(itemLocal);
                m_pressedNode = item;
                m_pressPoint = itemLocal;
            }
        }
        dispatch(std::move(event));
        return;
    }
    if ((input.buttons & zek::event::InputEvent::Right) != 0) {
        glm::vec2 local { 0.0f };
        const std::shared_ptr<zek::cluster::ClusterObject> hit = hitTest(position, &local);
        if (!hit) {
            return;
        }
        auto event = std::make_shared<event::Event>(event::Event::rightPress);
        event->node = hit;
        event->pressPoint = toPoint(local);
        event->modifiers = modifierBits(input.buttons);
        if (const auto list = scrollListOf(hit)) {
            glm::vec2 itemLocal { 0.0f };
            if (const auto item = list->hitTestItems(position, &itemLocal)) {
                event->node = item;
                event->pressPoint = toPoint(itemLocal);
            }
        }
        dispatch(std::move(event));
    }
}

void UiManager::onMove(const zek::event::InputEvent& input)
{
    if ((m_stateFlags & pressedBit) == 0) {
        return;
    }
    // A move without the left button means its release was not seen here, so the press is given up
    // without a click.
    if ((input.buttons & zek::event::InputEvent::Left) == 0) {
        resetPress();
        return;
    }
    const std::shared_ptr<cluster::ScrollMeshObject> list = m_scrollTarget.lock();
    if (!list) {
        return;
    }
    const glm::vec2 position { input.x, input.y };
    const glm::vec2 delta = m_dragOrigin - position;
    // Until one axis reaches the threshold the press still counts as a click. Once dragging, each
    // move scrolls, however small.
    if ((m_stateFlags & draggingBit) == 0 && std::fabs(delta.x) < dragThreshold
        && std::fabs(delta.y) < dragThreshold) {
        return;
    }
    // Pixels are divided by the list's step: with a step of 32, a move of 64 pixels scrolls by 2.
    // Only when `scrollBy` returns true does the origin follow and the drag begin, so a press on a
    // list that does not scroll can still end as a click.
    if (list->scrollBy(delta.x / list->step.x, delta.y / list->step.y)) {
        m_dragOrigin = position;
        recordDragSample(position, true);
        m_stateFlags |= draggingBit;
    }
}

void UiManager::onRelease(const zek::event::InputEvent& input)
{
    if ((input.buttons & zek::event::InputEvent::Left) == 0) {
        return;
    }
    const glm::vec2 position { input.x, input.y };
    // A drag never ends as a click. The last sample is taken even if it is short, so the fling
    // reflects the movement right up to the release.
    if ((m_stateFlags & draggingBit) != 0) {
        recordDragSample(position, false);
        startFling();
    } else if (const std::shared_ptr<zek::cluster::ClusterObject> pressed = m_pressedNode.lock()) {
        glm::vec2 local { 0.0f };
        const std::shared_ptr<zek::cluster::ClusterObject> hit = hitTest(position, &local);
        std::shared_ptr<zek::cluster::ClusterObject> target;
        glm::vec2 targetLocal { 0.0f };
        // A click needs the release over the node that was pressed, either directly or as an item
        // of the list hit.
        if (hit && hit == pressed) {
            target = hit;
            targetLocal = local;
        } else if (const auto list = scrollListOf(hit)) {
            glm::vec2 itemLocal { 0.0f };
            const auto item = list->hitTestItems(position, &itemLocal);
            if (item && item == pressed) {
                target = item;
                targetLocal = itemLocal;
            }
        }
        if (target) {
            auto event = std::make_shared<event::Event>(event::Event::click);
            event->node = target;
            event->pressPoint = toPoint(m_pressPoint);
            event->releasePoint = toPoint(targetLocal);
            event->modifiers = modifierBits(input.buttons);
            // The state is reset before the event goes out, so a handler that runs at once does
            // not meet the finished press.
            resetPress();
            dispatch(std::move(event));
            return;
        }
    }
    resetPress();
}

void UiManager::onWheel(const zek::event::InputEvent& input)
{
    const std::shared_ptr<zek::cluster::ClusterObject> hit = hitTest({ input.x, input.y });
    if (const auto list = scrollListOf(hit)) {
        list->scrollBy(input.dx, input.dy);
    }
}

void UiManager::resetPress()
{
    m_pressedNode.reset();
    m_scrollTarget.reset();
    m_samples.clear();
    m_stateFlags &= ~(pressedBit | draggingBit);
}

// Stores the movement since the last sample, with the sign of the scroll delta, and its time in
// seconds: 20,000,000 ns become 0.02.
void UiManager::recordDragSample(const glm::vec2& point, bool skipShort)
{
    const int64_t at = now();
    const int64_t dt = at - m_lastSampleTime;
    // After a long pause the earlier samples no longer describe the movement, so sampling starts
    // again here. Holding still before the release therefore gives no fling.
    if (dt > sampleRestartNanoseconds) {
        m_samples.clear();
        m_lastSamplePoint = point;
        m_lastSampleTime = at;
        return;
    }
    // The last point and time are left as they are, so a skipped movement is counted in the next
    // sample.
    if (skipShort && dt < sampleMinimumNanoseconds) {
        return;
    }
    m_samples.push_back({ m_lastSamplePoint.x - point.x, m_lastSamplePoint.y - point.y,
        static_cast<float>(static_cast<double>(dt) / 1e9) });
    m_lastSamplePoint = point;
    m_lastSampleTime = at;
    if (m_samples.size() > maxSamples) {
        m_samples.pop_front();
    }
}

void UiManager::startFling()
{
    const std::shared_ptr<cluster::ScrollMeshObject> list = m_scrollTarget.lock();
    if (m_samples.size() < 2 || !list) {
        return;
    }
    auto sample = m_samples.rbegin();
    float sumX = sample->dx;
    float sumY = sample->dy;
    float total = sample->dt;
    size_t summed = 1;
    // Adds samples from the newest back while their total time stays under the window, so only the
    // end of the drag sets the speed.
    for (++sample; sample != m_samples.rend(); ++sample) {
        if (total + sample->dt >= flingWindowSeconds) {
            break;
        }
        sumX += sample->dx;
        sumY += sample->dy;
        total += sample->dt;
        ++summed;
    }
    if (summed < 2 || total >= flingWindowSeconds || total <= 0.0f) {
        return;
    }
    // The speed is in pixels per 0.1 s: 60 pixels in 0.05 s give 0.1 / 0.05 * 60 = 120. The test
    // above keeps the divisor above zero.
    const float vx = 0.1f / total * sumX;
    const float vy = 0.1f / total * sumY;
    if (std::fabs(vx) > flingMinimumSpeed || std::fabs(vy) > flingMinimumSpeed) {
        // A list has one fling at most, because the press that began this drag removed any earlier
        // one with `stopFling`.
        m_flings.push_back({ list, vx, vy, 0.0f });
    }
}

void UiManager::stopFling(const std::shared_ptr<cluster::ScrollMeshObject>& target)
{
    // Also sweeps out flings whose list is gone.
    std::erase_if(m_flings, [&](const Fling& fling) {
        const auto held = fling.target.lock();
        return !held || held == target;
    });
}

void UiManager::updateFlings(double seconds)
{
    const float step = static_cast<float>(seconds);
    std::erase_if(m_flings, [&](Fling& fling) {
        const std::shared_ptr<cluster::ScrollMeshObject> list = fling.target.lock();
        if (!list) {
            return true;
        }
        // One long frame ages the fling by at most 0.1 s, so a stall does not use up its whole run
        // at once.
        fling.t += std::min(step, 0.1f);
        // The speed halves every half second.
        const float factor = std::pow(0.5f, 2.0f * fling.t);
        const float cx = fling.vx * factor;
        const float cy = fling.vy * factor;
        if (std::fabs(cx) <= flingMinimumSpeed && std::fabs(cy) <= flingMinimumSpeed) {
            return true;
        }
        // Converts the speed per 0.1 s to this frame's share and then to list steps. A fling of
        // 120 has 60 left after 0.5 s, and a frame of 0.02 s then moves 0.02 / 0.1 * 60 = 12
        // pixels. When `scrollBy` returns false the fling is removed.
        const bool moved = list->scrollBy(step / 0.1f * cx / list->step.x, step / 0.1f * cy / list->step.y);
        return !moved;
    });
}

} // namespace kren::ui
