/*
 * Settles the data root directory while the program starts, first from the executable's path and
 * then from the command line, and manages the engine context's life from first request to exit.
 */
#include "engine/platform/wx/Application.h"

#include "engine/framework/Context.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace zek::platform::wx {

Application::Application()
{
    m_rootDirectory = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME);
}

Application::~Application() = default;

void Application::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    parser.AddOption("D", "dir", "root directory", wxCMD_LINE_VAL_STRING);
}

bool Application::OnCmdLineParsed(wxCmdLineParser& parser)
{
    // When the base class refuses the command line, the root directory stays as the constructor
    // set it.
    if (!wxApp::OnCmdLineParsed(parser)) {
        return false;
    }
    wxString directory;
    if (parser.Found("D", &directory)) {
        // The empty file name makes the whole option a directory; otherwise its last part could be
        // taken for a file name and dropped by GetPath.
        wxFileName name(directory, wxString());
        // Every normalisation except case folding.
        name.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE
            | wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT);
        m_rootDirectory = name.GetPath(wxPATH_GET_VOLUME);
    }
    return true;
}

int Application::OnExit()
{
    if (m_context) {
        // Finalized while m_context still holds it, so getContext called during the shutdown finds
        // this context and makes no second one.
        m_context->finalize();
        m_context.reset();
    }
    wxApp::OnExit();
    return 0;
}

std::shared_ptr<framework::Context> Application::createContext()
{
    return std::make_shared<framework::Context>();
}

void Application::forEachChild(const ChildFunction& function)
{
    // The local copy keeps the context alive while the function runs. A missing context is not
    // created here.
    if (const auto context = m_context) {
        function(*context);
    }
}

std::shared_ptr<framework::Context> Application::getContext()
{
    if (!m_context) {
        // Stored before it is initialised, so a getContext call made during initialisation gets
        // this same context instead of creating another.
        m_context = createContext();
        if (m_context) {
            m_context->initialize();
        }
    }
    return m_context;
}

} // namespace zek::platform::wx
