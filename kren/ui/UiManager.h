#pragma once
// The cluster manager of one scene or overlay: holds its UI levels and clusters, draws them, and turns
// the engine's mouse events into the game's UI events (kind 0 left press, 1 right press, 2 click),
// drag scrolling of scroll lists, flings after a quick drag and wheel scrolling.
//
// The UI events are dispatched through the context at once, so the context, the current scene and all
// their children (windows, dialogs, other UI managers) see each before the input event's handling
// returns. Press state: idle -> pressed (a left press hit something) -> dragging (a scroll list moved)
// -> idle (release, or a move that finds the left button up). A right press leaves the state alone.
//
// Times of the drag samples come from the context's monotonic clock, so tests move it by hand.
//
// Threads: the frame thread (events and update); `render` on the window thread under the canvas mutex.

#include "kren/cluster/ClusterManager.h"

#include <cstdint>
#include <deque>
#include <glm/vec2.hpp>
#include <memory>
#include <vector>

namespace zek::event {
class InputEvent;
}
namespace kren::cluster {
class ScrollMeshObject;
}
namespace kren::framework {
class Context;
}

namespace kren::ui {

class UiManager : public cluster::ClusterManager {
public:
    // Bits of the state flags.
    static constexpr uint32_t pressedBit = 1u << 0;
    static constexpr uint32_t draggingBit = 1u << 1;
    // Below this many pixels on both axes a press does not start a drag.
    static constexpr float dragThreshold = 3.0f;
    static constexpr size_t maxSamples = 8;
    // A sample gap above this restarts the drag's sample window.
    static constexpr int64_t sampleRestartNanoseconds = 100'000'000;
    // Moves closer together than this are merged while dragging.
    static constexpr int64_t sampleMinimumNanoseconds = 16'000'000;
    // The fling's velocity is measured over at most this much of the drag's end.
    static constexpr float flingWindowSeconds = 0.3f;
    // Flings start above and stop at or below this speed (pixels per 0.1 s) on both axes.
    static constexpr float flingMinimumSpeed = 5.0f;

    struct DragSample {
        float dx = 0.0f;
        float dy = 0.0f;
        float dt = 0.0f; // seconds
    };
    struct Fling {
        std::weak_ptr<cluster::ScrollMeshObject> target;
        float vx = 0.0f;
        float vy = 0.0f;
        float t = 0.0f; // seconds since the fling started
    };

    explicit UiManager(const std::shared_ptr<framework::Context>& context);
    ~UiManager() override;

    // Nothing while bit 0 of the context's hide flags is set; otherwise itself, then the children.
    bool render(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
    // Runs the flings by the frame time.
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    // Mouse input; every other event is ignored.
    void onEvent(std::shared_ptr<zek::event::Event> event) override;

    // Forgets the pressed node and the scroll target, clears the samples and the pressed and
    // dragging bits.
    void resetPress();
    void recordDragSample(const glm::vec2& point, bool skipShort);
    void startFling();
    void stopFling(const std::shared_ptr<cluster::ScrollMeshObject>& target);
    void updateFlings(double seconds);

    uint32_t stateFlags() const { return m_stateFlags; }
    std::shared_ptr<zek::cluster::ClusterObject> pressedNode() const { return m_pressedNode.lock(); }
    std::shared_ptr<cluster::ScrollMeshObject> scrollTarget() const { return m_scrollTarget.lock(); }
    const std::deque<DragSample>& samples() const { return m_samples; }
    const std::vector<Fling>& flings() const { return m_flings; }

private:
    void onPress(const zek::event::InputEvent& input);
    void onMove(const zek::event::InputEvent& input);
    void onRelease(const zek::event::InputEvent& input);
    void onWheel(const zek::event::InputEvent& input);
    void dispatch(std::shared_ptr<zek::event::Event> event);
    int64_t now() const;

    std::weak_ptr<zek::cluster::ClusterObject> m_pressedNode;
    std::weak_ptr<cluster::ScrollMeshObject> m_scrollTarget;
    glm::vec2 m_pressPoint { 0.0f };
    glm::vec2 m_dragOrigin { 0.0f };
    std::deque<DragSample> m_samples;
    glm::vec2 m_lastSamplePoint { 0.0f };
    int64_t m_lastSampleTime = 0;
    std::vector<Fling> m_flings;
    uint32_t m_stateFlags = 0;
};

} // namespace kren::ui
