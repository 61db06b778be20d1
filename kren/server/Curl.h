#pragma once

// One signed JSON request of the web-service client, posted over HTTPS.
//
// The caller makes a Curl for a URL, fills request()["header"] and
// request()["body"], calls post() with the signing key, reads reply(), no()
// and time(), and drops the object. post() appends the key to the compact
// text of the body and sends its MD5 as header "req"; perform() sends the
// whole document and turns the answer into an ErrorInfo (kind 5 is success).
//
// Only https addresses are fetched: the security code and the session token
// never travel in clear. Only connection-level failures (proxy or host not
// resolved, no connection) are tried again, within the retry window (at least
// one attempt is always made); nothing is retried once a reply has arrived.
// TLS peer and host verification stay on, against the authority file the
// settings name (else libcurl's default store). A reply body past the cap is
// cut off and the request fails as an unreadable reply.
//
// A transfer can be ended from outside: interrupt() (any thread) wakes the
// transfer's wait at once, and the abort check set with setAbort is asked by
// libcurl's progress callback and between waits. An ended transfer gives the
// no-reply record and wasAborted() tells it apart.
//
// Threads: a Curl is used by one thread (the web-service worker), except
// interrupt(). Every Curl of the process shares one libcurl share handle
// (cookies and name lookups), made by initCurlShare and freed by
// freeCurlShare; a Curl made while there is none does not share.

#include "kren/server/ErrorInfo.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct curl_slist;

namespace kren::server {

// How a request is carried. defaults() are the values of a release build;
// tests shorten the retry window and name their own authority file.
struct CurlSettings {
    std::chrono::milliseconds transferTimeout { 30000 }; // one transfer, start to end
    std::chrono::milliseconds retryWindow { 30000 }; // connection-level retries stop after this
    std::string caFile; // trusted authorities (PEM); empty: libcurl's default store
    std::size_t maxReplyBytes = 8 * 1024 * 1024; // a longer reply body is unreadable

    static const CurlSettings& defaults();
};

class Curl {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Waits between retries; answers false when the wait was cut short
    // because the request is no longer wanted.
    using Pause = std::function<bool(std::chrono::milliseconds)>;
    // Answers true once the request is no longer wanted; asked on the
    // transfer's thread, so it reads only what is safe from there.
    using Abort = std::function<bool()>;

    explicit Curl(const std::string& url, const CurlSettings& settings = CurlSettings::defaults());
    ~Curl();
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;

    // Starts as {"header": {}, "body": {}}.
    nlohmann::json& request() { return m_request; }

    // Signs the body with `key` (header "req"), then performs.
    ErrorInfo post(const std::string& key);
    // Sends the request with retries and reads the reply.
    ErrorInfo perform();

    const nlohmann::json& reply() const { return m_reply; }
    const std::string& replyText() const { return m_replyText; }
    // The request's header "no"; replaced by the reply's when its status is 0.
    std::int32_t no() const { return m_no; }
    // The reply header's "time" when its status is 0, else 0.
    std::int64_t time() const { return m_time; }

    // Seams: the clock of the retry window and the wait between attempts.
    // The default wait sleeps; a worker that stops passes one it can cut short.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setPause(Pause pause) { m_pause = std::move(pause); }
    void setAbort(Abort abort) { m_abort = std::move(abort); }

    // Any thread: ends the transfer in progress (or the next one) soon,
    // without waiting for the server.
    void interrupt();
    // The last perform ended because the request was no longer wanted.
    bool wasAborted() const { return m_aborted; }

    // The compact text a document is sent and signed as: no white space, keys
    // in ascending byte order, UTF-8 without \u escapes; bytes that are not
    // UTF-8 become U+FFFD, the same way for signing and for sending.
    static std::string compact(const nlohmann::json& document);
    // 32 lower-case hex digits of MD5(compact(body) + key); empty when the
    // digest could not be taken.
    static std::string signature(const nlohmann::json& body, const std::string& key);

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
    bool abortRequested() const;
    // One transfer through the request's own multi handle, so that interrupt() can wake its wait.
    int transferOnce();
    ErrorInfo readReply();

    void* m_easy = nullptr; // CURL*, owned
    void* m_multi = nullptr; // CURLM*, owned; drives m_easy
    curl_slist* m_headers = nullptr;
    std::string m_url;
    std::string m_postText; // kept alive for the transfer
    nlohmann::json m_request;
    std::string m_replyText;
    nlohmann::json m_reply;
    std::int32_t m_no = 0;
    std::int64_t m_time = 0;
    std::chrono::milliseconds m_retryWindow;
    std::size_t m_maxReplyBytes;
    bool m_tooLarge = false;
    bool m_aborted = false;
    std::atomic<bool> m_interrupted { false };
    Clock m_clock;
    Pause m_pause;
    Abort m_abort;
};

// The process-wide share handle of cookies and name lookups.
// Both are called by the web-service client's constructor and destructor.
void initCurlShare();
void freeCurlShare();

} // namespace kren::server
