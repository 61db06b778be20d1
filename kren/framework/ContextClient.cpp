/*
 * Holds posted events until `update` passes them to the context, and answers the account and
 * follow queries with fixed offline values. The context owns this client, so the reference back is
 * weak; a strong one would keep both alive.
 */
#include "kren/framework/ContextClient.h"

#include "engine/event/Event.h"
#include "kren/framework/Context.h"

#include <algorithm>

namespace kren::framework {

ContextClient::ContextClient(std::weak_ptr<Context> context)
    : m_context(std::move(context))
{
}

ContextClient::~ContextClient() = default;

void ContextClient::postEvent(std::shared_ptr<zek::event::Event> event)
{
    // Null events stop here, so `update` never dispatches one.
    if (event) {
        m_events.push(std::move(event));
    }
}

void ContextClient::setWebBaseUrl(const std::string& address)
{
    m_addresses.webBaseUrl = address;
}

void ContextClient::loadAreaSettings()
{
}

void ContextClient::startBinaryServer()
{
    m_binaryServerStarted = true;
}

void ContextClient::logout(bool)
{
}

void ContextClient::shutdown()
{
    // Events still waiting are dropped undispatched; the addresses and the binary server mark
    // stay.
    m_events.clear();
}

void ContextClient::update()
{
    // Locked once for the whole drain; with the context gone, the queue still empties and its
    // events are discarded.
    const auto owner = context();
    m_events.drain([&](const std::shared_ptr<zek::event::Event>& event) {
        if (owner) {
            owner->dispatchEvent(event);
        }
    });
}

void ContextClient::sendAbortRequest()
{
}

uint32_t ContextClient::getOwnPlayerId() const
{
    return 0;
}

std::string ContextClient::getOwnDisplayName() const
{
    return {};
}

int32_t ContextClient::countFollowAndOfferIds() const
{
    return 0;
}

int32_t ContextClient::getFollowMax() const
{
    return 0;
}

int32_t ContextClient::getFollowLimit() const
{
    return 0;
}

int32_t ContextClient::getFollowRemain() const
{
    // Both calls are virtual, so a derived client's numbers count: limit 100 and maximum 120 give
    // 0, not -20.
    return std::max(0, getFollowLimit() - getFollowMax());
}

bool ContextClient::isGuestOrPro() const
{
    return false;
}

std::shared_ptr<render::Image> ContextClient::getProfileImage() const
{
    return nullptr;
}

} // namespace kren::framework
