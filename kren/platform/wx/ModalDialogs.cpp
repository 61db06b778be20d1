/*
 * Tracks the dialogs in their modal run and closes them newest first, one per finished run. A
 * scope's destructor drives the chain: its removal queues the request for the next dialog, so
 * nothing here waits or loops. The list and the chain flag change together under one mutex.
 */
#include "kren/platform/wx/ModalDialogs.h"

#include "kren/platform/ModalWindows.h"

#include <algorithm>

namespace kren::platform::wx {

namespace {

struct DestroyDialog {
    void operator()(wxDialog* dialog) const
    {
        if (dialog) {
            dialog->Destroy();
        }
    }
};

} // namespace

DialogHandle makeDialogHandle(wxDialog* dialog)
{
    return DialogHandle(dialog, DestroyDialog());
}

void requestDialogClose(wxDialog& dialog)
{
    // The event is on the heap because QueueEvent takes ownership of it; nothing here deletes it.
    auto* event = new wxCloseEvent(wxEVT_CLOSE_WINDOW, dialog.GetId());
    event->SetEventObject(&dialog);
    dialog.GetEventHandler()->QueueEvent(event);
}

void ModalDialogRegistry::add(const DialogHandle& dialog)
{
    if (!dialog) {
        return;
    }
    std::lock_guard lock(m_mutex);
    const auto same = [&](const DialogHandle& entry) { return entry.get() == dialog.get(); };
    // Entries match by pointer. A duplicate would outlive the single erase in remove and be asked
    // to close after its run.
    if (std::none_of(m_dialogs.begin(), m_dialogs.end(), same)) {
        m_dialogs.push_back(dialog);
    }
}

void ModalDialogRegistry::remove(const wxDialog* dialog)
{
    DialogHandle removed; // released after the lock, so a Destroy never runs under it
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(
        m_dialogs.begin(), m_dialogs.end(), [&](const DialogHandle& entry) { return entry.get() == dialog; });
    if (found != m_dialogs.end()) {
        removed = *found;
        m_dialogs.erase(found);
    }
    // With A, B and C listed, closeAll asks C; removing C asks B, removing B asks A, and removing
    // A clears the flag.
    if (m_closing) {
        closeNext();
    }
}

bool ModalDialogRegistry::closeAll()
{
    std::lock_guard lock(m_mutex);
    // A second call during a chain queues nothing, so the newest dialog isn't asked twice.
    return m_closing ? false : closeNext();
}

bool ModalDialogRegistry::closeNext()
{
    if (m_dialogs.empty()) {
        m_closing = false;
        return false;
    }
    m_closing = true;
    requestDialogClose(*m_dialogs.back());
    return true;
}

bool ModalDialogRegistry::isClosing() const
{
    std::lock_guard lock(m_mutex);
    return m_closing;
}

size_t ModalDialogRegistry::size() const
{
    std::lock_guard lock(m_mutex);
    return m_dialogs.size();
}

DialogHandle ModalDialogRegistry::newest() const
{
    std::lock_guard lock(m_mutex);
    return m_dialogs.empty() ? DialogHandle() : m_dialogs.back();
}

ModalDialogRegistry& modalDialogs()
{
    static ModalDialogRegistry registry;
    return registry;
}

bool closeAllModalDialogs()
{
    return modalDialogs().closeAll();
}

ModalDialogScope::ModalDialogScope(DialogHandle dialog, ModalDialogRegistry& registry)
    : m_dialog(std::move(dialog))
    , m_registry(registry)
{
    m_registry.add(m_dialog);
}

ModalDialogScope::~ModalDialogScope()
{
    // The registry drops its copy first, so the reset below can be the last release, outside the
    // lock.
    m_registry.remove(m_dialog.get());
    m_dialog.reset();
}

} // namespace kren::platform::wx

namespace kren::platform {

bool closeTopmostModalWindow()
{
    // The copied handle keeps the dialog alive after the lock is released. No chain starts, so the
    // dialogs beneath stay open.
    const wx::DialogHandle newest = wx::modalDialogs().newest();
    if (!newest)
        return false;
    wx::requestDialogClose(*newest);
    return true;
}

} // namespace kren::platform
