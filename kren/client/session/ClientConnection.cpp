// The game-server connection: the first connection and the timed reconnection after a drop, the login
// sent right after each connection, the client's own close, the server's public-key file and the binary
// store that starts and stops with the session.
//
// The attempts after a drop run on the connector thread, which waits out the socket's connect time-out
// for a silent host while the frames go on: the drop (socket thread) asks it for the first attempt at
// once, and `update` asks it for each timed one. The socket thread never starts its successor from
// inside its own run. The close paths first void any attempt asked and wait for a running one to end,
// so no connection outlives them.

#include "kren/client/session/Client.h"

#include "engine/file/FileFunctions.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/framework/ApplicationId.h"
#include "kren/framework/Context.h"
#include "kren/framework/FileManager.h"
#include "kren/framework/Option.h"
#include "kren/server/BinaryServer.h"
#include "kren/server/ErrorInfo.h"
#include "kren/sight/Sight.h"
#include "tov/FormatTime.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <thread>

namespace kren::client {

namespace {

// The cache's constants are settings; a client without a context keeps the defaults.
bincache::Settings binaryCacheSettingsOf(framework::Option* settings)
{
    return settings ? settings->binaryCacheSettings() : bincache::Settings::defaults();
}

} // namespace

struct Client::Connector {
    std::mutex mutex; // guards the fields below
    std::condition_variable changed;
    bool asked = false; // an attempt waits to run
    bool running = false; // an attempt runs
    bool stopping = false;
    uint64_t generation = 0; // raised by every close: an attempt asked before it does not run
    std::thread thread;
};

std::shared_ptr<Client::Connector> Client::makeConnector()
{
    return std::make_shared<Connector>();
}

void Client::startBinaryServer()
{
    std::lock_guard lock(m_binaryServerMutex);
    if (m_binaryServer) {
        return;
    }
    m_binaryServer = std::make_shared<server::BinaryServer>(
        addresses().binaryServerHost, addresses().binaryServerPort, binaryCacheSettingsOf(option()));
    setFlags(kBinaryServerMade);
}

std::shared_ptr<server::BinaryServer> Client::getBinaryServer()
{
    if (!hasFlag(kBinaryServerRunning)) {
        return nullptr;
    }
    std::lock_guard lock(m_binaryServerMutex);
    return m_binaryServer;
}

int32_t Client::getReconnectAttempts() const
{
    std::lock_guard lock(m_reconnectMutex);
    return m_reconnectAttempts;
}

int64_t Client::getLastReconnectAttempt() const
{
    std::lock_guard lock(m_reconnectMutex);
    return m_lastReconnectAttempt;
}

void Client::resetReconnectCounters()
{
    std::lock_guard lock(m_reconnectMutex);
    m_reconnectAttempts = 0;
    m_lastReconnectAttempt = kNoAttempt;
}

// --- the connector thread

bool Client::isReconnectPending() const
{
    std::lock_guard lock(m_connector->mutex);
    return m_connector->asked || m_connector->running;
}

void Client::requestReconnect()
{
    Connector& connector = *m_connector;
    std::lock_guard lock(connector.mutex);
    if (connector.stopping || connector.asked || connector.running) {
        return;
    }
    connector.asked = true;
    if (!connector.thread.joinable()) {
        // The thread holds the connector, and the client only while an attempt runs.
        connector.thread = std::thread([shared = m_connector, weak = tov::mj::Game::weak_from_this()] {
            pthread_setname_np(pthread_self(), "Reconnect");
            Connector& state = *shared;
            std::unique_lock hold(state.mutex);
            for (;;) {
                state.changed.wait(hold, [&] { return state.stopping || state.asked; });
                if (state.stopping) {
                    return;
                }
                state.asked = false;
                state.running = true;
                const uint64_t generation = state.generation;
                hold.unlock();
                if (auto game = weak.lock()) {
                    static_cast<Client&>(*game).runRequestedAttempt(generation);
                    // The last owner may let go here; its destructor then leaves this thread be.
                }
                hold.lock();
                state.running = false;
                state.changed.notify_all();
            }
        });
    }
    connector.changed.notify_all();
}

void Client::runRequestedAttempt(uint64_t generation)
{
    // Nothing escapes the thread: a failed attempt is a failed attempt.
    try {
        std::lock_guard attempt(m_attemptMutex);
        {
            std::lock_guard lock(m_connector->mutex);
            if (m_connector->generation != generation) {
                return;
            }
        }
        tryReconnect();
    } catch (...) {
    }
}

std::unique_lock<std::recursive_mutex> Client::abandonReconnect()
{
    {
        std::lock_guard lock(m_connector->mutex);
        m_connector->asked = false;
        ++m_connector->generation;
    }
    return std::unique_lock(m_attemptMutex);
}

void Client::stopConnector()
{
    std::thread thread;
    {
        std::lock_guard lock(m_connector->mutex);
        m_connector->stopping = true;
        m_connector->asked = false;
        thread = std::move(m_connector->thread);
    }
    m_connector->changed.notify_all();
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        // Destroyed by the connector's own last reference: it stops by itself, on the shared state.
        thread.detach();
    } else {
        thread.join();
    }
}

// --- attempts

bool Client::tryReconnect()
{
    // One attempt at a time, whichever thread makes it.
    std::lock_guard attempt(m_attemptMutex);
    if (isConnected()) {
        return true;
    }
    if (hasFlag(kClosedByClient)) {
        return false;
    }
    const uint32_t playerId = m_web->playerId();
    if (playerId != 0 && connect(addresses().gameServerHost, addresses().gameServerPort)) {
        {
            std::lock_guard lock(m_reconnectMutex);
            m_reconnectAttempts = 0;
            m_lastReconnectAttempt = kNoAttempt;
        }
        const std::string key = m_web->gameServerKey();
        std::string accountType;
        if (const auto own = getOwnUser()) {
            accountType = own->getType();
        }
        const std::optional<std::string> publicKey = key.empty() ? std::nullopt : std::optional(key);
        if (login(playerId, accountType, publicKey)) {
            if (hasFlag(kBinaryServerMade) && !hasFlag(kBinaryServerRunning)) {
                std::shared_ptr<server::BinaryServer> store;
                {
                    std::lock_guard lock(m_binaryServerMutex);
                    // A stopped store does not begin again; its successor takes the same address.
                    if (m_binaryServer && m_binaryServer->isStopping()) {
                        m_binaryServer = std::make_shared<server::BinaryServer>(addresses().binaryServerHost,
                            addresses().binaryServerPort, binaryCacheSettingsOf(option()));
                    }
                    store = m_binaryServer;
                }
                if (store) {
                    setFlags(kBinaryServerRunning);
                    store->begin();
                    store->waitStarted();
                }
            }
            setFlags(kLoginSent);
            return true;
        }
        // Connected but not logged in: a connection left open would pass for a live session.
        setFlags(kClosedByClient);
        tov::client::Client::close();
        clearFlags(kClosedByClient);
    }
    bool giveUp = false;
    {
        std::lock_guard lock(m_reconnectMutex);
        if (m_reconnectAttempts >= kMaxReconnectAttempts) {
            giveUp = true;
            m_reconnectAttempts = 0;
            m_lastReconnectAttempt = kNoAttempt;
        } else {
            m_lastReconnectAttempt = steadyNow();
            ++m_reconnectAttempts;
            if (m_reconnectAttempts >= 2) {
                setFlags(kReconnecting);
            }
        }
    }
    if (giveUp) {
        setFlags(kClosedByClient);
        closeConnection();
        const server::ErrorInfo error(server::ErrorInfo::kKindServer, 0, 3);
        postEvent(std::make_shared<event::ErrorEvent>(error.kind, error.code, error.detail, "", ""));
    }
    return false;
}

void Client::updateReconnect()
{
    if (!hasFlag(kReconnecting)) {
        return;
    }
    if (isConnected()) {
        std::lock_guard lock(m_reconnectMutex);
        m_reconnectAttempts = 0;
        m_lastReconnectAttempt = kNoAttempt;
        return;
    }
    // The connector is on it; the next attempt is timed from that one's failure.
    if (isReconnectPending()) {
        return;
    }
    bool due = false;
    {
        std::lock_guard lock(m_reconnectMutex);
        if (m_lastReconnectAttempt != kNoAttempt) {
            const size_t index = static_cast<size_t>(std::clamp<int32_t>(
                m_reconnectAttempts, 0, static_cast<int32_t>(kReconnectDelaysMs.size()) - 1));
            due = steadyNow() - m_lastReconnectAttempt >= kReconnectDelaysMs[index] * 1'000'000;
        }
    }
    if (due) {
        requestReconnect();
    }
}

void Client::onClose()
{
    if (hasFlag(kClosedByClient) || hasFlag(kReconnecting)) {
        return;
    }
    if (!hasFlag(kLoggedIn)) {
        // A drop before the session was set up is not retried; the login-sent mark would otherwise
        // keep the screens waiting for a session that never comes.
        if (hasFlag(kLoginSent)) {
            clearFlags(kLoginSent);
            const server::ErrorInfo error(server::ErrorInfo::kKindServer, 0, 3);
            postEvent(std::make_shared<event::ErrorEvent>(error.kind, error.code, error.detail, "", ""));
        }
        return;
    }
    setFlags(kReconnecting);
    // The run is ending by itself; its thread is not joined from inside.
    clearFlags(kLoginSent | kLoggedIn | kRestoringGame);
    markAllUsersOffline();
    if (const auto sight = getCurrentSight()) {
        sight->onConnectionLost();
    }
    // The first attempt at once, on the connector; a failure there starts the timed ones.
    requestReconnect();
}

void Client::closeConnection()
{
    setFlags(kClosedByClient);
    const auto attempt = abandonReconnect();
    tov::client::Client::close();
    m_incoming.clear();
    resetReconnectCounters();
    clearFlags(kLoginSent | kReconnecting | kLoggedIn | kRestoringGame);
    m_web->clearJobs();
    clearFlags(kClosedByClient);
}

std::string Client::readServerPublicKey(uint32_t) const
{
    const auto owner = context();
    if (!owner) {
        return {};
    }
    auto* files = dynamic_cast<framework::FileManager*>(&owner->getFileManager());
    if (!files) {
        return {};
    }
    // A key file named in the settings goes before the one in the data folder.
    framework::Option* const settings = option();
    const std::string configured = settings ? settings->serverPublicKeyFile() : std::string();
    const std::string path = !configured.empty()
        ? configured
        : files->getDataDir() + "/" + std::string(framework::kApplicationId) + ".id_rsa.pub";
    std::vector<uint8_t> bytes;
    if (!zek::file::readAll(path, bytes)) {
        if (!configured.empty()) {
            std::fprintf(stderr,
                "%s settings: the file SERVER_PUBLIC_KEY_FILE names cannot be read; the key the web login "
                "hands over is used\n",
                tov::formatTime("%F %T").c_str());
        }
        return {};
    }
    return std::string(bytes.begin(), bytes.end());
}

} // namespace kren::client
