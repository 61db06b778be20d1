#include "engine/platform/wx/Canvas.h"

#include "engine/event/InputEvent.h"
#include "engine/framework/Context.h"
#include "engine/platform/wx/Application.h"
#include "engine/util/Signal.h"
#include "engine/util/ThreadName.h"

#include <cmath>
#include <wx/dcclient.h>

namespace zek::platform::wx {

namespace {

const wxEventTypeTag<wxMouseEvent> mouseTypes[] = {
    wxEVT_LEFT_DOWN,
    wxEVT_LEFT_UP,
    wxEVT_LEFT_DCLICK,
    wxEVT_MIDDLE_DOWN,
    wxEVT_MIDDLE_UP,
    wxEVT_MIDDLE_DCLICK,
    wxEVT_RIGHT_DOWN,
    wxEVT_RIGHT_UP,
    wxEVT_RIGHT_DCLICK,
    wxEVT_MOTION,
    wxEVT_MOUSEWHEEL,
};

// The frame thread waits for the first idle event in steps of this length.
constexpr int32_t readyPollMilliseconds = 100;

} // namespace

Canvas::Canvas(wxWindow* parent, const wxGLAttributes& displayAttributes,
    const wxGLContextAttrs& contextAttributes, Application* application, const wxSize& size)
    : wxGLCanvas(parent, displayAttributes, wxID_ANY, wxDefaultPosition, size, 0, "GLCanvas")
    , m_application(application)
    , m_glContext(this, nullptr, &contextAttributes)
{
    Bind(wxEVT_PAINT, &Canvas::onPaint, this);
}

Canvas::~Canvas()
{
    stop();
}

wxGLAttributes Canvas::supportedAttributes(const wxGLAttributes& wanted, const wxGLAttributes& fallback)
{
    return wxGLCanvas::IsDisplaySupported(wanted) ? wanted : fallback;
}

uint32_t Canvas::state() const
{
    return (m_threaded ? threadedBit : 0) | (m_mouseBound ? mouseBoundBit : 0)
        | (m_updating.load() ? updatingBit : 0) | (m_paintPending.load() ? paintPendingBit : 0)
        | (m_windowHidden.load() ? windowHiddenBit : 0);
}

size_t Canvas::queuedInputCount() const
{
    std::lock_guard lock(m_inputMutex);
    return m_inputQueue.size();
}

void Canvas::start(float framesPerSecond, bool threaded)
{
    if (m_started) {
        return;
    }
    m_stopping.store(false);
    m_threaded = threaded;
    m_framesPerSecond = framesPerSecond;
    m_pacer.setRate(framesPerSecond);
    {
        std::lock_guard lock(m_inputMutex);
        m_inputQueue.clear();
    }
    if (threaded) {
        m_updatedSignal = std::make_unique<util::Signal>();
        m_paintedSignal = std::make_unique<util::Signal>();
        m_frameThread = std::thread([this] {
            util::nameCurrentThread("zek_frame");
            frameLoop();
        });
    }
    Bind(wxEVT_IDLE, &Canvas::onIdle, this);
    if (!m_mouseBound) {
        m_mouseBound = true;
        for (const auto& type : mouseTypes) {
            Bind(type, &Canvas::onMouse, this);
            m_boundMouseTypes.push_back(type);
        }
    }
    m_pacer.restart();
    m_started = true;
}

void Canvas::frameLoop()
{
    // Released by the window's first idle event. The painted signal doubles as
    // the wait so that stop ends this wait at once.
    while (!m_ready.load()) {
        if (m_stopping.load()) {
            break;
        }
        m_paintedSignal->timedWait(readyPollMilliseconds);
    }
    m_pacer.restart();
    while (!m_stopping.load()) {
        m_slowFrames.begin(isLoading());
        update();
        m_updatedSignal->set();
        // The window thread sleeps until there is work: each new frame wakes it for one idle pass.
        wxWakeUpIdle();
        // A paint slower than the frame period (software GL) is not waited for past the period's
        // end: the next update goes ahead on time and the window paints the newest frame it finds.
        m_paintedSignal->timedWait(static_cast<int32_t>(
            m_pacer.timeLeft(int64_t { handshakeMilliseconds } * 1'000'000) / 1'000'000));
        if (const auto slow = m_slowFrames.end(isLoading())) {
            logSlowFrame(*slow);
        }
        m_pacer.pace();
    }
}

void Canvas::stop()
{
    if (!m_started || m_stopping.load()) {
        return;
    }
    m_stopping.store(true);
    if (m_mouseBound) {
        m_mouseBound = false;
        for (const auto& type : m_boundMouseTypes) {
            Unbind(type, &Canvas::onMouse, this);
        }
        m_boundMouseTypes.clear();
    }
    Unbind(wxEVT_IDLE, &Canvas::onIdle, this);
    if (m_threaded) {
        m_paintedSignal->set();
        m_frameThread.join();
        m_updatedSignal.reset();
        m_paintedSignal.reset();
        m_ready.store(false);
    }
    m_started = false;
}

void Canvas::postInputEvent(std::shared_ptr<event::InputEvent> event)
{
    if (m_started) {
        std::lock_guard lock(m_inputMutex);
        m_inputQueue.push_back(std::move(event));
        return;
    }
    if (m_application) {
        m_application->dispatchEvent(std::move(event));
    }
}

void Canvas::idle()
{
    if (m_application) {
        m_application->getContext()->idle();
    }
}

wxPoint Canvas::toViewport(const wxPoint& point)
{
    return { point.x, GetClientSize().GetHeight() - point.y };
}

void Canvas::update()
{
    std::lock_guard frame(m_frameMutex);
    m_updating.store(true);
    // Cleared even if a step throws, so the window thread can draw again.
    struct Clear {
        std::atomic<bool>& flag;
        ~Clear() { flag.store(false); }
    } clear { m_updating };

    for (;;) {
        std::shared_ptr<event::InputEvent> event;
        {
            std::lock_guard lock(m_inputMutex);
            if (m_inputQueue.empty()) {
                break;
            }
            event = std::move(m_inputQueue.front());
            m_inputQueue.pop_front();
        }
        if (event && m_application) {
            m_application->dispatchEvent(std::move(event));
        }
    }
    if (m_application) {
        m_application->getContext()->updateFrame();
    }
    m_newFrame.store(true);
}

void Canvas::onIdle(wxIdleEvent& event)
{
    if (m_started && !m_stopping.load()) {
        idle();
        if (m_threaded && !m_ready.load()) {
            m_ready.store(true);
        }
        if (m_windowHidden.load()) {
            // No paint comes while hidden; keep collecting frames.
            m_paintPending.store(false);
        }
        if (!m_paintPending.load()) {
            if (m_threaded) {
                // Never waits: a frame finished later wakes another idle pass.
                if (!m_updatedSignal || m_updatedSignal->timedWait(0)) {
                    m_paintPending.store(true);
                    Refresh(true);
                }
            } else {
                m_pacer.pace();
                update();
                m_paintPending.store(true);
                Refresh(true);
            }
        }
        if (!m_threaded) {
            // Without a frame thread the idle passes are the frame loop.
            event.RequestMore();
        }
    }
}

void Canvas::onPaint(wxPaintEvent&)
{
    // A paint handler must always validate the damaged region.
    wxPaintDC dc(this);
    render();
    if (m_newFrame.exchange(false) && m_threaded && m_paintedSignal) {
        m_paintedSignal->set();
    }
    m_paintPending.store(false);
}

void Canvas::render()
{
    {
        std::lock_guard frame(m_frameMutex);
        if (m_updating.load()) {
            return;
        }
        const bool current = m_glContext.IsOK() && SetCurrent(m_glContext);
        m_lastRenderHadContext.store(current);
        if (!current) {
            return;
        }
        const double scale = GetContentScaleFactor();
        const wxSize size = GetClientSize();
        renderContext({ 0, 0, static_cast<int32_t>(std::lround(size.GetWidth() * scale)),
            static_cast<int32_t>(std::lround(size.GetHeight() * scale)) });
    }
    // The swap reads no part of the tree, and with software GL it is most of the frame's time (it
    // runs the queued drawing): the next update need not wait for it.
    SwapBuffers();
}

void Canvas::renderContext(const camera::Viewport& rectangle)
{
    if (m_application) {
        m_application->getContext()->renderFrame(rectangle);
    }
}

void Canvas::onMouse(wxMouseEvent& event)
{
    const auto events
        = m_input.translate(event, GetClientSize(), [this](const wxPoint& p) { return toViewport(p); });
    for (const auto& input : events) {
        postInputEvent(input);
    }
    event.Skip();
}

} // namespace zek::platform::wx
