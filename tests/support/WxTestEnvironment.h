#pragma once
// One toolkit application per test process, made by the test program's own application class, and the
// toolkit's event loop run to a condition or a deadline. Runs under Xvfb.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

namespace qvtest {

template<class Application> class WxTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (wxTheApp) {
            return;
        }
        // A toolkit assertion fails the test instead of waiting on a dialog nobody answers.
        wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& condition,
                               const wxString& message) {
            ADD_FAILURE_AT(file.utf8_string().c_str(), line)
                << "toolkit assertion " << condition.utf8_string() << ": " << message.utf8_string();
        });
        wxApp::SetInstance(new Application);
        static int argc = 1;
        static char name[] = "gl_tests";
        static char* argv[] = { name, nullptr };
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display: run under xvfb-run";
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    void TearDown() override
    {
        if (wxTheApp) {
            wxEntryCleanup();
        }
    }
};

// Runs the toolkit's own event loop until `deadline` passes.
inline void runEventLoop(std::chrono::milliseconds deadline)
{
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(static_cast<int>(deadline.count()));
    loop.Run();
}

// Runs the toolkit's event loop until `done` answers true (checked every few milliseconds) or `deadline`
// passes; answers `done`'s last value.
inline bool runEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || std::chrono::steady_clock::now() >= until) {
            loop.Exit();
        }
    });
    timer.Start(5);
    loop.Run();
    timer.Stop();
    return done();
}

} // namespace qvtest
