#pragma once

// The test tool's only window: a frame without a maximise box holding the
// OpenGL canvas.

#include "Canvas.h"

#include <wx/frame.h>

namespace vosk::kren {

class MainFrame : public wxFrame {
public:
    explicit MainFrame(Canvas::Collected collected);

    Canvas* canvas() const { return m_canvas; }

private:
    Canvas* m_canvas; // owned by the window tree
};

} // namespace vosk::kren
