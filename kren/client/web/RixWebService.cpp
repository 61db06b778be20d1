/*
 * Carries the web-service interface over to one owned `RixClient`: a call is handed on with its
 * arguments, and what comes back is returned as it is or reshaped to the interface's types.
 * Session state, job queue and locking sit behind that client, and nothing is cached here. Queries
 * answer at once from what the client holds, while requests give back nothing or a job handle and
 * leave their result to later events. The two migration-code calls differ: they return their
 * result directly.
 */
#include "kren/client/web/RixWebService.h"

#include "kren/client/records/AchievementModel.h"
#include "kren/client/records/AlbumImage.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/client/web/RixSettings.h"

namespace kren::client {

// The settings are read from the owner's option first, being a constructor argument of the client;
// a later change of the option does not reach the client through this class.
RixWebService::RixWebService(RixOwner& owner)
    : m_rix(std::make_unique<RixClient>(owner, readRixSettings(owner.getRixOption())))
{
}

// Defined here because the header only forward-declares `RixClient`, and destroying the
// `unique_ptr` needs the complete type.
RixWebService::~RixWebService() = default;

uint32_t RixWebService::playerId() const
{
    return m_rix->getPlayerId();
}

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

// Takes the address of a reference, so the result is not null here, unlike the interface's
// default. The caller does not own it and must not delete it.
const PlayerLevelMaster* RixWebService::playerLevelMaster() const
{
    return &m_rix->getPlayerLevelMaster();
}

AchievementStore* RixWebService::achievementStore() const
{
    return &m_rix->getAchievementStore();
}

int64_t RixWebService::secondsSinceReset() const
{
    return m_rix->secondsSinceReset();
}

bool RixWebService::isLoadingUserInfo() const
{
    return m_rix->isLoadingUserInfo();
}

WebService::EventArea RixWebService::eventArea() const
{
    const RixClient::AreaNotice notice = m_rix->getAreaNotice();
    // The braces fill `EventArea` by position, so the order must stay area, open, comment, as the
    // interface declares them.
    return { notice.area, notice.open, notice.comment };
}

int64_t RixWebService::secondsSinceUserInfo() const
{
    return m_rix->secondsSinceUserInfo();
}

bool RixWebService::hasReplySinceReset() const
{
    return m_rix->hasReplySinceReset();
}

int64_t RixWebService::serverTime() const
{
    return m_rix->getServerTime();
}

std::set<uint32_t> RixWebService::albumUserIds() const
{
    return m_rix->getAlbumUsers();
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

// May also run on the web worker. This class takes no lock for it and relies on the client's own
// guarding.
void RixWebService::clearJobs()
{
    m_rix->clearJobs();
}

void RixWebService::login(const LoginParam& param)
{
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

void RixWebService::getUserInfo(uint32_t userId)
{
    m_rix->getUserInfo(userId);
}

// Asks for the picture of the given user and returns nothing; `profileImage()` is the one that
// reads the picture the session already holds.
void RixWebService::getProfileImage(uint32_t userId)
{
    m_rix->requestProfileImage(userId);
}

void RixWebService::appendFollow(uint32_t userId)
{
    m_rix->appendFollow(userId);
}

void RixWebService::removeFollow(uint32_t userId)
{
    m_rix->removeFollow(userId);
}

std::shared_ptr<void> RixWebService::getIcon(const std::vector<std::string>& keys)
{
    return m_rix->getIcon(keys);
}

// Each kind has its own setter in the client, so a new enumerator needs a case here. There is no
// `default`, which lets a compiler warn about a forgotten kind; a value outside the enumeration
// falls through the switch and sends nothing.
void RixWebService::setMarker(MarkerKind kind, int64_t value)
{
    switch (kind) {
    case note:
        m_rix->setNoteMarker(value);
        break;
    case priorNote:
        m_rix->setPriorNoteMarker(value);
        break;
    case info:
        m_rix->setInfoMarker(value);
        break;
    case album:
        m_rix->setAlbumMarker(value);
        break;
    case shop:
        m_rix->setShopMarker(value);
        break;
    case achievement:
        m_rix->setAchievementMarker(value);
        break;
    case option:
        // The web API keeps no option marker.
        break;
    }
}

void RixWebService::loadUserInfo(uint8_t caller)
{
    m_rix->loadUserInfo(caller);
}

void RixWebService::loadAchievement()
{
    m_rix->loadAchievement();
}

void RixWebService::loadPlayerLevelMasters()
{
    m_rix->loadPlayerLevelMasters();
}

void RixWebService::getAchievement(uint32_t userId)
{
    m_rix->getAchievement(userId);
}

void RixWebService::getRanking(uint32_t area, uint32_t type)
{
    m_rix->getRanking(area, type);
}

void RixWebService::getFollow()
{
    m_rix->getFollow();
}

void RixWebService::getNote()
{
    m_rix->getNote();
}

void RixWebService::getPriorNote()
{
    m_rix->getPriorNote();
}

void RixWebService::getAlbum()
{
    m_rix->getAlbum();
}

void RixWebService::requestAlbumImage(uint32_t userId, int32_t rarity, bool thumbnail)
{
    // The job gets a shared `AlbumImage`, so the request data can live on after this call returns.
    // The flag becomes a number on the way: true gives 1, false gives 0.
    m_rix->queueAlbumImageJob(std::make_shared<AlbumImage>(userId, rarity, thumbnail ? 1 : 0));
}

void RixWebService::getShopList()
{
    m_rix->getShopList();
}

void RixWebService::editUserInfo(const std::string& name, const std::string& comment)
{
    m_rix->editUserInfo(name, comment);
}

void RixWebService::setProfileImage(const std::vector<uint8_t>& image)
{
    m_rix->setProfileImage(image);
}

void RixWebService::clearProfileImage()
{
    m_rix->clearProfileImage();
}

void RixWebService::linkVoskId(const LoginParam& param)
{
    m_rix->linkVoskid(param);
}

// The client's job handle is returned as `shared_ptr<void>`, so callers can hold it without
// knowing the job's type. An empty handle means that nothing was queued.
std::shared_ptr<void> RixWebService::orderShopItem(int32_t skuId)
{
    return m_rix->orderShopItem(skuId);
}

std::shared_ptr<void> RixWebService::purchaseShopItem(int32_t skuId, int32_t check)
{
    return m_rix->purchaseHCShop(skuId, check);
}

std::shared_ptr<void> RixWebService::checkShopOrder(const std::string& paymentId)
{
    return m_rix->checkShopOrder(paymentId);
}

} // namespace kren::client
