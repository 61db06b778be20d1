/*
 * Runs a file-open dialog as a posted task and sends the outcome to onResult as a second task on
 * the context's update queue, so the callback does not run inside the dialog's own call.
 */
#include "kren/platform/wx/FileDialog.h"

#include "kren/platform/wx/DialogTask.h"
#include "kren/platform/wx/ModalDialogs.h"

#include <wx/filedlg.h>

namespace kren::platform::wx {

void FileDialog::show(std::shared_ptr<framework::Context> context)
{
    auto self = std::static_pointer_cast<FileDialog>(shared_from_this());
    postDialogTask(
        context, self, [self](const std::shared_ptr<framework::Context>& live) { self->runModal(live); });
}

void FileDialog::runModal(const std::shared_ptr<framework::Context>& context)
{
    auto* dialog
        = new wxFileDialog(nullptr, wxString::FromUTF8(message), wxString::FromUTF8(defaultDirectory),
            wxString::FromUTF8(defaultFileName), wxString::FromUTF8(wildcard),
            wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
    ModalDialogScope scope(makeDialogHandle(dialog));
    const int code = dialog->ShowModal();
    if (onResult) {
        // An unconvertible path arrives empty.
        std::string path = dialog->GetPath().utf8_string();
        // The callback is copied and the path moved in, so the task needs neither this object nor
        // the dialog when it runs. Cancelling is reported too, with ok false.
        context->postUpdateTask(
            [callback = onResult, ok = code == wxID_OK, path = std::move(path)] { callback(ok, path); });
    }
}

} // namespace kren::platform::wx
