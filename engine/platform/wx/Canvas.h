#pragma once
// The OpenGL window. Turns toolkit mouse events into engine input events, runs
// the frame loop (normally on a thread of its own) paced to the allowed frame
// rates, and paints frames on the window thread.
//
// Threads: the window thread runs idle, paint and mouse handling; the frame
// thread runs the update steps when the canvas is threaded. The recursive frame
// mutex is held for each whole update step and each whole render step, so the
// tree is never updated and drawn at once (the buffer swap, which reads no part
// of the tree, runs after the render step lets go of it). Per frame the frame
// thread updates, sets `updated`, wakes the window thread's idle handling and
// waits for `painted` at most 16 ms and never past the fastest period's end; the window thread at idle marks a finished frame for
// painting without waiting, and a paint of a new frame sets `painted`. The
// window thread asks for no further idle passes, so it sleeps until a frame,
// an input or a paint arrives (an unthreaded canvas keeps asking: its idle
// passes are its frame loop). The frame thread's wait is bounded, so it never
// stalls when the window is busy or hidden.
//
// A frame whose GL context cannot be made current is not drawn.

#include "engine/camera/Viewport.h"
#include "engine/platform/wx/FramePacer.h"
#include "engine/platform/wx/InputTranslator.h"
#include "engine/platform/wx/SlowFrameWatch.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
// GLEW must come before the toolkit's GL headers, so that files including both
// the renderer and the canvas build in any order.
#include <GL/glew.h>
#include <wx/glcanvas.h>

namespace zek::event {
class InputEvent;
}
namespace zek::util {
class Signal;
}

namespace zek::platform::wx {

class Application;

class Canvas : public wxGLCanvas {
public:
    // Bits of `state()`.
    static constexpr uint32_t threadedBit = 1u << 0;
    static constexpr uint32_t mouseBoundBit = 1u << 1;
    static constexpr uint32_t updatingBit = 1u << 2;
    static constexpr uint32_t paintPendingBit = 1u << 3;
    static constexpr uint32_t windowHiddenBit = 1u << 4;

    // Longest wait of either thread for the other, in milliseconds.
    static constexpr int32_t handshakeMilliseconds = 16;

    Canvas(wxWindow* parent, const wxGLAttributes& displayAttributes,
        const wxGLContextAttrs& contextAttributes, Application* application, const wxSize& size);
    ~Canvas() override;

    // `wanted` when the display supports it, else `fallback` (a display without
    // multisampling, as under a virtual X server).
    static wxGLAttributes supportedAttributes(const wxGLAttributes& wanted, const wxGLAttributes& fallback);

    // Ignored while started. Rate 0 or less keeps the earlier periods.
    void start(float framesPerSecond, bool threaded);
    // Ignored unless started and not stopping. Joins the frame thread.
    void stop();
    // Queued for the next update step while started; dispatched at once otherwise.
    void postInputEvent(std::shared_ptr<event::InputEvent> event);

    virtual void idle();
    // Window point -> viewport point, origin at the bottom left.
    virtual wxPoint toViewport(const wxPoint& point);
    // Dispatches queued input, then the context's frame update.
    virtual void update();
    // Draws the frame unless an update step of this thread is running.
    virtual void render();
    virtual void renderContext(const camera::Viewport& rectangle);
    // Frame thread: a scene is loading (its frames are not timed against the slow-frame threshold).
    virtual bool isLoading() { return false; }

    uint32_t state() const;
    void setWindowHidden(bool hidden) { m_windowHidden.store(hidden); }
    bool isStarted() const { return m_started; }
    bool isReady() const { return m_ready.load(); }
    float framesPerSecond() const { return m_framesPerSecond; }
    const std::vector<int64_t>& framePeriods() const { return m_pacer.periods(); }
    FramePacer& pacer() { return m_pacer; }
    size_t queuedInputCount() const;
    // Whether the last render made the GL context current.
    bool lastRenderHadContext() const { return m_lastRenderHadContext.load(); }
    wxGLContext& glContext() { return m_glContext; }
    Application* application() const { return m_application; }

    // Toolkit handlers (public so tests can drive them with built events).
    void onIdle(wxIdleEvent& event);
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);

private:
    void frameLoop();

    Application* m_application; // not owned
    wxGLContext m_glContext;
    float m_framesPerSecond = 0.0f;
    bool m_threaded = false;
    bool m_mouseBound = false;
    std::atomic<bool> m_updating { false };
    std::atomic<bool> m_paintPending { false };
    std::atomic<bool> m_windowHidden { false };
    InputTranslator m_input;
    std::vector<wxEventTypeTag<wxMouseEvent>> m_boundMouseTypes;
    std::deque<std::shared_ptr<event::InputEvent>> m_inputQueue;
    mutable std::mutex m_inputMutex;
    FramePacer m_pacer;
    SlowFrameWatch m_slowFrames { m_pacer };
    std::thread m_frameThread;
    std::unique_ptr<util::Signal> m_updatedSignal;
    std::unique_ptr<util::Signal> m_paintedSignal;
    std::recursive_mutex m_frameMutex;
    bool m_started = false;
    std::atomic<bool> m_stopping { false };
    std::atomic<bool> m_ready { false };
    std::atomic<bool> m_newFrame { false };
    std::atomic<bool> m_lastRenderHadContext { false };
};

} // namespace zek::platform::wx
