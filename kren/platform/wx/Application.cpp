#include "kren/platform/wx/Application.h"

#include "engine/file/FileManager.h"
#include "kren/client/GameContext.h"
#include "kren/framework/ApplicationId.h"
#include "kren/framework/Context.h"
#include "kren/framework/ContextClient.h"
#include "kren/platform/AppMutex.h"
#include "kren/platform/wx/MainFrame.h"

#include <algorithm>
#include <csignal>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <opencv2/core/utility.hpp>

namespace kren::platform::wx {

Application::Application()
{
    SetAppName("Quorvane");
    SetVendorName("vosk");
    SetVendorDisplayName("vosk");
    wxStandardPaths::Get().UseAppInfo(wxStandardPaths::AppInfo_AppName | wxStandardPaths::AppInfo_VendorName);
}

Application::~Application()
{
    // The lock goes first; the engine part then lets go of the context.
    m_lock.reset();
}

bool Application::OnInit()
{
    // Writes to a closed peer fail with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    m_lock = platform::makeAppMutex(framework::kApplicationId);
    if (m_lock && m_lock->alreadyExists()) {
        m_anotherInstance = true;
        return false;
    }
    // Defines and parses the command line, which makes the context.
    if (!zek::platform::wx::Application::OnInit()) {
        return false;
    }
    // Picture work runs on the capture thread; the codec library keeps no pool of its own.
    cv::setNumThreads(1);
    m_mainFrame = new MainFrame(this, gameContext());
    m_mainFrame->Show();
    SetTopWindow(m_mainFrame);
    return true;
}

int Application::OnExit()
{
    m_mainFrame = nullptr;
    return zek::platform::wx::Application::OnExit();
}

void Application::OnInitCmdLine(wxCmdLineParser& parser)
{
    zek::platform::wx::Application::OnInitCmdLine(parser);
    parser.AddOption("u", "tov-server", "TOV server name", wxCMD_LINE_VAL_STRING);
    parser.AddOption("p", "port", "TOV server port", wxCMD_LINE_VAL_STRING);
}

bool Application::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (!zek::platform::wx::Application::OnCmdLineParsed(parser)) {
        return false;
    }
    const auto context = gameContext();
    const auto& client = context ? context->getClient() : nullptr;
    if (!client) {
        return true;
    }
    wxString value;
    if (parser.Found("p", &value)) {
        client->addresses().gameServerPort = portFromText(value.ToStdString());
    }
    if (parser.Found("u", &value)) {
        client->addresses().gameServerHost = value.ToStdString();
    }
    client->startBinaryServer();
    return true;
}

std::shared_ptr<zek::framework::Context> Application::createContext()
{
    auto context = std::make_shared<client::GameContext>();
    context->getFileManager().setRootDirectory(dataRootFor(rootDirectory()));
    context->setBrowserOpener([](const std::string& address) {
        wxBusyCursor busy;
        return wxLaunchDefaultBrowser(wxString::FromUTF8(address));
    });
    return context;
}

std::string Application::dataRootFor(const wxString& rootDirectory)
{
    std::string root = rootDirectory.utf8_string();
    std::replace(root.begin(), root.end(), '\\', '/');
    return root + "/";
}

std::shared_ptr<framework::Context> Application::gameContext()
{
    return std::static_pointer_cast<framework::Context>(getContext());
}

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
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace kren::platform::wx
