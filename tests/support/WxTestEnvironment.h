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

// Ends `loop` from a timer of its own. Modal dialogs run loops nested inside it: while one of them is
// the active loop, `loop.Exit()` cannot end `loop` (the toolkit asserts and does nothing), so every
// loop above it is asked to end too, newest first, one per tick, until `loop` is the active one.
inline bool unwindTo(wxEventLoopBase& loop)
{
    wxEventLoopBase* const active = wxEventLoopBase::GetActive();
    if (active != nullptr && active != &loop) {
        active->ScheduleExit();
        return false;
    }
    loop.ScheduleExit();
    return true;
}

// Runs the toolkit's own event loop until `deadline` passes; loops that dialogs left running inside it
// are ended then too.
inline void runEventLoop(std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    wxGUIEventLoop loop;
    wxTimer timer;
    bool ending = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!ending && std::chrono::steady_clock::now() >= until) {
            ending = unwindTo(loop);
        }
    });
    timer.Start(5);
    loop.Run();
    timer.Stop();
}

// Runs the toolkit's event loop until `done` answers true (checked every few milliseconds) or
// `deadline` passes. Past the deadline the loop ends even when a dialog's loop still runs inside it (it
// is ended as well), so a test that waits for something that never happens fails instead of hanging.
// Answers whether `done` answered true before the deadline.
inline bool runEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    wxGUIEventLoop loop;
    wxTimer timer;
    bool timedOut = false;
    bool ending = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (ending) {
            return;
        }
        if (!timedOut && done()) {
            ending = unwindTo(loop);
        } else if (timedOut || std::chrono::steady_clock::now() >= until) {
            timedOut = true;
            ending = unwindTo(loop);
        }
    });
    timer.Start(5);
    loop.Run();
    timer.Stop();
    return !timedOut && done();
}

} // namespace qvtest
