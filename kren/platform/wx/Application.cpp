/*
 * Carries the program from toolkit start-up to exit. OnInit lets the engine's start-up define and
 * parse the command line, then opens the main frame on the game context and adds the quit-signal
 * pipe to the event loop as a read source. Parsing checks the port first, and only then fetches
 * the context, writes the server address into its client and starts the binary server. A caught
 * signal closes the frame through the same vetoable path as any ordinary close request, and OnExit
 * drops the pipe source before the engine's own exit runs.
 */
#include "kren/platform/wx/Application.h"

#include "engine/file/FileManager.h"
#include "kren/framework/Context.h"
#include "kren/framework/ContextClient.h"
#include "kren/platform/linux/QuitSignals.h"
#include "kren/platform/wx/MainFrame.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <wx/evtloop.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <opencv2/core/utility.hpp>

namespace kren::platform::wx {

int Application::s_commandLineExitCode = 0;
Application::ContextMaker Application::s_contextMaker;

Application::Application()
{
    SetAppName("Quorvane");
    SetVendorName("vosk");
    SetVendorDisplayName("vosk");
    // Standard per-user paths are built from both names set above, so changing either string moves
    // the directories derived from them.
    wxStandardPaths::Get().UseAppInfo(wxStandardPaths::AppInfo_AppName | wxStandardPaths::AppInfo_VendorName);
}

Application::~Application() = default;

bool Application::OnInit()
{
    // Writes to a closed peer fail with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Defines and parses the command line, which makes the context.
    if (!zek::platform::wx::Application::OnInit()) {
        return false;
    }
    // Picture work runs on the capture thread; the codec library keeps no pool of its own.
    cv::setNumThreads(1);
    auto* frame = new MainFrame(this, gameContext());
    m_mainFrame = frame;
    frame->Show();
    SetTopWindow(frame);
    // A signal caught since the program started is waiting in the pipe and ends the game as soon as
    // the main loop runs.
    const int signals = gnulinux::QuitSignals::readFd();
    if (signals >= 0) {
        m_quitSource.reset(wxEventLoopBase::AddSourceForFD(signals, &m_quitHandler, wxEVENT_SOURCE_INPUT));
    }
    return true;
}

int Application::OnExit()
{
    // Released before the engine's exit, so no read event can call the handler while the rest is
    // taken down.
    m_quitSource.reset();
    m_mainFrame = nullptr;
    return zek::platform::wx::Application::OnExit();
}

void Application::QuitSignalHandler::OnReadWaiting()
{
    if (gnulinux::QuitSignals::take() != 0) {
        m_application.quitOnSignal();
    }
}

void Application::quitOnSignal()
{
    if (MainFrame* frame = mainFrame()) {
        // Without force the close can be vetoed, which lets MainFrame::onClose wait for the scene
        // to leave. With no frame there is nothing to wait for, so the loop is stopped directly.
        frame->Close(false);
    } else {
        ExitMainLoop();
    }
}

void Application::OnInitCmdLine(wxCmdLineParser& parser)
{
    zek::platform::wx::Application::OnInitCmdLine(parser);
    parser.AddOption("u", "tov-server", "TOV server name", wxCMD_LINE_VAL_STRING);
    // Taken as a string, so portOption decides what counts as a port and the refusal gets its own
    // message and exit code.
    parser.AddOption("p", "port", "TOV server port", wxCMD_LINE_VAL_STRING);
}

bool Application::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (!zek::platform::wx::Application::OnCmdLineParsed(parser)) {
        return false;
    }
    // Checked before the context exists, so a refused start makes no threads.
    wxString value;
    std::optional<uint16_t> port;
    if (parser.Found("p", &value)) {
        port = portOption(value.utf8_string());
        if (!port) {
            std::fprintf(stderr, "kren: the game-server port must be a number from 1 to 65535, not \"%s\"\n",
                value.utf8_string().c_str());
            s_commandLineExitCode = 1;
            return false;
        }
    }
    const auto context = gameContext();
    const auto& client = context ? context->getClient() : nullptr;
    // Without a client the start still succeeds; the server options then have no effect.
    if (!client) {
        return true;
    }
    // An option that was not given leaves the client's own value standing. Both are written before
    // startBinaryServer is called.
    if (port) {
        client->addresses().gameServerPort = *port;
    }
    if (parser.Found("u", &value)) {
        client->addresses().gameServerHost = value.ToStdString();
    }
    client->startBinaryServer();
    return true;
}

std::shared_ptr<zek::framework::Context> Application::createContext()
{
    auto context = s_contextMaker ? s_contextMaker() : std::make_shared<framework::Context>();
    context->getFileManager().setRootDirectory(dataRootFor(rootDirectory()));
    context->setBrowserOpener([](const std::string& address) {
        wxBusyCursor busy;
        return wxLaunchDefaultBrowser(wxString::FromUTF8(address));
    });
    return context;
}

// For example "C:\game" becomes "C:/game/".
std::string Application::dataRootFor(const wxString& rootDirectory)
{
    std::string root = rootDirectory.utf8_string();
    std::replace(root.begin(), root.end(), '\\', '/');
    return root + "/";
}

std::shared_ptr<framework::Context> Application::gameContext()
{
    // The unchecked cast relies on createContext, which makes a framework::Context on both of its
    // branches.
    return std::static_pointer_cast<framework::Context>(getContext());
}

// Skips leading white space, takes one optional sign and stops at the first character that is not
// a digit: " +80x" gives 80, "-5" gives -5 and "abc" gives 0.
int32_t Application::portFromText(const std::string& text)
{
    size_t at = text.find_first_not_of(" \t\n\r\f\v");
    if (at == std::string::npos) {
        return 0;
    }
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Clamping at each digit keeps the next step at 21474836479 or less, well inside 64 bits,
        // and lets the result be negated and narrowed without overflow.
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

std::optional<uint16_t> Application::portOption(const std::string& text)
{
    const int32_t port = portFromText(text);
    // Text without a number arrives as 0 and is refused here along with negatives; "65536" is
    // refused too instead of wrapping to 0 in the cast below.
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(port);
}

} // namespace kren::platform::wx
