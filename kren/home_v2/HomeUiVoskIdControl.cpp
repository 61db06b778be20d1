// The account-service control of the home screen: while one login and link runs, four error dialogs
// show in their account-service versions; the control starts and ends the link.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

#include "kren/client/session/Client.h"
#include "kren/framework/Context.h"
#include "kren/ui/DialogTable.h"

namespace kren::home_v2 {

namespace {

std::shared_ptr<ui::DialogTable> dialogTableOf(const std::shared_ptr<framework::Context>& context)
{
    return context ? std::static_pointer_cast<ui::DialogTable>(context->dialogTable()) : nullptr;
}

} // namespace

HomeUi::VoskIdControl::VoskIdControl(std::shared_ptr<framework::Context> context)
    : context(std::move(context))
{
    if (const auto table = dialogTableOf(this->context)) {
        for (const auto& [type, replacement] : dialogRemaps) {
            table->setTypeRemap(type, replacement);
        }
    }
}

HomeUi::VoskIdControl::~VoskIdControl()
{
    if (const auto table = dialogTableOf(context)) {
        for (const auto& remap : dialogRemaps) {
            table->clearTypeRemap(remap.first);
        }
    }
}

void HomeUi::startVoskIdControl()
{
    // The old control's remaps go before the new one installs its own.
    m_voskIdControl.reset();
    m_voskIdControl = std::make_shared<VoskIdControl>(getContext());
    m_voskIdControl->mode = 1;
}

void HomeUi::openVoskIdLogin()
{
    startVoskIdControl();
    if (const auto client = getClient()) {
        client->openAccountLoginPage();
    }
}

void HomeUi::endVoskIdControl()
{
    m_openTournament.reset();
    m_voskIdControl.reset();
    if (const auto client = getClient()) {
        client->loadUserInfo();
    }
}

} // namespace kren::home_v2
