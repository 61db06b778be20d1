// The client object itself: construction, the queues and the per-frame update, the current scene, the
// table players and the session reset. The topics live beside it: ClientMessages.cpp (game-server
// messages), ClientConnection.cpp, ClientRequests.cpp (requests, invitations, offers), ClientBattle.cpp
// and ClientUsers.cpp (users, follows, online state and the web-service facade).

#include "kren/client/session/Client.h"

#include "kren/battle/BattleSight.h"
#include "kren/battle/Player.h"
#include "kren/client/records/BattleRecord.h"
#include "kren/client/records/GuideManager.h"
#include "kren/client/session/TablePlayer.h"
#include "kren/client/web/RixWebService.h"
#include "kren/framework/Context.h"
#include "kren/framework/MemoryOption.h"
#include "kren/framework/Option.h"
#include "kren/server/BinaryServer.h"
#include "kren/server/Config.h"
#include "kren/sight/Sight.h"
#include "kren/sound/SoundPlayer.h"
#include "tov/mj/SeatCode.h"

#include <chrono>
#include <limits>

namespace kren::client {

namespace {

// Wires the session object together, runs its frame and takes it down again. Commands from the
// socket thread wait in a locked queue; the per-frame update hands them to the current scene one
// by one, then lets the context client dispatch the queued events. With no scene, both queues
// wait. The scene is held weakly, so a frame takes a strong reference first. Reset and destruction
// depend on order: what calls back into the client is stopped before the state it touches is
// emptied or destroyed.
constexpr const char* kTableName = "プレイヤー";

// The default clock. Being monotonic, the difference of two readings is elapsed time even when the
// wall clock is set.
int64_t systemSteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

sound::SoundPlayer* soundPlayerOf(const std::shared_ptr<framework::Context>& context)
{
    return context ? context->getSoundManager() : nullptr;
}

} // namespace

// Text after the digits is ignored, so "12abc" gives 12.
std::optional<uint32_t> parseId(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()
        && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\f'
            || text[i] == '\v')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t first = i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // Checked after every digit, so the next multiplication cannot overflow 64 bits:
        // 4294967295 passes, 4294967296 yields none.
        if (value > std::numeric_limits<uint32_t>::max()) {
            return std::nullopt;
        }
    }
    // Tells "no digits" apart from the number zero: "", "-" and "abc" end here, "0" does not.
    if (i == first) {
        return std::nullopt;
    }
    const auto id = static_cast<uint32_t>(value);
    // Unsigned wrap-around: "-1" gives 4294967295 and "-0" gives 0.
    return negative ? static_cast<uint32_t>(0u - id) : id;
}

// --- the incoming queue

bool Client::MessageQueue::push(const tov::Command& command, uint64_t connection)
{
    std::lock_guard lock(m_mutex);
    if (m_commands.size() >= kMaxIncomingCommands) {
        return false;
    }
    m_commands.push_back({ command, connection });
    // Updated under the lock together with the deque, so that empty() and size() can read the
    // atomic without taking it.
    m_count.store(m_commands.size());
    return true;
}

tov::Command Client::MessageQueue::popMessage()
{
    uint64_t connection = 0;
    return popMessage(connection);
}

tov::Command Client::MessageQueue::popMessage(uint64_t& connection)
{
    // Set before the queue is looked at, so the caller's variable holds 0 rather than an old
    // number when nothing is queued.
    connection = 0;
    std::lock_guard lock(m_mutex);
    if (m_commands.empty()) {
        return tov::Command(tov::kCmdNull, 0);
    }
    Entry front = std::move(m_commands.front());
    m_commands.pop_front();
    m_count.store(m_commands.size());
    connection = front.connection;
    return std::move(front.command);
}

void Client::MessageQueue::clear()
{
    // Declared before the lock and therefore destroyed after it: the dropped commands are freed
    // once the mutex is released, and the socket thread does not wait for that.
    std::deque<Entry> dropped;
    std::lock_guard lock(m_mutex);
    dropped.swap(m_commands);
    m_count.store(0);
}

// --- construction

Client::Client(std::weak_ptr<framework::Context> context, std::shared_ptr<tov::socket::TcpSocket> socket,
    const WebServiceFactory& webService, const server::ServerSettings& settings)
    : server::Client(socket, settings)
    , framework::ContextClient(std::move(context))
    , m_connector(makeConnector())
    , m_steadyClock(systemSteadyNow)
    , m_fallbackOption(std::make_unique<framework::MemoryOption>())
{
    setName(kTableName);
    setOption(kOptionHeartbeat, true);
    // A null socket is accepted; there is then no timeout to set.
    if (socket) {
        socket->setConnectTimeout(kConnectTimeoutMs);
    }
    addresses().gameServerPort = kDefaultPort;
    m_iconStore = std::make_unique<IconStore>([this](uint32_t userId) { return findUserInfo(userId); },
        [this](uint32_t userId) {
            refreshUserById(userId, { 1, 0, 0 });
        });
    m_rankingStore = std::make_unique<RankingStore>(m_rankingOwner);
    // The factory receives a client still under construction: the icon and ranking stores exist,
    // but the guide manager and the voice functions are not set yet.
    if (webService) {
        m_web = webService(*this);
    }
    // Also covers a factory that returns null. From here on m_web is never null, and the rest of
    // the class calls it unchecked.
    if (!m_web) {
        m_web = std::make_unique<RixWebService>(*this);
    }
    m_guideManager = std::make_unique<GuideManager>(*this);
    // Voices play through the context's sound player (none in a context without sound).
    m_voiceTable = [this](int32_t dirno, int32_t kind) -> std::optional<VoiceClip> {
        const auto* sound = soundPlayerOf(this->context());
        // No sound player and no such clip both end as an empty span, so the caller sees a single
        // "none" case.
        const auto clip = sound ? sound->voiceTable(dirno, kind) : std::span<const std::uint8_t>();
        if (clip.empty()) {
            return std::nullopt;
        }
        // Carries a pointer and a size, not a copy; the bytes stay with the source of the span.
        return VoiceClip { clip.data(), clip.size() };
    };
    m_voiceData = [this](const uint8_t* data, size_t size) {
        if (auto* sound = soundPlayerOf(this->context())) {
            sound->playVoiceData(data, size);
        }
    };
    m_voiceFile = [this](const std::string& path) {
        if (auto* sound = soundPlayerOf(this->context())) {
            sound->playVoiceFile(path);
        }
    };
}

Client::~Client()
{
    // The connector and the socket thread call back into this object; end them before any member goes.
    setFlags(kClosedByClient);
    stopConnector();
    tov::thread::SocketThread::close();
    std::shared_ptr<server::BinaryServer> store;
    {
        // The lock covers taking the pointer, not the stop below, so nobody waits on the mutex
        // while the store shuts down.
        std::lock_guard lock(m_binaryServerMutex);
        store = std::move(m_binaryServer);
    }
    if (store && hasFlag(kBinaryServerRunning)) {
        clearFlags(kBinaryServerRunning);
        store->stop();
    }
    store.reset();
    clearFlags(kBinaryServerMade);
    // Members die in reverse order of declaration, which would take the users, the state mutex and
    // the flags before m_web. Letting it go here keeps everything its worker writes to alive until
    // it is gone.
    m_web.reset();
}

void Client::setSteadyClock(SteadyClock clock)
{
    // An empty function brings back the system clock, so steadyNow can call m_steadyClock without
    // a check.
    m_steadyClock = clock ? std::move(clock) : SteadyClock(systemSteadyNow);
}

int64_t Client::steadyNow() const
{
    return m_steadyClock();
}

framework::Option* Client::option() const
{
    const auto owner = context();
    // Null without a context. The pointer does not keep the context alive.
    return owner ? &owner->getOption() : nullptr;
}

framework::Option& Client::getRixOption()
{
    if (auto* settings = option()) {
        return *settings;
    }
    // Without a context, settings go to this in-memory option; markOptionDirty does not reach it.
    return *m_fallbackOption;
}

void Client::login(const LoginParam& param)
{
    {
        // The lock ends with this block, so it is not held during the call into the web service.
        std::lock_guard lock(m_stateMutex);
        m_ownUser.reset();
    }
    m_web->login(param);
}

void Client::markOptionDirty()
{
    if (auto* settings = option()) {
        settings->markDirty();
    }
}

void Client::postToContext(std::shared_ptr<zek::event::Event> event)
{
    // Goes straight to the context instead of through the event queue; without a context the event
    // is dropped.
    if (const auto owner = context()) {
        owner->dispatchEvent(std::move(event));
    }
}

// --- the per-frame update

void Client::update()
{
    // This step and the next two run even when there is no scene, so reconnection goes on between
    // scenes.
    applyPendingName();
    m_iconStore->pruneListeners();
    updateReconnect();
    // The strong reference keeps the scene alive for the whole frame, even if one of its commands
    // replaces it.
    const std::shared_ptr<sight::Sight> sight = getCurrentSight();
    if (!sight) {
        return;
    }
    // The pause holds back commands alone; events are still dispatched below.
    if (!hasFlag(kCommandDrainPaused)) {
        drainCommands(sight);
    }
    // The context client's queue is the event queue: it dispatches each event through the context.
    framework::ContextClient::update();
}

void Client::drainCommands(const std::shared_ptr<sight::Sight>& sight)
{
    // No lock is held while the scene handles a command, so the socket thread can keep pushing;
    // what it adds meanwhile is handled in this same loop.
    while (!m_incoming.empty()) {
        uint64_t connection = 0;
        tov::Command command = m_incoming.popMessage(connection);
        // A prompt handled now belongs to the connection that sent it, which may have ended meanwhile.
        m_handledConnection = connection;
        const bool goOn = sight->onServerMessage(command);
        // Back to 0 so that handledCommandConnection falls back to the current connection outside
        // of command handling.
        m_handledConnection = 0;
        if (!goOn) {
            // The command replaced the scene; the rest waits for the next one.
            return;
        }
    }
}

std::uint64_t Client::handledCommandConnection() const
{
    // If a command from connection 3 is handled when 4 is already current, this gives 3, so the
    // handler can tell that its sender is gone.
    return m_handledConnection != 0 ? m_handledConnection : connectionNumber();
}

// --- scenes

void Client::setCurrentSight(const std::shared_ptr<sight::Sight>& sight)
{
    {
        std::lock_guard lock(m_sightMutex);
        // If the previous scene is already destroyed, the lock fails and the previous kind keeps
        // its older value.
        if (const auto previous = m_currentSight.lock()) {
            m_previousSightKind.store(previous->getKind());
        }
        m_currentSight = sight;
        // The kinds are atomics beside the pointer, so the kind getters need no lock; 0 stands for
        // no scene.
        m_currentSightKind.store(sight ? sight->getKind() : 0);
    }
    // The guide counts stay: a guide shown once is not shown again after a scene change either.
}

std::shared_ptr<sight::Sight> Client::getCurrentSight() const
{
    std::lock_guard lock(m_sightMutex);
    return m_currentSight.lock();
}

std::shared_ptr<sight::BattleHooks> Client::getBattleSight() const
{
    const auto sight = getCurrentSight();
    auto* hooks = dynamic_cast<sight::BattleHooks*>(sight.get());
    // Shares ownership with the scene while pointing at its hooks part, so the scene lives as long
    // as the returned pointer.
    return hooks ? std::shared_ptr<sight::BattleHooks>(sight, hooks) : nullptr;
}

bool Client::isBusy() const
{
    // Commands still waiting in m_incoming do not count as busy.
    return queuedEventCount() != 0 || m_web->isBusy() || hasFlag(kReconnecting);
}

// --- table players

std::shared_ptr<tov::mj::Player> Client::createPlayer()
{
    // The kind of player is fixed by the scene current at creation; a later scene change does not
    // convert it.
    if (auto battle = std::dynamic_pointer_cast<battle::BattleSight>(getCurrentSight())) {
        return std::make_shared<battle::Player>(battle);
    }
    return std::make_shared<TablePlayer>();
}

void Client::onPlayerAdded(const std::shared_ptr<tov::mj::Player>& player)
{
    if (const auto battle = getBattleSight()) {
        battle->addPlayer(player);
    }
}

void Client::onTurnChanged(int newSeat, int)
{
    // Takes the mark from the other seats but sets none on the new one; markTurnPlayerActive and
    // markLocalPlayerActive do that.
    clearTurnMarksExcept(newSeat);
}

std::shared_ptr<TablePlayer> Client::getPlayerBySeat(int seat) const
{
    return std::dynamic_pointer_cast<TablePlayer>(player(seat));
}

std::shared_ptr<TablePlayer> Client::findPlayer(const std::string& seatCode) const
{
    return std::dynamic_pointer_cast<TablePlayer>(playerByCode(seatCode));
}

std::shared_ptr<TablePlayer> Client::getLocalPlayer() const
{
    return std::dynamic_pointer_cast<TablePlayer>(ownPlayer());
}

std::shared_ptr<TablePlayer> Client::getTurnPlayer() const
{
    return getPlayerBySeat(turn());
}

bool Client::isLocalNextSeat() const
{
    const int seats = seatCount();
    // The modulo wraps the last seat to the first: with 4 seats and turn 3, (3 + 1) % 4 = 0, so
    // own seat 0 is next. The check on seats prevents a division by zero.
    return seats > 0 && (turn() + 1) % seats == ownSeat();
}

bool Client::isAllLast() const
{
    const auto config = getConfig();
    // Round and dealer count from 0: with 2 rounds and 4 seats this holds from round 1, dealer 3.
    // False while there is no config.
    return config && roundNumber() + 1 >= config->roundCount && dealer() + 1 >= seatCount();
}

std::shared_ptr<server::Config> Client::getConfig() const
{
    return std::dynamic_pointer_cast<server::Config>(rules());
}

void Client::clearTurnMarksExcept(int seat)
{
    // A seat nobody holds clears every mark, which is how clearTurnMarks uses -1.
    for (const auto& held : players()) {
        if (auto* seated = dynamic_cast<TablePlayer*>(held.get()); seated && seated->seatIndex() != seat) {
            seated->setTurnMark(false);
        }
    }
}

void Client::markLocalPlayerActive()
{
    if (const auto local = getLocalPlayer()) {
        local->setTurnMark(true);
    }
}

void Client::markTurnPlayerActive()
{
    if (const auto current = getTurnPlayer()) {
        current->setTurnMark(true);
    }
}

// --- session

void Client::logout(bool keepSession)
{
    if (m_returnCallback) {
        // Moved out and emptied before the call, so it runs once even if it leads back into
        // logout, and it may install a successor. It runs ahead of the reset and still sees the
        // old session.
        ReturnCallback callback = std::move(m_returnCallback);
        m_returnCallback = nullptr;
        callback();
    }
    if (const auto owner = context()) {
        owner->releaseAchievementPop();
    }
    resetSession();
    // keepSession matters to the web service alone; the game-server side has been reset in full
    // either way.
    m_web->reset(keepSession);
}

void Client::shutdown()
{
    // Stopped but not destroyed, since resetSession still calls it. Unlike logout, this does not
    // run the return callback.
    m_web->stop();
    resetSession();
}

void Client::resetSession()
{
    m_web->clearSession();
    {
        std::lock_guard lock(m_stateMutex);
        m_ownUser.reset();
    }
    m_incoming.clear();
    m_inviteQueue.clear();
    m_matchQueue.clear();
    m_notMatchQueue.clear();
    {
        std::lock_guard lock(m_stateMutex);
        m_tableUserIds.clear();
        m_pendingStatusQuery.clear();
    }
    // Marks the close as the client's own while the socket goes down; the flag is cleared again
    // near the end, so the next session starts without it.
    setFlags(kClosedByClient);
    {
        // A reconnection under way ends before the close, so it cannot outlive it.
        const auto attempt = abandonReconnect();
        // Runs with the attempt lock held to the end of the block, so no reconnection attempt can
        // start during the close.
        tov::client::Client::close();
    }
    // The socket thread may have queued more before it stopped.
    m_incoming.clear();
    {
        std::lock_guard lock(m_stateMutex);
        m_pendingOffers.clear();
        m_acceptedOffers.clear();
        // The user records stay cached; they lose just the offered mark, to match the emptied
        // offer lists.
        for (const auto& [id, user] : m_users) {
            user->setStatus(UserInfo::kOffered, false);
        }
    }
    // Stops the store but keeps it and its "made" flag, where the destructor gives up both.
    if (hasFlag(kBinaryServerMade) && hasFlag(kBinaryServerRunning)) {
        if (const auto store = getBinaryServer()) {
            clearFlags(kBinaryServerRunning);
            store->stop();
        }
    }
    resetReconnectCounters();
    // Bits not named here or in the later clear, such as kCommandDrainPaused, outlive the reset.
    clearFlags(kLoginSent | kReconnecting | kLoggedIn | kRestoringGame | kClosedByClient);
    if (auto* settings = option()) {
        // Clears this one bit atomically and leaves the other run flags alone.
        settings->runFlags.fetch_and(~uint32_t { 4 });
    }
    // The seats first: each is let go only from the game it joined, so one cleared afterwards (at the
    // next table or the mirror's end) would no longer match the emptied game id.
    clearPlayers();
    setGameId({});
    clearFlags(kBattleRecordDiscarded | kBattleSetUp);
    // Back to the member defaults: area and mode become -1, not 0, and isPrivateGameMode is false
    // for -1.
    m_request = {};
    m_battle = {};
}

} // namespace kren::client
