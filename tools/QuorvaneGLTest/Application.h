#pragma once

// QuorvaneGLTest: opens one window with an OpenGL 2.1 canvas, collects what
// OpenGL offers on its first paint, and prints it to standard output on
// exit, one item a line, followed by an empty line:
//   glewInit(): OK | glewInit(): NG(<code>) <text>
//   GLEW_VERSION: ...
//   GL_VERSION: ...
//   GL_VENDOR: ...
//   GL_RENDERER: ...
//   GL_EXTENSIONS: ...
// It takes the window toolkit's default options only; the exit code is 0.

#include <wx/app.h>

#include <string>

namespace vosk::kren {

class MainFrame;

class Application : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

private:
    MainFrame* m_frame = nullptr; // owned by the toolkit
    std::string m_report; // taken from the canvas before the window goes
};

} // namespace vosk::kren
