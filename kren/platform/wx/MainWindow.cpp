/*
 * Sends the main window a close request that its close handler may veto, or does nothing without a
 * frame.
 */
#include "kren/platform/MainWindow.h"

#include "kren/platform/wx/Application.h"
#include "kren/platform/wx/MainFrame.h"

#include <wx/app.h>

namespace kren::platform {

void requestMainWindowClose()
{
    auto* application = dynamic_cast<wx::Application*>(wxTheApp);
    if (application && application->mainFrame()) {
        application->mainFrame()->Close(false);
    }
}

} // namespace kren::platform
