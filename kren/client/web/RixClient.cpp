/*
 * Carries queued jobs through signed web requests to events for the owner. The loop in run pops a
 * job, whose request passes through sendSigned: it takes number and key from the session, posts,
 * and writes the next number back before sendAndDispatch calls the reply handler. Session fields
 * sit behind a mutex that is not recursive, so the locking getters must not be called while it is
 * held. Stopping needs two signals raised ahead of Thread::stop: the closing flag, which cuts
 * retry pauses, and the transfer generation, which ends requests made under an older value.
 */
#include "kren/client/web/RixClient.h"

#include "kren/client/records/AchievementModel.h"
#include "kren/client/records/AlbumCache.h"
#include "kren/client/records/AlbumImage.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/web/RixOwner.h"
#include "kren/client/web/WebImage.h"
#include "kren/event/EndRixJobEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/Event.h"
#include "kren/event/WebImageEvent.h"
#include "kren/framework/Context.h"
#include "kren/platform/linux/store/UserDirs.h"
#include "kren/server/Curl.h"
#include "kren/server/ErrorInfo.h"
#include "tov/FormatTime.h"
#include "tov/thread/ThreadName.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace kren::client {

namespace {

// An idle worker looks at the queue again after this pause, so a new job may wait about that long
// before it starts.
constexpr int kIdlePollMilliseconds = 100;
// Twice the idle poll, which gives an idle worker time to pick up the logout before it is told to
// stop.
constexpr auto kStopGrace = std::chrono::milliseconds(200);
// The logout that stopping sends may not hold the end of the program for long.
constexpr auto kClosingTransferTimeout = std::chrono::milliseconds(2000);

// Counts a request or job in progress for isBusy, also when it throws.
class BusyScope {
public:
    explicit BusyScope(std::atomic<int32_t>& counter)
        : m_counter(counter)
    {
        // A count and not a flag, because scopes nest: CurlJob::run, sendAndDispatch and
        // sendSigned each add one, so it stands at 3 during a post and a flag would be cleared by
        // the innermost.
        ++m_counter;
    }
    ~BusyScope() { --m_counter; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<int32_t>& m_counter;
};

void logJobFailure(const char* what)
{
    std::fprintf(stderr, "%s WARN | web job ended by an error: %s\n", tov::formatTime("%F %T").c_str(), what);
}

} // namespace

// The initialisers read m_settings because `settings` has been moved from by then; this relies on
// m_settings being declared ahead of the members that use it.
RixClient::RixClient(RixOwner& owner, RixSettings settings)
    : m_owner(owner)
    , m_settings(std::move(settings))
    , m_baseAddress(m_settings.baseAddress)
    , m_albumCache(std::make_unique<AlbumCache>(
          m_settings.albumFolder.empty() ? platform::gnulinux::appDataDir() : m_settings.albumFolder,
          m_settings.albumKeySeed, m_settings.albumKeyLength))
    , m_achievementStore(std::make_unique<AchievementStore>())
    , m_playerLevelMaster(std::make_unique<PlayerLevelMaster>())
{
    server::initCurlShare();
    // Last, since the worker may run at once and uses the members and the curl share set up before
    // it.
    start();
}

// Unlike stop, this empties the queue, so the worker's final drain finds no waiting jobs to send.
// The share is freed after the worker has been stopped, as its transfers use it.
RixClient::~RixClient()
{
    beginClosing();
    abortTransfers();
    m_jobs.clear();
    Thread::stop();
    server::freeCurlShare();
}

// The order matters. Closing comes first so that the logout gets the short time-out, and the abort
// comes before reset so that the logout is made in the new generation: if the count goes from 0 to
// 1, requests made at 0 end while the logout, made at 1, goes through.
void RixClient::stop()
{
    beginClosing();
    abortTransfers();
    reset(false);
    std::this_thread::sleep_for(kStopGrace);
    Thread::stop();
}

void RixClient::beginClosing()
{
    {
        // The flag changes under the mutex that retryPause waits with, so a thread about to wait
        // cannot miss the notification.
        std::lock_guard lock(m_closingMutex);
        m_closing = true;
    }
    m_closingChanged.notify_all();
}

bool RixClient::isClosing()
{
    std::lock_guard lock(m_closingMutex);
    return m_closing;
}

void RixClient::abortTransfers()
{
    // Raised before the list is walked, so a request not yet listed finds itself outdated through
    // its abort check. The lock keeps the listed pointers valid, since sendSigned takes its own
    // out under the same mutex before it returns.
    m_transferGeneration.fetch_add(1);
    std::lock_guard lock(m_inFlightMutex);
    for (server::Curl* request : m_inFlight)
        request->interrupt();
}

bool RixClient::retryPause(std::chrono::milliseconds delay)
{
    std::unique_lock lock(m_closingMutex);
    // wait_for answers whether the client is closing, so the result is turned round: true after a
    // full pause, false at once when closing has begun.
    return !m_closingChanged.wait_for(lock, delay, [this] { return m_closing; });
}

void RixClient::run()
{
    tov::thread::nameCurrentThread("kren_web");
    const auto drain = [this] {
        std::shared_ptr<RixJob> job;
        while (m_jobs.pop(job)) {
            // No job ends the worker: whatever escapes one is reported the way
            // an unreadable reply is.
            try {
                // The job's own result is not used here; failures are reported by events.
                job->run(*this);
            } catch (const std::exception& error) {
                logJobFailure(error.what());
                postUnreadable();
            } catch (...) {
                logJobFailure("unknown");
                postUnreadable();
            }
            // Posted after success, failure and exception alike, so a caller waiting for this job
            // is not left waiting.
            postEvent(std::make_shared<event::EndRixJobEvent>(job));
            job.reset();
        }
    };
    for (;;) {
        drain();
        if (!sleep(kIdlePollMilliseconds)) {
            // What stop queued (the logout) still goes out, with the pauses
            // between retries cut short.
            drain();
            break;
        }
    }
}

// --- queueing

void RixClient::pushJob(std::shared_ptr<RixJob> job)
{
    // The worker calls run on what it pops without a test, so a null job must not get into the
    // queue.
    if (job)
        m_jobs.push(std::move(job));
}

std::shared_ptr<RixJob> RixClient::queueCurlJob(Request request)
{
    auto job = std::make_shared<CurlJob>(std::move(request));
    pushJob(job);
    return job;
}

void RixClient::queueLoginJob(const LoginParam& param)
{
    pushJob(std::make_shared<LoginJob>(param));
}

void RixClient::queueWebImageJob(const std::string& key, const std::string& address)
{
    pushJob(std::make_shared<WebImageJob>(key, address));
}

void RixClient::queueAlbumImageJob(std::shared_ptr<AlbumImage> image)
{
    // Tested here because the job dereferences its image, and pushJob would see only a job that is
    // not null.
    if (image)
        pushJob(std::make_shared<AlbumImageJob>(std::move(image)));
}

void RixClient::clearJobs()
{
    m_jobs.clear();
}

// --- session

void RixClient::clearSessionLocked(Session& session)
{
    // The caller holds m_sessionMutex. This drops waiting jobs only; one that is already running
    // goes on and can still write to the session after the clearing.
    m_jobs.clear();
    session.profileImage.reset();
    m_albumCache->clearAlbumUsers();
    m_achievementStore->clear();
    session.serverPublicKey.clear();
    // Clears bit 0 and keeps the others, so flags of 3 become 2; the next load of the user
    // information then counts as a first one.
    session.flags &= ~1u;
    // One instant for both times makes them equal, which isLoadingUserInfo reads as nothing
    // outstanding.
    const TimePoint now = std::chrono::steady_clock::now();
    session.userInfoRequested = now;
    session.userInfoAnswered = now;
    session.resetAt = now;
    session.lastReplyAt.reset();
    // The jobs that would have answered these ids may just have been dropped, and an id left here
    // would block later requests for that player.
    session.pendingUserIds.clear();
}

void RixClient::reset(bool forget)
{
    bool logOut = false;
    {
        std::lock_guard lock(m_sessionMutex);
        clearSessionLocked(m_session);
        // When a logout is to be sent the id stays, because CurlJob::run drops its request once
        // the id is 0.
        if (m_session.playerId != 0) {
            if (forget)
                m_session.playerId = 0;
            else
                logOut = true;
        }
    }
    // Done outside the lock, as getBaseAddress and buildRequest take the same mutex, and after the
    // clearing, which would have emptied the logout out of the queue.
    if (logOut)
        queueCurlJob(buildRequest(getBaseAddress() + "/main/app", "logout"));
}

void RixClient::clearSession()
{
    std::lock_guard lock(m_sessionMutex);
    clearSessionLocked(m_session);
}

// --- queries

int64_t RixClient::secondsSinceReset() const
{
    std::lock_guard lock(m_sessionMutex);
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - m_session.resetAt)
        .count();
}

bool RixClient::hasReplySinceReset() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.lastReplyAt.has_value();
}

int64_t RixClient::getServerTime() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.serverTime;
}

bool RixClient::isLoggedIn() const
{
    return getPlayerId() != 0;
}

bool RixClient::isBusy() const
{
    // A web image download counts only while it waits in the queue, as its run holds no BusyScope.
    return m_jobs.size() != 0 || m_busy.load() != 0;
}

bool RixClient::isLoadingUserInfo() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.userInfoRequested > m_session.userInfoAnswered;
}

int64_t RixClient::secondsSinceUserInfo() const
{
    TimePoint answered;
    {
        std::lock_guard lock(m_sessionMutex);
        answered = m_session.userInfoAnswered;
    }
    const auto elapsed = std::chrono::steady_clock::now() - answered;
    // Integer division drops the fraction: 1999999999 nanoseconds give 1.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1'000'000'000;
}

uint32_t RixClient::getPlayerId() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.playerId;
}

std::string RixClient::getToken() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.token;
}

int32_t RixClient::getSequenceNumber() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.sequence;
}

std::string RixClient::getServerPublicKey() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.serverPublicKey;
}

RixClient::AreaNotice RixClient::getAreaNotice() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session.areaNotice;
}

void RixClient::setAreaNotice(AreaNotice notice)
{
    std::lock_guard lock(m_sessionMutex);
    m_session.areaNotice = std::move(notice);
}

std::shared_ptr<render::Image> RixClient::getProfileImage() const
{
    std::lock_guard lock(m_sessionMutex);
    // The caller gets a share of its own, so the picture stays usable after a reset drops the
    // session's.
    return m_session.profileImage;
}

std::string RixClient::getBaseAddress() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_baseAddress;
}

void RixClient::setBaseAddress(const std::string& address)
{
    std::lock_guard lock(m_sessionMutex);
    m_baseAddress = address;
}

std::shared_ptr<framework::Context> RixClient::getContext() const
{
    return m_owner.getRixContext();
}

std::shared_ptr<UserInfo> RixClient::findOrMakeUserInfo(uint32_t playerId) const
{
    if (auto found = m_owner.findUserInfo(playerId))
        return found;
    return std::make_shared<UserInfo>(playerId);
}

std::set<uint32_t> RixClient::getAlbumUsers() const
{
    return m_albumCache->getAlbumUsers();
}

void RixClient::postEvent(std::shared_ptr<zek::event::Event> event)
{
    m_owner.postEvent(std::move(event));
}

// --- requests

RixClient::Request RixClient::makeRequest(const std::string& address)
{
    // A copy, so the closing time-out applies to this request alone. The smaller value wins: 5000
    // ms becomes 2000, while 1000 stays 1000.
    server::CurlSettings carriage = m_settings.curl;
    if (isClosing())
        carriage.transferTimeout = std::min(carriage.transferTimeout,
            std::chrono::duration_cast<std::chrono::milliseconds>(kClosingTransferTimeout));
    auto request = std::make_shared<server::Curl>(address, carriage);
    request->setPause([this](std::chrono::milliseconds delay) { return retryPause(delay); });
    // Taken when the request is made, not when it is sent, so one still waiting in the queue is
    // outdated by an abort too. Both callbacks hold `this`, so the request must not be posted
    // after the client is gone.
    const uint64_t generation = m_transferGeneration.load();
    request->setAbort([this, generation] { return m_transferGeneration.load() != generation; });
    request->request()["header"] = { { "no", 0 }, { "platform", m_settings.platform } };
    return request;
}

RixClient::Request RixClient::buildRequest(const std::string& address, std::string_view method)
{
    auto request = makeRequest(address);
    uint32_t playerId = 0;
    std::string token;
    {
        // Id and token are copied under one lock so that they belong to the same session state.
        std::lock_guard lock(m_sessionMutex);
        playerId = m_session.playerId;
        token = m_session.token;
    }
    // Replaces the whole header that makeRequest wrote, so "platform" is not sent here; sendSigned
    // puts "no" back in.
    request->request()["header"] = {
        { "method", std::string(method) },
        { "token", token },
        { "playerid", std::to_string(playerId) },
    };
    return request;
}

// With a divisor of 1000 and a mask of 5, player 1234567 splits into 1234 and 567, which become
// 1239 and 562; token "ab" and sequence 7 then give "1239562ab7". The parts are joined without
// padding or separators.
std::string RixClient::sessionKey(uint32_t playerId, const std::string& token, int32_t sequence) const
{
    // A divisor of 0 would be a division by zero; with 1 the quotient is the whole id and the
    // remainder 0.
    const uint32_t divisor = m_settings.sessionDivisor == 0 ? 1 : m_settings.sessionDivisor;
    const uint32_t high = (playerId / divisor) ^ m_settings.sessionMask;
    const uint32_t low = (playerId % divisor) ^ m_settings.sessionMask;
    return std::to_string(high) + std::to_string(low) + token + std::to_string(sequence);
}

// The send mutex is held for the whole transfer, the session mutex only briefly before and after
// it, so queries do not wait for the network. `makeKey` runs under the session mutex and must read
// the session it is given, not the locking getters.
template<typename MakeKey> bool RixClient::sendSigned(server::Curl& request, MakeKey&& makeKey)
{
    const BusyScope busy(m_busy);
    // One request at a time: the number a request goes out with (and signs
    // its session key with) is the one the previous reply gave.
    std::lock_guard sending(m_sendMutex);
    std::string key;
    {
        std::lock_guard lock(m_sessionMutex);
        request.request()["header"]["no"] = m_session.sequence;
        key = makeKey(m_session);
    }
    {
        std::lock_guard lock(m_inFlightMutex);
        m_inFlight.push_back(&request);
    }
    const server::ErrorInfo result = request.post(key);
    {
        std::lock_guard lock(m_inFlightMutex);
        std::erase(m_inFlight, &request);
    }
    key.clear();
    {
        std::lock_guard lock(m_sessionMutex);
        // Taken over after a failure as well, and before the send mutex lets the next request read
        // it.
        m_session.sequence = request.no();
        // Anything but a failed transfer is an answer of the web service.
        if (!(result.isValid() && result.kind == server::ErrorInfo::kKindNoReply))
            m_session.lastReplyAt = std::chrono::steady_clock::now();
        // A reply without a time keeps the last known server time.
        if (request.time() > 0)
            m_session.serverTime = request.time();
    }
    if (const auto context = getContext())
        context->setServerTime(request.time());
    // A valid ErrorInfo describes an error; one that is not valid means the request succeeded.
    if (!result.isValid())
        return true;
    // Only a plain missing reply closes the game-server connection. A no-reply error with another
    // code or detail, or an aborted request, just posts its error.
    if (result.kind == server::ErrorInfo::kKindNoReply && result.code == 0 && result.detail == 0
        && !request.wasAborted())
        m_owner.closeConnection();
    postError(result);
    return false;
}

bool RixClient::send(server::Curl& request, const std::string& key)
{
    return sendSigned(request, [&key](const Session&) { return key; });
}

bool RixClient::sendWithSessionKey(server::Curl& request)
{
    // The key is made inside sendSigned and not before the call, because another request may move
    // the sequence number on while this one waits for its turn.
    return sendSigned(request, [this](const Session& session) {
        return sessionKey(session.playerId, session.token, session.sequence);
    });
}

bool RixClient::sendAndDispatch(server::Curl& request)
{
    const BusyScope busy(m_busy);
    if (!sendWithSessionKey(request))
        return false;
    std::string method;
    const auto header = request.request().find("header");
    if (header != request.request().end() && header->is_object()) {
        const auto found = header->find("method");
        if (found != header->end() && found->is_string())
            method = found->get<std::string>();
    }
    const ReplyHandler handler = findReplyHandler(method);
    // A method without a handler, or a header that names none, still counts as a success once the
    // request was accepted.
    if (handler == nullptr)
        return true;
    try {
        // The session already holds the next number by now, so a reply that cannot be read does
        // not disturb the numbering of later requests.
        handler(*this, request);
    } catch (const std::exception&) {
        postUnreadable();
        return false;
    }
    return true;
}

void RixClient::postError(const server::ErrorInfo& error)
{
    postEvent(std::make_shared<event::ErrorEvent>(
        error.kind, error.code, error.detail, error.message, error.title));
}

void RixClient::postUnreadable()
{
    // This posts the event and nothing more; the game-server connection is left alone.
    postError(server::ErrorInfo(server::ErrorInfo::kKindTransport, 9, 0));
}

// --- jobs

bool RixClient::CurlJob::run(RixClient& client)
{
    const BusyScope busy(client.m_busy);
    // Tested when the job runs, so a request queued during a session is dropped if the player id
    // has become 0 since.
    if (!client.isLoggedIn())
        return false;
    return client.sendAndDispatch(*request);
}

bool RixClient::LoadUserInfoJob::run(RixClient& client)
{
    const BusyScope busy(client.m_busy);
    // A load that fails ends as a reply would: otherwise it stays outstanding for good, and whatever
    // waits for the next reply (the home screen's refresh and tournament opening) waits with it.
    const auto ended = [&client] {
        // Takes the session mutex, so it must be called without it. It returns false to let each
        // failing branch end in one statement.
        std::lock_guard lock(client.m_sessionMutex);
        client.m_session.userInfoAnswered = std::chrono::steady_clock::now();
        return false;
    };
    if (!client.isLoggedIn())
        return ended();
    // Not sent through the dispatch, because onLoadUserInfo also needs `firstLoad` and `caller`,
    // which a table handler does not receive.
    if (!client.sendWithSessionKey(*request))
        return ended();
    // The picture is fetched before the user information is read, so it can be in the session when
    // onLoadUserInfo runs. If this second request fails the load ends there, with the first reply
    // unread.
    if (firstLoad && client.getProfileImage() == nullptr) {
        const Request picture = client.getProfileImageRequest(client.getPlayerId());
        if (!client.sendAndDispatch(*picture))
            return ended();
    }
    client.onLoadUserInfo(*request, firstLoad, caller);
    return true;
}

bool RixClient::AlbumImageJob::run(RixClient& client)
{
    const BusyScope busy(client.m_busy);
    AlbumCache& cache = client.getAlbumCache();
    bool stored = true;
    // A picture found in the cache needs no request and goes straight to the event.
    if (!cache.loadImage(*image)) {
        const std::vector<uint8_t> bytes = client.getAlbumImage(*image);
        // Covers a failed request and a reply without a picture: no picture event follows, just
        // the worker's end-of-job event.
        if (bytes.empty())
            return false;
        // A picture the cache could not keep is still shown; it is fetched
        // again next time.
        stored = cache.storeImage(*image, bytes);
    }
    auto loaded = std::make_shared<event::Event>(
        image->wantsThumbnail() ? event::Event::albumThumbnailLoaded : event::Event::albumImageLoaded);
    loaded->albumImage = image;
    client.postEvent(std::move(loaded));
    return stored;
}

bool RixClient::WebImageJob::run(RixClient& client)
{
    auto image = std::make_shared<WebImage>(address);
    // A download is not made by makeRequest and is not listed in m_inFlight, so it takes the
    // generation itself and ends through this check instead of an interrupt.
    const uint64_t generation = client.m_transferGeneration.load();
    image->setAbort([&client, generation] { return client.m_transferGeneration.load() != generation; });
    // A failed download posts no error from here; the caller sees only that the job ended.
    if (!image->downloadImage())
        return false;
    client.postEvent(std::make_shared<event::WebImageEvent>(key, std::move(image)));
    return true;
}

} // namespace kren::client
