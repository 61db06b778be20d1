#pragma once
// The game's GL canvas in the main frame: the engine canvas with the game's pixel format (RGBA, 16-bit
// depth, double buffering, one sample buffer where the display has it) and an OpenGL 2.1 context,
// started at 60 frames per second on its own frame thread. It maps mouse positions onto the 1280 x 720
// design space with y pointing up, marks itself hidden while the frame is hidden or minimised, and
// times every update and render.
//
// Threads: idle, render and mouse mapping on the window thread; update on the frame thread.

#include "engine/platform/wx/Canvas.h"
#include "engine/util/Profiler.h"

namespace kren::platform::wx {

class MainFrame;

class Canvas : public zek::platform::wx::Canvas {
public:
    static constexpr float frameRate = 60.0f;

    Canvas(MainFrame* frame, zek::platform::wx::Application* application);
    // The engine canvas stops its frame thread only after this part is gone; stop it here first.
    ~Canvas() override;

    void idle() override;
    wxPoint toViewport(const wxPoint& point) override;
    void update() override;
    void render() override;
    // No scene yet, or a scene change runs or waits.
    bool isLoading() override;

    // (x * 1280 / width, 720 - y * 720 / height) in integer arithmetic; (0, 720) for an area without
    // width or height.
    static wxPoint mapToDesign(const wxPoint& point, const wxSize& client);

    zek::util::Profiler& profiler() { return m_profiler; }

private:
    MainFrame* m_frame;
    zek::util::Profiler m_profiler;
};

} // namespace kren::platform::wx
