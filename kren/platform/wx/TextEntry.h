#pragma once
// The toolkit's one-line text prompt. Beyond the toolkit's dialog it limits the display width of the
// text as it is typed or pasted, offers a code-entry mode (digits, hyphen and letters, upper case, at
// most 19 characters unless a maximum length is given), removes emoji and symbol characters from the
// result, and shows the prompt again when the result is empty (unless an empty result is accepted).
//
// Threads: `show` on the frame thread; the dialog, its key recorder and width limiter on the window
// thread; the result on the frame thread. The accepted text becomes `value` on the window thread.

#include "kren/platform/TextEntry.h"

#include <string>
#include <wx/textdlg.h>

class wxTextCtrl;

namespace kren::platform::wx {

class TextEntry : public platform::TextEntry {
public:
    // The characters a code may hold.
    static constexpr const char* codeCharacters
        = "0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static constexpr int codeLength = 19;

    class Dialog : public wxTextEntryDialog {
    public:
        explicit Dialog(const TextEntry& entry);

        // The first text control among the dialog's descendants, depth first; null when there is none.
        wxTextCtrl* textControl() const { return m_text; }
        const std::string& lastAccepted() const { return m_lastAccepted; }

        // The key recorder: remembers the control's selection before the key is handled.
        void onKeyDown(wxKeyEvent& event);
        // The width limiter, on every change of the control's text.
        void onTextChanged(wxCommandEvent& event);

    private:
        int m_maxWidth = 0;
        wxTextCtrl* m_text = nullptr; // owned by the dialog's window tree
        std::string m_lastAccepted;
        long m_selectionStart = 0;
        long m_selectionEnd = 0;
    };

    // Throws the standard bad-weak-pointer exception when no shared pointer owns this entry.
    void show(std::shared_ptr<framework::Context> context) override;

private:
    void runModal(const std::shared_ptr<framework::Context>& context);
};

} // namespace kren::platform::wx
