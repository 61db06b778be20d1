/*
 * Carries one signed JSON document to an https address and sorts the outcome into success, a
 * server error, an unreadable reply or no reply. The signature enters the header first, then the
 * whole document is fixed as text and sent through a private multi handle, while the write
 * callback collects the answer for the parser. Cancelling from another thread works through an
 * atomic flag plus a wake-up of the waiting transfer. The process-wide share handle is picked up
 * only at construction, so it must exist before a request object that is to use it.
 */
#include "kren/server/Curl.h"

#include "engine/crypto/Md5.h"
#include "kren/server/JsonReader.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <thread>
#include <type_traits>

namespace kren::server {

namespace {

// The share handle and one lock per shared kind (libcurl's lock-data kinds
// 1 to 5; slot 0 unused). Guarded by g_shareMutex while made or freed.
std::mutex g_shareMutex;
CURLSH* g_share = nullptr;
std::array<std::mutex, 6> g_locks;

// Shared and exclusive access both take the plain mutex, so readers of one kind also wait for each
// other. The range test must match the one in unlockShared, or a mutex would be released that was
// not taken.
void lockShared(CURL*, curl_lock_data data, curl_lock_access, void*)
{
    if (data >= 1 && data <= 5)
        g_locks[static_cast<std::size_t>(data)].lock();
}

void unlockShared(CURL*, curl_lock_data data, void*)
{
    if (data >= 1 && data <= 5)
        g_locks[static_cast<std::size_t>(data)].unlock();
}

void initGlobal()
{
    // Either the share or a request object may come first, on different threads; call_once lets
    // libcurl's global set-up run a single time and makes the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isRetryable(CURLcode code)
{
    // These failures happen before the request has been sent, so trying again cannot deliver the
    // same post twice.
    return code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST
        || code == CURLE_COULDNT_CONNECT;
}

std::chrono::milliseconds retryDelay(int attempt)
{
    // With failures that take no time and a window of 30 s, attempts start at 0, 0.5, 1.5, 3.5 and
    // 6.5 s, then every 3 s up to 27.5 s; the next pause ends at 30.5 s, outside the window.
    switch (attempt) {
    case 1:
        return std::chrono::milliseconds(500);
    case 2:
        return std::chrono::milliseconds(1000);
    case 3:
        return std::chrono::milliseconds(2000);
    default:
        return std::chrono::milliseconds(3000);
    }
}

bool sleepFor(std::chrono::milliseconds delay)
{
    std::this_thread::sleep_for(delay);
    return true;
}

const char* const kMaintenanceTitle = "メンテナンス中";
const char* const kMaintenanceMessage = "只今メンテナンス中です。";

} // namespace

const CurlSettings& CurlSettings::defaults()
{
    static const CurlSettings settings;
    return settings;
}

void initCurlShare()
{
    initGlobal();
    std::lock_guard<std::mutex> guard(g_shareMutex);
    if (g_share != nullptr)
        return;
    g_share = curl_share_init();
    if (g_share == nullptr)
        return;
    // The lock callbacks are set before g_shareMutex is released, so the constructor of a request,
    // which takes the same mutex, sees either no share or one that is ready.
    curl_share_setopt(g_share, CURLSHOPT_LOCKFUNC, lockShared);
    curl_share_setopt(g_share, CURLSHOPT_UNLOCKFUNC, unlockShared);
    curl_share_setopt(g_share, CURLSHOPT_USERDATA, nullptr);
    curl_share_setopt(g_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(g_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    // TLS sessions stay with each handle: with this libcurl and OpenSSL 3 the
    // shared session cache is read outside its lock when two threads post at
    // once (the update thread's account requests beside the worker's).
}

void freeCurlShare()
{
    std::lock_guard<std::mutex> guard(g_shareMutex);
    if (g_share == nullptr)
        return;
    // A request still alive keeps using the share (libcurl refuses to free
    // it then); it stays for the next client instead of being lost.
    if (curl_share_cleanup(g_share) == CURLSHE_OK)
        g_share = nullptr;
}

Curl::Curl(const std::string& url, const CurlSettings& settings)
    : m_url(url)
    , m_request({ { "body", nlohmann::json::object() }, { "header", nlohmann::json::object() } })
    , m_retryWindow(settings.retryWindow)
    , m_maxReplyBytes(settings.maxReplyBytes)
    , m_clock([] { return std::chrono::steady_clock::now(); })
    , m_pause(sleepFor)
{
    initGlobal();
    CURL* easy = curl_easy_init();
    m_easy = easy;
    if (easy == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(g_shareMutex);
        if (g_share != nullptr)
            curl_easy_setopt(easy, CURLOPT_SHARE, g_share);
    }
    // Without this libcurl may use signals for name lookup time-outs, which does not suit a
    // process with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Curl::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str());
    // The request carries the security code and the session token: https
    // only, and no redirect to anything else.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.transferTimeout.count()));
    // A declared length past the cap ends the transfer before the body; the
    // write callback cuts off a body without one.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxReplyBytes));
    // Progress reporting is off by default, and the abort callback below would then not be called.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Curl::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    m_multi = curl_multi_init();
    m_headers = curl_slist_append(m_headers, "Content-Type: application/json");
    m_headers = curl_slist_append(m_headers, "Accept: application/json");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers);
}

Curl::~Curl()
{
    // transferOnce takes the easy handle out again before it returns, so the multi handle is empty
    // here. The header list goes last because libcurl keeps only a pointer to it.
    if (m_multi != nullptr)
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    if (m_easy != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(m_easy));
    curl_slist_free_all(m_headers);
}

std::size_t Curl::onWrite(char* data, std::size_t size, std::size_t count, void* self)
{
    Curl& curl = *static_cast<Curl*>(self);
    const std::size_t length = size * count;
    // Subtracting from the cap avoids an overflowing sum, and std::min keeps the difference from
    // wrapping below zero. With a cap of 100 and 90 bytes held, 10 more are accepted and 11 are
    // refused.
    if (length > curl.m_maxReplyBytes - std::min(curl.m_maxReplyBytes, curl.m_replyText.size())) {
        curl.m_tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    curl.m_replyText.append(data, length);
    return length;
}

// The header names no libcurl types, and curl_easy_setopt takes the callback as a variadic
// argument, so a differing counter type could go unnoticed.
static_assert(std::is_same_v<curl_off_t, std::int64_t>, "the progress callback's counters are curl_off_t");

int Curl::onProgress(void* self, std::int64_t, std::int64_t, std::int64_t, std::int64_t)
{
    // Non-zero ends the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<Curl*>(self)->abortRequested() ? 1 : 0;
}

bool Curl::abortRequested() const
{
    return m_interrupted.load() || (m_abort && m_abort());
}

void Curl::interrupt()
{
    // The flag is stored before the wake-up so that the woken loop finds it set. Nothing here
    // clears it again, so an interrupted object does not carry later requests either.
    m_interrupted.store(true);
    if (m_multi != nullptr)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

int Curl::transferOnce()
{
    CURL* easy = static_cast<CURL*>(m_easy);
    CURLM* multi = static_cast<CURLM*>(m_multi);
    // Without a multi handle there is no wait to wake, and a cancel is noticed only through the
    // progress callback.
    if (multi == nullptr)
        return curl_easy_perform(easy);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    // Leaving the loop on a cancel gives the same code as the progress callback, so perform
    // handles both in one place.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        if (abortRequested())
            break;
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                // The result is copied out now because the message does not outlive the removal of
                // the handle.
                result = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        // The wait ends early for socket activity, libcurl's own timers (the
        // transfer time-out among them) and interrupt().
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    // Removing a handle mid-transfer ends it and closes its connection.
    curl_multi_remove_handle(multi, easy);
    return result;
}

std::string Curl::compact(const nlohmann::json& document)
{
    // The default error handler would throw on bytes that are not UTF-8, and neither signing nor
    // sending catches that.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Curl::signature(const nlohmann::json& body, const std::string& key)
{
    const std::string text = compact(body) + key;
    zek::crypto::Md5 md5;
    md5.update(text.data(), text.size());
    const auto digest = md5.finish();
    if (!digest)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (const std::uint8_t byte : *digest) {
        // The high half of the byte comes first: 0x3a gives "3" and then "a".
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 0x0F]);
    }
    return hex;
}

ErrorInfo Curl::post(const std::string& key)
{
    const auto body = m_request.find("body");
    // Only the body is signed, so adding "req" to the header does not change what was signed. A
    // request without a body is signed as the text null followed by the key.
    m_request["header"]["req"] = signature(body == m_request.end() ? nlohmann::json() : *body, key);
    return perform();
}

ErrorInfo Curl::perform()
{
    m_no = 0;
    m_time = 0;
    m_replyText.clear();
    m_reply = nullptr;
    m_tooLarge = false;
    m_aborted = false;
    try {
        const auto header = m_request.find("header");
        // Taken from the request up front, so no() still names the request when no reply arrives.
        if (header != m_request.end() && header->is_object())
            readJsonInt(*header, "no", m_no);
    } catch (const nlohmann::json::exception&) {
        m_no = 0; // a "no" that is not a number counts as none
    }
    if (m_easy == nullptr)
        return ErrorInfo(ErrorInfo::kKindNoReply, 0, 0);

    CURL* easy = static_cast<CURL*>(m_easy);
    m_postText = compact(m_request);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postText.size()));
    // libcurl does not copy this text, which is why it lives in a member that stays unchanged
    // through all attempts.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_postText.c_str());

    const auto start = m_clock();
    CURLcode result = CURLE_OK;
    int attempt = 0;
    // The first attempt goes out whatever the window: a window too short for
    // any attempt would fail every request unsent.
    bool first = true;
    // The window limits when an attempt may start, not when it ends; one begun just inside it can
    // still run for the whole transfer time-out.
    while (first || m_clock() - start < m_retryWindow) {
        first = false;
        m_replyText.clear();
        result = static_cast<CURLcode>(transferOnce());
        if (result == CURLE_ABORTED_BY_CALLBACK) {
            m_aborted = true;
            break;
        }
        if (!isRetryable(result))
            break;
        ++attempt;
        // The default pause answers true even after a cancel, so the abort check is asked again
        // before another attempt.
        if (!m_pause(retryDelay(attempt)) || abortRequested()) {
            m_aborted = true;
            break;
        }
    }
    if (m_aborted) {
        m_replyText.clear();
        return ErrorInfo(ErrorInfo::kKindNoReply, 0, 0);
    }
    // Tested before the general failure below, because a body cut off by onWrite ends in a write
    // error and would otherwise count as no reply.
    if (m_tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        m_replyText.clear();
        return ErrorInfo(ErrorInfo::kKindTransport, 9, 0);
    }
    if (result != CURLE_OK || m_replyText.empty())
        return ErrorInfo(ErrorInfo::kKindNoReply, 0, 0);
    // The HTTP status is not consulted: an error page that is not JSON ends as unreadable, while a
    // JSON body is judged by its own status and code.
    return readReply();
}

ErrorInfo Curl::readReply()
{
    m_reply = nlohmann::json::parse(m_replyText, nullptr, false);
    if (m_reply.is_discarded()) {
        m_reply = nullptr;
        return ErrorInfo(ErrorInfo::kKindTransport, 9, 0);
    }
    std::int32_t status = 0;
    std::int32_t code = 0;
    std::string message;
    std::string title;
    // A member of the wrong type makes the reply unreadable, like text that
    // is not JSON.
    try {
        const auto header = m_reply.find("header");
        if (header != m_reply.end()) {
            // Both the call's result and the value are tested because status starts at 0, so an
            // unread status would look like a success.
            if (readJsonInt(*header, "status", status) && status == 0) {
                std::int32_t no = 0;
                readJsonInt(*header, "no", no);
                readJsonInt64(*header, "time", m_time);
                m_no = no;
            }
        }
        const auto body = m_reply.find("body");
        if (body != m_reply.end()) {
            readJsonInt(*body, "code", code);
            readJsonString(*body, "message", message);
        }
    } catch (const nlohmann::json::exception&) {
        m_time = 0;
        return ErrorInfo(ErrorInfo::kKindTransport, 9, 0);
    }

    if (status == 2) {
        // For status 2 the message may itself be JSON text holding a title and a body. Other text,
        // such as "Back soon", is kept as the message and only the title takes the default.
        const nlohmann::json notice = nlohmann::json::parse(message, nullptr, false);
        if (!notice.is_discarded() && notice.is_object()) {
            const JsonReader reader(notice);
            title = reader.getString("message_title");
            message = reader.getString("message_body");
        }
        if (title.empty())
            title = kMaintenanceTitle;
        if (message.empty())
            message = kMaintenanceMessage;
        return ErrorInfo(ErrorInfo::kKindTransport, 2, code, message, title);
    }
    // Either number alone makes an error: status 0 with code 7 is reported as transport kind with
    // 0 and 7.
    if (status != 0 || code != 0)
        return ErrorInfo(ErrorInfo::kKindTransport, status, code, message, std::string());
    return ErrorInfo();
}

} // namespace kren::server
