// The account requests: a new account, the login (with the stored account or
// a token of the account service), the migration code and its use, and the
// purchase identity request. The account requests are signed with the
// application key.

#include "kren/client/web/RixClient.h"

#include "kren/client/web/RixOwner.h"
#include "kren/event/LoginEvent.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/platform/SystemInfo.h"
#include "kren/server/Base64.h"
#include "kren/server/Curl.h"
#include "kren/server/JsonReader.h"

#include <charconv>
#include <stdexcept>

namespace kren::client {

namespace {

constexpr const char* kLoginVersion = "2.05.00.009";

using Json = nlohmann::json;

// Throws when the reply has no "body". The result refers into the request's reply, so the request
// must outlive its use.
const Json& replyBody(const server::Curl& request)
{
    return request.reply().at("body");
}

// Turns a missing value into an exception, which the catch blocks of the callers report through
// postUnreadable.
std::string requireString(const Json& body, const char* key)
{
    std::string value;
    if (!server::readJsonString(body, key, value))
        throw std::invalid_argument(std::string("reply without ") + key);
    return value;
}

// An id sent as text: decimal digits only, at most 32 bits.
uint32_t requireId(const Json& body, const char* key)
{
    const std::string text = requireString(body, key);
    uint32_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so the stop check refuses "12a";
    // "4294967296" fails with a range error, and "-1" because the type is unsigned.
    if (text.empty() || error != std::errc() || stop != end)
        throw std::invalid_argument(std::string("reply with a bad ") + key);
    return value;
}

// A number that decides a flag: absent (or null) gives nothing.
std::optional<bool> readFlag(const Json& body, const char* key)
{
    int32_t value = 0;
    // Nothing, rather than false, lets each caller pick its own fallback for a reply that leaves
    // the flag out.
    if (!server::readJsonInt(body, key, value))
        return std::nullopt;
    return value != 0;
}

} // namespace

bool RixClient::LoginJob::run(RixClient& client)
{
    if (!client.login(param))
        return false;
    // The event's copy is taken after login has written mode and newAccount into the job's param,
    // so listeners see both.
    client.postEvent(std::make_shared<event::LoginEvent>(
        client.getPlayerId(), std::make_shared<const LoginParam>(param), true));
    return true;
}

bool RixClient::login(LoginParam& param)
{
    {
        // Cleared before anything is sent: a login that fails at any later step leaves the player
        // id at 0, not at the previous player.
        std::lock_guard lock(m_sessionMutex);
        m_session.playerId = 0;
    }
    framework::Option& option = m_owner.getRixOption();
    const bool hasToken = !param.token.empty();
    const bool noAccount = option.accessId.load() == 0 || param.fresh;
    // With access id 0, or with fresh set, a token gives 3 and no token gives 1; with a stored
    // account in use they give 4 and 2.
    const int32_t mode = noAccount ? (hasToken ? 3 : 1) : (hasToken ? 4 : 2);
    param.mode = mode;
    const std::string base = getBaseAddress();
    // A reply that lacks what the login needs ends it like a failed request.
    try {
        bool madeAccount = false;
        // Mode 1 takes two requests: the new account is stored first, then the plain login below
        // sends it from the option. If that second request fails, the account stays stored, and a
        // later login without token or fresh runs as mode 2.
        if (mode == 1) {
            const Request request = makeRequest(base + "/main/newgame");
            if (!send(*request, m_settings.applicationKey))
                return false;
            const uint32_t accessId = requireId(replyBody(*request), "aid");
            const std::string securityCode = requireString(replyBody(*request), "scode");
            option.setAccount(accessId, securityCode);
            madeAccount = true;
        }

        const Request request = makeRequest(base + "/main/" + (hasToken ? "loginvosk" : "login"));
        const auto context = getContext();
        // Works without a context too; if no system information can be made, both fields are sent
        // as empty text.
        const auto facts = context ? context->createSystemInfo() : platform::makeSystemInfo();
        Json& body = request->request()["body"];
        body["osfamily"] = facts ? facts->platformName() : std::string();
        body["machineid"] = facts ? facts->machineId() : std::string();
        body["version"] = kLoginVersion;
        if (mode == 3) {
            body["aid"] = "";
            body["scode"] = "";
        } else {
            // In mode 1 these are the values stored a moment ago by the step above.
            body["aid"] = option.accessId.load();
            body["scode"] = option.securityCode.get();
        }
        if (mode == 3 || mode == 4) {
            body["token"] = param.token;
            if (param.force)
                body["force"] = 1;
        }
        if (!send(*request, m_settings.applicationKey))
            return false;

        const Json& reply = replyBody(*request);
        // From here the reply is read into locals only. Any of these reads may throw, and the
        // session and the stored account must not be left half changed.
        const uint32_t playerId = requireId(reply, "pid");
        const std::string token = requireString(reply, "transaction_id");
        std::string publicKey = m_owner.readServerPublicKey();
        // A key the owner already has wins, and the reply's "key" is then not looked at. Without
        // one, a reply lacking "key" fails the login.
        if (publicKey.empty()) {
            const std::vector<uint8_t> bytes = server::base64Decode(requireString(reply, "key"));
            publicKey.assign(bytes.begin(), bytes.end());
        }
        std::optional<std::pair<uint32_t, std::string>> account;
        // Only a token login without an account learns its account from this reply; the other
        // modes already have theirs in the option.
        if (mode == 3)
            account.emplace(requireId(reply, "aid"), requireString(reply, "scode"));
        const std::optional<bool> link = readFlag(reply, "link");
        const std::optional<bool> made = readFlag(reply, "new");

        // Everything read: the session and the account change together.
        {
            std::lock_guard lock(m_sessionMutex);
            m_session.playerId = playerId;
            m_session.token = token;
            m_session.serverPublicKey = std::move(publicKey);
        }
        if (account)
            option.setAccount(account->first, account->second);
        // Not marked changed: the flag reaches the settings file with the next save.
        option.hasVoskId = link.value_or(hasToken);
        // Without "new" in the reply, only mode 1 counts as a new account, since madeAccount is
        // set nowhere else.
        param.newAccount = made.value_or(madeAccount);
        return true;
    } catch (const std::exception&) {
        // Reached for replies that can't be read; a failed send returns earlier without this
        // notice.
        postUnreadable();
        return false;
    }
}

// Returns the code with the reply's "expire" number, or an empty code and 0 when the request fails
// or the reply lacks either value. The account comes from the arguments, not from the option.
std::pair<std::string, int64_t> RixClient::getMigrationCode(
    uint32_t accessId, const std::string& securityCode)
{
    const Request request = makeRequest(getBaseAddress() + "/main/getmcode");
    request->request()["body"] = { { "aid", std::to_string(accessId) }, { "scode", securityCode } };
    if (!send(*request, m_settings.applicationKey))
        return { std::string(), 0 };
    try {
        const Json& reply = replyBody(*request);
        int32_t expire = 0;
        if (!server::readJsonInt(reply, "expire", expire))
            throw std::invalid_argument("reply without expire");
        return { requireString(reply, "mcode"), static_cast<int64_t>(expire) };
    } catch (const std::exception&) {
        postUnreadable();
        return { std::string(), 0 };
    }
}

// Replaces the stored account with the one the code belongs to. The session is not touched, so a
// login has to follow before it matches the new account.
bool RixClient::useMigrationCode(const std::string& code)
{
    const Request request = makeRequest(getBaseAddress() + "/main/usemcode");
    request->request()["body"] = { { "mcode", code } };
    if (!send(*request, m_settings.applicationKey))
        return false;
    try {
        const Json& reply = replyBody(*request);
        const uint32_t accessId = requireId(reply, "aid");
        const std::string securityCode = requireString(reply, "scode");
        const std::optional<bool> link = readFlag(reply, "link");
        framework::Option& option = m_owner.getRixOption();
        // Reached only after all values are read, so an unreadable reply keeps the old account.
        option.setAccount(accessId, securityCode);
        // No token is involved here, so a reply without "link" counts as not linked, where login
        // falls back to whether it had a token.
        option.hasVoskId = link.value_or(false);
        return true;
    } catch (const std::exception&) {
        postUnreadable();
        return false;
    }
}

void RixClient::updatePurchaseUserId(const LoginParam& param)
{
    {
        // Kept before the request is queued, so the pending purchase is in place by the time the
        // job can run.
        std::lock_guard lock(m_sessionMutex);
        m_session.pendingPurchase = param;
    }
    const Request request = buildRequest(getBaseAddress() + "/main/app", "updatePurchaseUserId");
    request->request()["body"]
        = { { "purchase_userid", param.purchaseUserId }, { "purchase_userdata", param.purchaseUserData } };
    // Only queues the request and returns at once; the caller gets no result from here.
    queueCurlJob(request);
}

} // namespace kren::client
