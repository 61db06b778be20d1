// The game-server connection: the first connection and the timed reconnection after a drop, the login
// sent right after each connection, the client's own close, the server's public-key file and the binary
// store that starts and stops with the session.
//
// Every attempt runs on the frame thread with the socket's connect time-out: a drop seen on the socket
// thread only marks the attempt as due, so the socket thread never starts its successor from inside its
// own run.

#include "kren/client/Client.h"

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

#include <algorithm>

namespace kren::client {

namespace {

// The cache's constants are settings; a client without a context keeps the defaults.
bincache::Settings binaryCacheSettingsOf(framework::Option* settings)
{
    return settings ? settings->binaryCacheSettings() : bincache::Settings::defaults();
}

} // namespace

void Client::startBinaryServer()
{
    if (m_binaryServer) {
        return;
    }
    m_binaryServer = std::make_shared<server::BinaryServer>(
        addresses().binaryServerHost, addresses().binaryServerPort, binaryCacheSettingsOf(option()));
    setFlags(kBinaryServerMade);
}

std::shared_ptr<server::BinaryServer> Client::getBinaryServer()
{
    return hasFlag(kBinaryServerRunning) ? m_binaryServer : nullptr;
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
    m_reconnectDue = false;
}

bool Client::tryReconnect()
{
    if (isConnected()) {
        return true;
    }
    if (hasFlag(kClosedByClient)) {
        return false;
    }
    m_reconnectDue = false;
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
            if (hasFlag(kBinaryServerMade) && !hasFlag(kBinaryServerRunning) && m_binaryServer) {
                // A stopped store does not begin again; its successor takes the same address.
                if (m_binaryServer->isStopping()) {
                    m_binaryServer = std::make_shared<server::BinaryServer>(addresses().binaryServerHost,
                        addresses().binaryServerPort, binaryCacheSettingsOf(option()));
                }
                setFlags(kBinaryServerRunning);
                m_binaryServer->begin();
                m_binaryServer->waitStarted();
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
    bool due = m_reconnectDue.load();
    if (!due) {
        std::lock_guard lock(m_reconnectMutex);
        if (m_lastReconnectAttempt != kNoAttempt) {
            const size_t index = static_cast<size_t>(std::clamp<int32_t>(
                m_reconnectAttempts, 0, static_cast<int32_t>(kReconnectDelaysMs.size()) - 1));
            due = steadyNow() - m_lastReconnectAttempt >= kReconnectDelaysMs[index] * 1'000'000;
        }
    }
    if (due) {
        tryReconnect();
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
    // The first attempt is made by the next frame at once; a failure there starts the timed ones.
    m_reconnectDue = true;
}

void Client::closeConnection()
{
    setFlags(kClosedByClient);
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
    const std::string path
        = files->getDataDir() + "/" + std::string(framework::kApplicationId) + ".id_rsa.pub";
    std::vector<uint8_t> bytes;
    if (!zek::file::readAll(path, bytes)) {
        return {};
    }
    return std::string(bytes.begin(), bytes.end());
}

} // namespace kren::client
