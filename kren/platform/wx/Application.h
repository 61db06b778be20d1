#pragma once
// The game's toolkit application: its identity, its command line ("D"/"dir" root directory,
// "u"/"tov-server" and "p"/"port" the game server), the single-instance lock, the one game context
// (made by the maker the program's entry hands over, so the toolkit layer does not reach up to the
// game's scenes) and the main frame.
//
// The program's entry takes the single-instance lock before the toolkit starts (kren/main.cpp), so a
// second instance never gets here: no context, no threads, no sound library, no binary server, and
// the first instance's settings file is left alone.
//
// A quit signal (SIGTERM, SIGINT, SIGHUP) reaches the main loop through the quit signals' pipe and
// closes the main frame as the menu's quit does.
//
// Threads: everything here runs on the window thread.

#include "engine/platform/wx/Application.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <wx/evtloopsrc.h>
#include <wx/weakref.h>

namespace kren::framework {
class Context;
}
namespace kren::platform::wx {

class MainFrame;

class Application : public zek::platform::wx::Application {
public:
    Application();
    ~Application() override;

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    std::shared_ptr<zek::framework::Context> createContext() override;

    // What makes the game context; set by the program's entry before the toolkit starts. Without
    // one the context is the framework's own, with no game scenes.
    using ContextMaker = std::function<std::shared_ptr<framework::Context>()>;
    static void setContextMaker(ContextMaker maker) { s_contextMaker = std::move(maker); }

    // The game context, made on the first call.
    std::shared_ptr<framework::Context> gameContext();
    // Empty once the frame is gone.
    MainFrame* mainFrame() const { return m_mainFrame.get(); }
    // The exit code of a start that the command line refused, 0 otherwise.
    static int commandLineExitCode() { return s_commandLineExitCode; }

    // The file manager's data root for a root directory: UTF-8, "/" for every backslash, and a "/" at
    // the end.
    static std::string dataRootFor(const wxString& rootDirectory);
    // The port text as the command line gives it: its leading decimal number, 0 without one.
    static int32_t portFromText(const std::string& text);
    // The game-server port of the option text; nothing when it is outside 1-65535, which a
    // connection would otherwise wrap to 16 bits.
    static std::optional<uint16_t> portOption(const std::string& text);

    // A quit signal: the main frame closes as the menu's quit closes it.
    void quitOnSignal();

private:
    class QuitSignalHandler : public wxEventLoopSourceHandler {
    public:
        explicit QuitSignalHandler(Application& application)
            : m_application(application)
        {
        }
        void OnReadWaiting() override;
        void OnWriteWaiting() override { }
        void OnExceptionWaiting() override { }

    private:
        Application& m_application;
    };

    wxWeakRef<MainFrame> m_mainFrame; // owned by the toolkit's window tree
    QuitSignalHandler m_quitHandler { *this };
    std::unique_ptr<wxEventLoopSource> m_quitSource;
    static int s_commandLineExitCode;
    static ContextMaker s_contextMaker;
};

} // namespace kren::platform::wx
