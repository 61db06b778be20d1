#pragma once
// The toolkit dialogs that are in their modal run, so that all of them can be asked to close at once,
// newest first (an in-game dialog is never left under a toolkit one).
//
// Each dialog is registered for exactly the time of its modal run through a ModalDialogScope. Close-all
// asks the newest listed dialog to close by queueing a close-window event on it; when that dialog's
// run ends, its scope unregisters it and, while the chain runs, asks the next newest. A dialog that
// vetoes or ignores the request holds the chain until it leaves its run by itself.
//
// Threads: every operation takes the registry's lock, so any thread may call it; in the game they run
// on the window thread (UI and render tasks). The close request is only queued, so no dialog code runs
// under the lock.

#include <mutex>
#include <vector>
#include <wx/dialog.h>
#include <wx/sharedptr.h>

namespace kren::platform::wx {

// A dialog shared by its owners; the last one releases it with the toolkit's deferred Destroy, never
// with delete.
using DialogHandle = wxSharedPtr<wxDialog>;
DialogHandle makeDialogHandle(wxDialog* dialog);

// Queues the toolkit's close-window request (vetoable) on `dialog`, for its event loop to handle later.
void requestDialogClose(wxDialog& dialog);

class ModalDialogRegistry {
public:
    // Appends the dialog unless it is listed already.
    void add(const DialogHandle& dialog);
    // Removes the dialog's entry (none when it is not listed); while a chain runs, asks the newest
    // remaining dialog to close, or ends the chain when none is left.
    void remove(const wxDialog* dialog);
    // Starts a chain: true when a dialog was asked to close now; false when none is listed or a chain
    // runs already.
    bool closeAll();

    bool isClosing() const;
    size_t size() const;
    // The newest listed dialog; empty when none is.
    DialogHandle newest() const;

private:
    // With the lock held.
    bool closeNext();

    mutable std::mutex m_mutex;
    std::vector<DialogHandle> m_dialogs; // oldest first
    bool m_closing = false;
};

// The one registry of the process.
ModalDialogRegistry& modalDialogs();
// Close-all on the process's registry.
bool closeAllModalDialogs();

// Registers a dialog for its lifetime; its end unregisters the dialog and then releases the handle.
class ModalDialogScope {
public:
    explicit ModalDialogScope(DialogHandle dialog, ModalDialogRegistry& registry = modalDialogs());
    ~ModalDialogScope();
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;

private:
    DialogHandle m_dialog;
    ModalDialogRegistry& m_registry;
};

} // namespace kren::platform::wx
