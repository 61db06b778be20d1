#pragma once
// The game's toolkit application: its identity, its command line ("D"/"dir" root directory,
// "u"/"tov-server" and "p"/"port" the game server), the single-instance lock, the one game context
// and the main frame.
//
// Start-up takes the lock before anything else, so a second instance ends at once: no context, no
// threads, no sound library, no binary server, and the first instance's settings file is left alone.
//
// Threads: everything here runs on the window thread.

#include "engine/platform/wx/Application.h"

#include <memory>
#include <string>

namespace kren::framework {
class Context;
}
namespace kren::platform {
class AppMutex;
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

    // The game context, made on the first call.
    std::shared_ptr<framework::Context> gameContext();
    MainFrame* mainFrame() const { return m_mainFrame; }
    // Whether start-up found another instance holding the lock.
    bool anotherInstanceRuns() const { return m_anotherInstance; }

    // The file manager's data root for a root directory: UTF-8, "/" for every backslash, and a "/" at
    // the end.
    static std::string dataRootFor(const wxString& rootDirectory);
    // The port text as the command line gives it: its leading decimal number, 0 without one.
    static int32_t portFromText(const std::string& text);

private:
    std::unique_ptr<platform::AppMutex> m_lock;
    MainFrame* m_mainFrame = nullptr; // owned by the toolkit's window tree
    bool m_anotherInstance = false;
};

} // namespace kren::platform::wx
