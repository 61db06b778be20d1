/*
 * Runs the text prompt and posts its outcome back to the context's update tasks. While the dialog
 * is up, the key handler records the selection and the change handler uses it to undo text that is
 * too wide, going back to the last accepted content. After OK the text is stripped of symbols,
 * then stored and posted, or the same dialog is shown again.
 */
#include "kren/platform/wx/TextEntry.h"

#include "kren/platform/wx/DialogTask.h"
#include "kren/platform/wx/ModalDialogs.h"
#include "kren/platform/wx/TextEntryRules.h"

#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace kren::platform::wx {

namespace {

wxTextCtrl* findTextControl(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
            return text;
        }
        if (auto* found = findTextControl(*child)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

TextEntry::Dialog::Dialog(const TextEntry& entry)
    : wxTextEntryDialog(nullptr, wxString::FromUTF8(entry.message), wxString::FromUTF8(entry.caption),
        wxString::FromUTF8(entry.value), wxOK | wxCANCEL | wxCENTRE, wxDefaultPosition)
    , m_text(findTextControl(*this))
    , m_lastAccepted(entry.value)
{
    // Bound after the base constructor has filled in the starting text, which m_lastAccepted
    // already holds as the first fallback.
    if (m_text) {
        m_text->Bind(wxEVT_TEXT, &Dialog::onTextChanged, this);
        m_text->Bind(wxEVT_KEY_DOWN, &Dialog::onKeyDown, this);
    }
    if ((entry.options & kOptionCode) != 0) {
        wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
        validator.SetCharIncludes(codeCharacters);
        SetTextValidator(validator);
        if (m_text) {
            m_text->ForceUpper();
            m_text->SetMaxLength(codeLength);
        }
    }
    // Comes after the code mode so that an explicit length wins: a maxLength of 8 replaces the 19
    // set above.
    if (entry.maxLength > 0 && m_text) {
        m_text->SetMaxLength(static_cast<unsigned long>(entry.maxLength));
    }
    if (entry.maxWidth > 0) {
        m_maxWidth = entry.maxWidth;
    }
}

void TextEntry::Dialog::onKeyDown(wxKeyEvent& event)
{
    if (m_text) {
        m_text->GetSelection(&m_selectionStart, &m_selectionEnd);
    }
    // Without Skip the control would never receive the key and nothing could be typed.
    event.Skip();
}

void TextEntry::Dialog::onTextChanged(wxCommandEvent& event)
{
    event.Skip();
    // With no width limit this returns early, so m_lastAccepted keeps the starting text.
    if (m_maxWidth == 0 || event.GetEventObject() != m_text || !m_text) {
        return;
    }
    const std::string content = m_text->GetValue().utf8_string();
    const auto fix = fitToWidth(content, m_lastAccepted, m_selectionStart, m_selectionEnd, m_maxWidth);
    // No fix means the text fits, and it becomes the fallback for the next change.
    if (!fix) {
        m_lastAccepted = content;
        return;
    }
    // Recorded for a following change that arrives without a key press, such as a paste from the
    // mouse.
    m_selectionStart = fix->selectionStart;
    m_selectionEnd = fix->selectionEnd;
    // Raises no further change: the put-back text fits and is the last accepted one.
    m_lastAccepted = fix->text;
    m_text->ChangeValue(wxString::FromUTF8(fix->text));
    m_text->SetSelection(fix->selectionStart, fix->selectionEnd);
    // The control moves the caret past the inserted text once this change has been handled; put it
    // back after that.
    CallAfter([this, start = fix->selectionStart, end = fix->selectionEnd] {
        if (m_text) {
            m_text->SetSelection(start, end);
        }
    });
}

void TextEntry::show(std::shared_ptr<framework::Context> context)
{
    auto self = std::static_pointer_cast<TextEntry>(shared_from_this());
    postDialogTask(
        context, self, [self](const std::shared_ptr<framework::Context>& live) { self->runModal(live); });
}

void TextEntry::runModal(const std::shared_ptr<framework::Context>& context)
{
    auto* dialog = new Dialog(*this);
    // The scope spans the whole loop, so the dialog stays registered between repeated runs and is
    // released only after the result is posted.
    ModalDialogScope scope(makeDialogHandle(dialog));
    const auto post = [&](bool ok, std::string text) {
        if (onResult) {
            context->postUpdateTask(
                [callback = onResult, ok, text = std::move(text)] { callback(ok, text); });
        }
    };
    for (;;) {
        // Cancelling posts false with an empty text and leaves value as it was.
        if (dialog->ShowModal() != wxID_OK) {
            post(false, {});
            return;
        }
        // Symbols go before the empty test, so an entry of nothing but emoji counts as empty.
        std::string accepted = removeSymbols(dialog->GetValue().utf8_string());
        if (!accepted.empty() || (options & kOptionAllowEmpty) != 0) {
            // Copied before the move below empties it; value is also the starting text of the next
            // show.
            value = accepted;
            post(true, std::move(accepted));
            return;
        }
    }
}

} // namespace kren::platform::wx
