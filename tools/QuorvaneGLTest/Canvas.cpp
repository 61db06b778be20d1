#include "Canvas.h"

#include <wx/app.h>
#include <wx/dcclient.h>

namespace vosk::kren {
namespace {

wxGLAttributes displayAttributes()
{
    wxGLAttributes wanted;
    wanted.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().SampleBuffers(1).EndList();
    if (wxGLCanvas::IsDisplaySupported(wanted))
        return wanted;
    // A display without multisampled visuals (a virtual X server) still
    // gets a window, as the game does.
    wxGLAttributes plain;
    plain.PlatformDefaults().RGBA().Depth(16).DoubleBuffer().EndList();
    return plain;
}

wxGLContextAttrs contextAttributes()
{
    wxGLContextAttrs attributes;
    attributes.PlatformDefaults().CompatibilityProfile().MajorVersion(2).MinorVersion(1).EndList();
    return attributes;
}

// A GL string as text; empty without a current context.
std::string glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

std::string text(const GLubyte* value)
{
    return value != nullptr ? reinterpret_cast<const char*>(value) : std::string();
}

} // namespace

Canvas::Canvas(wxWindow* parent, Collected collected)
    : wxGLCanvas(parent, displayAttributes(), wxID_ANY, wxDefaultPosition, wxSize(1280, 720), 0, "GLCanvas")
    , m_collected(std::move(collected))
{
    const wxGLContextAttrs attributes = contextAttributes();
    m_context = std::make_unique<wxGLContext>(this, nullptr, &attributes);
    Bind(wxEVT_PAINT, &Canvas::onPaint, this);
}

void Canvas::collect()
{
    const GLenum status = glewInit();
    if (status == GLEW_OK)
        m_report += "glewInit(): OK\n";
    else
        m_report += "glewInit(): NG(" + std::to_string(static_cast<unsigned>(status)) + ") "
            + text(glewGetErrorString(status)) + "\n";
    m_report += "GLEW_VERSION: " + text(glewGetString(GLEW_VERSION)) + "\n";
    m_report += "GL_VERSION: " + glText(GL_VERSION) + "\n";
    m_report += "GL_VENDOR: " + glText(GL_VENDOR) + "\n";
    m_report += "GL_RENDERER: " + glText(GL_RENDERER) + "\n";
    m_report += "GL_EXTENSIONS: " + glText(GL_EXTENSIONS) + "\n";
}

void Canvas::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const bool current = m_context->IsOK() && SetCurrent(*m_context);
    if (m_report.empty()) {
        // Without a current context GLEW reports its error and the GL
        // strings come back empty; the lines are written all the same.
        collect();
        if (m_collected)
            m_collected(m_report);
    }
    if (current)
        SwapBuffers();
    wxTheApp->ExitMainLoop();
}

} // namespace vosk::kren
