/*
 * Opens the window and keeps the text its canvas collects in m_report, which OnExit prints, so the
 * canvas's callback has to run before the exit for the report to appear.
 */
#include "Application.h"

#include "MainFrame.h"

#include <wx/cmdline.h>

#include <cstdio>

namespace vosk::kren {

bool Application::OnInit()
{
    // When this fails, wxWidgets quits without a main loop or OnExit.
    if (!wxApp::OnInit())
        return false;
    m_frame = new MainFrame([this](const std::string& report) { m_report = report; });
    m_frame->Show(true);
    SetTopWindow(m_frame);
    return true;
}

int Application::OnExit()
{
    // The canvas handed its text over on the first paint.
    std::fputs(m_report.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    wxApp::OnExit();
    return 0;
}

void Application::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
}

bool Application::OnCmdLineParsed(wxCmdLineParser& parser)
{
    return wxApp::OnCmdLineParsed(parser);
}

} // namespace vosk::kren
