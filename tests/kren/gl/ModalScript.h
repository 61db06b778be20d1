#pragma once
// Scripted answers for the toolkit dialogs of a test: a timer that, whenever the newest registered
// dialog is in its modal run, runs the next step on it. A step answers whether it is done; one that
// is not is tried again on the next tick (a wait for a condition). A step may open further dialogs
// and run their modal loops; the timer keeps ticking inside them, so the next step runs on the newer
// dialog.
//
// Past the deadline every registered dialog is ended with Cancel, so no test hangs; `timedOut` then
// answers true.

#include "kren/platform/wx/ModalDialogs.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>
#include <wx/timer.h>

namespace krentest {

class ModalScript {
public:
    using Step = std::function<bool(wxDialog& dialog)>;

    explicit ModalScript(
        std::vector<Step> steps, std::chrono::milliseconds deadline = std::chrono::seconds(20))
        : m_steps(std::move(steps))
        , m_until(std::chrono::steady_clock::now() + deadline)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
        m_timer.Start(tickMilliseconds, wxTIMER_ONE_SHOT);
    }
    ~ModalScript() { m_timer.Stop(); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    bool finished() const { return m_next >= m_steps.size(); }
    size_t stepsDone() const { return m_next; }
    bool timedOut() const { return m_timedOut; }

private:
    static constexpr int tickMilliseconds = 5;

    void tick()
    {
        // A fresh timer source each tick: the main loop does not re-enter a source it is running, and a
        // step may run nested modal loops.
        m_timer.Start(tickMilliseconds, wxTIMER_ONE_SHOT);
        auto& registry = kren::platform::wx::modalDialogs();
        if (std::chrono::steady_clock::now() >= m_until) {
            m_timedOut = true;
            if (const auto dialog = registry.newest(); dialog && dialog->IsModal()) {
                dialog->EndModal(wxID_CANCEL);
            }
            return;
        }
        if (finished()) {
            return;
        }
        const auto dialog = registry.newest();
        // A dialog whose step runs a loop of its own (a script in a page) gets no second step meanwhile.
        if (!dialog || !dialog->IsModal()
            || std::find(m_busy.begin(), m_busy.end(), dialog.get()) != m_busy.end()) {
            return;
        }
        // Moved on before the step runs, so a step that runs a nested modal loop lets the next one run
        // inside it.
        const size_t index = m_next++;
        m_busy.push_back(dialog.get());
        const bool done = m_steps[index](*dialog);
        m_busy.pop_back();
        if (!done && m_next == index + 1) {
            m_next = index;
        }
    }

    std::vector<Step> m_steps;
    std::chrono::steady_clock::time_point m_until;
    wxTimer m_timer;
    size_t m_next = 0;
    std::vector<const wxDialog*> m_busy;
    bool m_timedOut = false;
};

} // namespace krentest
