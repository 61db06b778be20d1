/*
 * A thin front over one RixClient, which it creates in its constructor and owns until it is
 * destroyed. The forwarding methods add no state, lock or check of their own, so their threading
 * and failures are those of the client.
 */
#include "kren/client/RixWebService.h"

#include "kren/client/AchievementModel.h"
#include "kren/client/RixClient.h"

namespace kren::client {

RixWebService::RixWebService(RixOwner& owner)
    : m_rix(std::make_unique<RixClient>(owner))
{
}

// Defined where RixClient is a complete type, which unique_ptr needs to delete it.
RixWebService::~RixWebService() = default;

// The game client's tryReconnect makes no connection while this is 0.
uint32_t RixWebService::playerId() const
{
    return m_rix->getPlayerId();
}

// On an empty key the game client logs in without one.
std::string RixWebService::gameServerKey() const
{
    return m_rix->getServerPublicKey();
}

bool RixWebService::isBusy() const
{
    return m_rix->isBusy();
}

bool RixWebService::isAchieved(int32_t achievementId) const
{
    return m_rix->getAchievementStore().isAchieved(achievementId);
}

const PlayerLevelMaster* RixWebService::playerLevelMaster() const
{
    // The address of a referenced object, so never null; it must not be used once the client is
    // gone.
    return &m_rix->getPlayerLevelMaster();
}

std::set<uint32_t> RixWebService::albumUserIds() const
{
    return {};
}

std::shared_ptr<render::Image> RixWebService::profileImage() const
{
    return m_rix->getProfileImage();
}

void RixWebService::setBaseUrl(const std::string& address)
{
    m_rix->setBaseAddress(address);
}

void RixWebService::clearSession()
{
    m_rix->clearSession();
}

void RixWebService::reset(bool keep)
{
    m_rix->reset(keep);
}

void RixWebService::stop()
{
    m_rix->stop();
}

void RixWebService::clearJobs()
{
    m_rix->clearJobs();
}

void RixWebService::login(const LoginParam& param)
{
    // Only queued here, unlike the migration-code calls below, which hand their results straight
    // back to the caller.
    m_rix->queueLoginJob(param);
}

void RixWebService::updatePurchaseUserId(const LoginParam& param)
{
    m_rix->updatePurchaseUserId(param);
}

std::pair<std::string, int64_t> RixWebService::getMigrationCode(
    uint32_t accessId, const std::string& securityCode)
{
    return m_rix->getMigrationCode(accessId, securityCode);
}

bool RixWebService::useMigrationCode(const std::string& code)
{
    return m_rix->useMigrationCode(code);
}

void RixWebService::requestWebImage(const std::string& key, const std::string& address)
{
    m_rix->queueWebImageJob(key, address);
}

void RixWebService::getUserInfo(uint32_t)
{
}

void RixWebService::getProfileImage(uint32_t)
{
}

void RixWebService::appendFollow(uint32_t)
{
}

void RixWebService::removeFollow(uint32_t)
{
}

std::shared_ptr<void> RixWebService::getIcon(const std::vector<std::string>&)
{
    return {};
}

void RixWebService::setMarker(MarkerKind, int64_t)
{
}

} // namespace kren::client
