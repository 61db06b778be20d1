/*
 * Builds the top-level window and its canvas, which takes over the callback and is destroyed with
 * its parent.
 */
#include "MainFrame.h"

#include "Canvas.h"

namespace vosk::kren {

MainFrame::MainFrame(Canvas::Collected collected)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("Quorvane - OpenGL診断ツール"), wxDefaultPosition,
        wxDefaultSize, wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX, "frame")
    , m_canvas(new Canvas(this, std::move(collected)))
{
}

} // namespace vosk::kren
