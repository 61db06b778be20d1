// The context's text helpers: a text of the text table by id, and the dialogs' text variables with
// their values from the client.
//
// Threads: the frame thread, and the window thread while `initialize` reads the addresses.

#include "kren/framework/Context.h"

#include "engine/text/TextManager.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/TextVariables.h"

namespace kren::framework {

std::string Context::getText(uint32_t textId)
{
    return getTextManager().getText(textId);
}

std::string Context::expandText(std::string_view text) const
{
    return expandTextVariables(text, [this](std::string_view name) { return lookupTextVariable(name); });
}

std::string Context::lookupTextVariable(std::string_view name) const
{
    if (!m_client) {
        return {};
    }
    if (name == "follow_num") {
        return std::to_string(m_client->countFollowAndOfferIds());
    }
    if (name == "follow_max") {
        return std::to_string(m_client->getFollowMax());
    }
    if (name == "follow_limit") {
        return std::to_string(m_client->getFollowLimit());
    }
    if (name == "follow_max_remain") {
        return std::to_string(m_client->getFollowRemain());
    }
    return {};
}

} // namespace kren::framework
