#include "kren/platform/wx/MessageDialog.h"

#include "kren/platform/wx/DialogTask.h"
#include "kren/platform/wx/ModalDialogs.h"

#include <wx/clipbrd.h>
#include <wx/msgdlg.h>
// After the toolkit's own message dialog, which declares its base.
#include <wx/generic/msgdlgg.h>

namespace kren::platform::wx {

void MessageDialog::show(std::shared_ptr<framework::Context> context)
{
    auto self = std::static_pointer_cast<MessageDialog>(shared_from_this());
    postDialogTask(
        context, self, [self](const std::shared_ptr<framework::Context>& live) { self->runModal(live); });
}

void MessageDialog::runModal(const std::shared_ptr<framework::Context>& context)
{
    const wxString text = wxString::FromUTF8(message);
    // No parent: the toolkit picks its default parent for modal dialogs.
    auto* box = new wxGenericMessageDialog(nullptr, text, wxString::FromUTF8(caption), wxOK | wxCENTRE);
    if (!extendedMessage.empty()) {
        box->SetExtendedMessage(wxString::FromUTF8(extendedMessage));
    }
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->SetData(new wxTextDataObject(text));
        // Kept after the program ends.
        wxTheClipboard->Flush();
        wxTheClipboard->Close();
    }
    int code = 0;
    {
        ModalDialogScope scope(makeDialogHandle(box));
        code = box->ShowModal();
    }
    if (onResult) {
        context->postUpdateTask([callback = onResult, ok = code == wxID_OK] { callback(ok); });
    }
}

} // namespace kren::platform::wx
