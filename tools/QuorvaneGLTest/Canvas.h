#pragma once

// The test tool's OpenGL canvas: on its first paint it makes its 2.1
// context current, collects what GLEW and OpenGL report, swaps the buffers
// and asks the toolkit to end the program. A later paint collects nothing
// more.

#include <GL/glew.h>
// GLEW before the toolkit's GL header.
#include <wx/glcanvas.h>

#include <functional>
#include <memory>
#include <string>

namespace vosk::kren {

class Canvas : public wxGLCanvas {
public:
    // `collected` gets the text once, before the program is asked to end.
    using Collected = std::function<void(const std::string&)>;
    Canvas(wxWindow* parent, Collected collected);

    // The collected lines, each ended by "\n"; empty until the first paint.
    const std::string& report() const { return m_report; }

private:
    void onPaint(wxPaintEvent& event);
    void collect();

    Collected m_collected;
    std::unique_ptr<wxGLContext> m_context;
    std::string m_report;
};

} // namespace vosk::kren
