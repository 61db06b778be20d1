/*
 * Puts the game's pixel format, frame rate and coordinate system on the engine's canvas. The
 * constructor starts the frame loop and the destructor stops it; in between, idle passes the
 * frame's visibility to the engine, and update and render wrap the engine's work in profiler
 * marks.
 */
#include "kren/platform/wx/Canvas.h"

#include "kren/framework/Context.h"
#include "kren/platform/wx/MainFrame.h"

#include "engine/platform/wx/Application.h"

namespace kren::platform::wx {

namespace {

wxGLAttributes displayAttributes()
{
    wxGLAttributes wanted;
    wanted.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().SampleBuffers(1).EndList();
    // A display without multisampled visuals (a virtual X server) still gets a window.
    wxGLAttributes plain;
    plain.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().EndList();
    return zek::platform::wx::Canvas::supportedAttributes(wanted, plain);
}

wxGLContextAttrs contextAttributes()
{
    wxGLContextAttrs attributes;
    attributes.PlatformDefaults().CompatibilityProfile().MajorVersion(2).MinorVersion(1).EndList();
    return attributes;
}

} // namespace

Canvas::Canvas(MainFrame* frame, zek::platform::wx::Application* application)
    : zek::platform::wx::Canvas(
        frame, displayAttributes(), contextAttributes(), application, wxSize(1280, 720))
    , m_frame(frame)
{
    // Started last, when m_frame is set and virtual calls already reach this class's overrides.
    start(frameRate, true);
}

Canvas::~Canvas()
{
    stop();
}

void Canvas::idle()
{
    zek::platform::wx::Canvas::idle();
    if (m_frame) {
        m_frame->bindActivateOnce();
        setWindowHidden(!m_frame->IsShown() || m_frame->IsIconized());
    }
}

wxPoint Canvas::mapToDesign(const wxPoint& point, const wxSize& client)
{
    if (client.GetWidth() <= 0 || client.GetHeight() <= 0) {
        return { 0, 720 };
    }
    // In a 960 x 540 client area the point (480, 135) gives 480 * 1280 / 960 = 640 and 720 - 135 *
    // 720 / 540 = 540.
    return { point.x * 1280 / client.GetWidth(), 720 - point.y * 720 / client.GetHeight() };
}

wxPoint Canvas::toViewport(const wxPoint& point)
{
    return mapToDesign(point, GetClientSize());
}

void Canvas::update()
{
    m_profiler.begin("Update");
    zek::platform::wx::Canvas::update();
    m_profiler.end("Update");
}

bool Canvas::isLoading()
{
    // Without an application, or with a context that is not the game's, the cast leaves null and
    // the canvas counts as loading.
    const auto context = application() ? std::dynamic_pointer_cast<framework::Context>(application()->getContext())
                                       : nullptr;
    return !context || !context->getCurrentSight() || context->isChangingSight();
}

void Canvas::render()
{
    m_profiler.begin("Render");
    zek::platform::wx::Canvas::render();
    m_profiler.end("Render");
}

} // namespace kren::platform::wx
