// The user object and note readers of the web-service client over any JSON document: a document may
// only be refused with std::invalid_argument (the reply dispatch reports that as an unreadable reply),
// never crash, hang or write outside a record.

#include "kren/client/records/IconStore.h"
#include "kren/client/records/Note.h"
#include "kren/client/records/RankingStore.h"
#include "kren/client/records/Tournament.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/framework/MemoryOption.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>

namespace {

// An owner that keeps nothing: every record the readers make stays theirs.
class QuietOwner : public kren::client::RixOwner, public kren::client::RankingStore::Owner {
public:
    void postEvent(std::shared_ptr<zek::event::Event>) override { }
    std::shared_ptr<kren::framework::Context> getRixContext() override { return {}; }
    // The getters that return references have to name real objects, so they hand out members that
    // live as long as the owner; the pointer getters can simply return empty.
    kren::framework::Option& getRixOption() override { return m_option; }
    std::shared_ptr<kren::client::UserInfo> findUserInfo(uint32_t) override { return {}; }
    std::string readServerPublicKey() override { return {}; }
    void closeConnection() override { }
    int64_t getMarkerValue(int) const override { return 0; }
    bool storeUserInfoEntry(std::shared_ptr<kren::client::UserInfo>, kren::client::UserInfoAttr) override
    {
        return false;
    }
    std::shared_ptr<kren::client::UserInfo> getOwnUser() const override { return {}; }
    void setFollowList(const std::vector<uint32_t>&) override { }
    std::shared_ptr<void> requestIcons() override { return {}; }
    kren::client::IconStore& getIconStore() override { return m_icons; }
    kren::client::RankingStore& getRankingStore() override { return m_rankings; }
    void setMarkerRecord(int, int64_t, int64_t) override { }
    std::pair<int64_t, int64_t> getMarkerRecord(int) const override { return { 0, 0 }; }
    std::shared_ptr<kren::client::Tournament> getTournament() const override { return {}; }
    void setTournament(std::shared_ptr<kren::client::Tournament>) override { }
    void requestRanking(int32_t, int32_t) override { }

private:
    kren::framework::MemoryOption m_option;
    kren::client::IconStore m_icons { {}, {} };
    // Receives this object while it is still being constructed. The RankingStore::Owner base is
    // complete by then, so the reference converts properly.
    kren::client::RankingStore m_rankings { *this };
};

// Builds the client on the first call and reuses it for every later input, so state it gathers
// carries over between inputs. The owner is declared first because the client is constructed from
// it; statics are destroyed in reverse order, so the owner also outlasts the client.
kren::client::RixClient& client()
{
    static QuietOwner owner;
    static kren::client::RixClient made(owner);
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The last argument turns parse exceptions off, so malformed text yields a discarded value and
    // ends the run early. A parse_error thrown here would escape, since it lies outside both try
    // blocks.
    const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded())
        return 0;
    // Reads the same document under two attribute sets that differ only in their last field. The
    // try sits inside the loop, so a refusal under the first set does not skip the second.
    for (const kren::client::UserInfoAttr attributes :
        { kren::client::UserInfoAttr { 1, 0, 1 }, kren::client::UserInfoAttr { 1, 0, 0 } }) {
        try {
            // The result is dereferenced unchecked: the reader must return a record or throw,
            // never hand back null.
            const auto user = client().readUserInfo(document, attributes);
            (void)user->getAssetValue().toString();
            (void)user->getAreaValue(0, 5).toString();
        } catch (const std::invalid_argument&) {
        }
    }
    // Has its own try so that the note reader runs even when both user reads were refused. Any
    // other exception type passes through and ends the run as a failure.
    try {
        const auto note = kren::client::RixClient::makeNote(document, 0);
        (void)note->hasAction();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
