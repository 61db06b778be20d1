#pragma once
// The client's web service over the real web-service client: the session queries, the reset and stop,
// the base address and the job queue go to `RixClient`. The API requests the web-service client does
// not offer yet (user records, follows, icons, markers, achievements, album) are dropped here and
// answered by nothing; they are wired as soon as it offers them.
//
// Threads: as `WebService`; the web-service client guards its own state.

#include "kren/client/WebService.h"

#include <memory>

namespace kren::client {

class RixClient;
class RixOwner;

class RixWebService : public WebService {
public:
    // Starts the web-service client's worker; `owner` outlives this object.
    explicit RixWebService(RixOwner& owner);
    ~RixWebService() override;

    RixClient& rixClient() { return *m_rix; }

    uint32_t playerId() const override;
    std::string gameServerKey() const override;
    bool isBusy() const override;
    bool isAchieved(int32_t achievementId) const override;
    const PlayerLevelMaster* playerLevelMaster() const override;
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

private:
    std::unique_ptr<RixClient> m_rix;
};

} // namespace kren::client
