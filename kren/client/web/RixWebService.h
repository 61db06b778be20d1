#pragma once
// The client's web service over the real web-service client: the session queries, the reset and stop,
// the base address, the job queue and every API request go to `RixClient`, whose replies fill the
// client's records and post the events.
//
// Threads: as `WebService`; the web-service client guards its own state.

#include "kren/client/web/WebService.h"

#include <memory>

namespace kren::client {

class RixClient;
class RixOwner;

class RixWebService : public WebService {
public:
    // Starts the web-service client's worker on the settings `owner`'s store holds (and the process
    // environment's authority file); `owner` outlives this object.
    explicit RixWebService(RixOwner& owner);
    ~RixWebService() override;

    RixClient& rixClient() { return *m_rix; }

    uint32_t playerId() const override;
    std::string gameServerKey() const override;
    bool isBusy() const override;
    bool isAchieved(int32_t achievementId) const override;
    const PlayerLevelMaster* playerLevelMaster() const override;
    AchievementStore* achievementStore() const override;
    int64_t secondsSinceReset() const override;
    bool hasReplySinceReset() const override;
    bool isLoadingUserInfo() const override;
    int64_t secondsSinceUserInfo() const override;
    int64_t serverTime() const override;
    EventArea eventArea() const override;
    std::set<uint32_t> albumUserIds() const override;
    std::shared_ptr<render::Image> profileImage() const override;
    void setBaseUrl(const std::string& address) override;
    void clearSession() override;
    void reset(bool keep) override;
    void stop() override;
    void clearJobs() override;
    void login(const LoginParam& param) override;
    void updatePurchaseUserId(const LoginParam& param) override;
    std::pair<std::string, int64_t> getMigrationCode(
        uint32_t accessId, const std::string& securityCode) override;
    bool useMigrationCode(const std::string& code) override;
    void requestWebImage(const std::string& key, const std::string& address) override;
    void getUserInfo(uint32_t userId) override;
    void getProfileImage(uint32_t userId) override;
    void appendFollow(uint32_t userId) override;
    void removeFollow(uint32_t userId) override;
    std::shared_ptr<void> getIcon(const std::vector<std::string>& keys) override;
    void setMarker(MarkerKind kind, int64_t value) override;
    void loadUserInfo(uint8_t caller) override;
    void loadAchievement() override;
    void loadPlayerLevelMasters() override;
    void getAchievement(uint32_t userId) override;
    void getRanking(uint32_t area, uint32_t type) override;
    void getFollow() override;
    void getNote() override;
    void getPriorNote() override;
    void getAlbum() override;
    void requestAlbumImage(uint32_t userId, int32_t rarity, bool thumbnail) override;
    void getShopList() override;
    void editUserInfo(const std::string& name, const std::string& comment) override;
    void setProfileImage(const std::vector<uint8_t>& image) override;
    void clearProfileImage() override;
    void linkVoskId(const LoginParam& param) override;
    std::shared_ptr<void> orderShopItem(int32_t skuId) override;
    std::shared_ptr<void> purchaseShopItem(int32_t skuId, int32_t check) override;
    std::shared_ptr<void> checkShopOrder(const std::string& paymentId) override;

private:
    std::unique_ptr<RixClient> m_rix;
};

} // namespace kren::client
