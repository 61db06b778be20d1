#include "RenderGlContext.h"

#include <GL/glew.h>
// GLEW before any other GL header.
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace qvtest {

namespace {

// One display for the whole test process, never closed: closing it unloads the
// GL driver, and leak reports of the driver's own allocations then name no module
// that the suppressions could match.
Display* sharedDisplay()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

} // namespace

struct RenderGlContext::Private {
    Display* display = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
    bool current = false;
};

RenderGlContext::RenderGlContext()
    : m_private(std::make_unique<Private>())
{
    Private& p = *m_private;
    p.display = sharedDisplay();
    if (p.display == nullptr) {
        return;
    }
    const int attributes[] = { GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 16, None };
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(p.display, DefaultScreen(p.display), attributes, &count);
    if (configs == nullptr || count == 0) {
        return;
    }
    const GLXFBConfig config = configs[0];
    XFree(configs);
    const int size[] = { GLX_PBUFFER_WIDTH, 64, GLX_PBUFFER_HEIGHT, 64, None };
    p.pbuffer = glXCreatePbuffer(p.display, config, size);
    p.context = glXCreateNewContext(p.display, config, GLX_RGBA_TYPE, nullptr, True);
    if (p.pbuffer == 0 || p.context == nullptr) {
        return;
    }
    p.current = glXMakeContextCurrent(p.display, p.pbuffer, p.pbuffer, p.context) == True;
}

RenderGlContext::~RenderGlContext()
{
    Private& p = *m_private;
    if (p.display == nullptr) {
        return;
    }
    glXMakeContextCurrent(p.display, None, None, nullptr);
    if (p.context != nullptr) {
        glXDestroyContext(p.display, p.context);
    }
    if (p.pbuffer != 0) {
        glXDestroyPbuffer(p.display, p.pbuffer);
    }
}

bool RenderGlContext::ok() const
{
    return m_private->current;
}

} // namespace qvtest
