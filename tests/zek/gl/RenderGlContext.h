#pragma once
// A GL context of its own for the renderer's pixel tests: a small GLX pbuffer on
// the X display (Xvfb in CI), made current on construction and released with the
// object. `ok()` is false when no display or no GL is available. X11's headers
// stay in the .cpp: their macros (None, Always) collide with ordinary names.

#include <memory>

namespace qvtest {

class RenderGlContext {
public:
    RenderGlContext();
    ~RenderGlContext();
    RenderGlContext(const RenderGlContext&) = delete;
    RenderGlContext& operator=(const RenderGlContext&) = delete;

    bool ok() const;

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};

} // namespace qvtest
