/*
 * Runs the client's side of a server session. `login` encrypts the player id and a fresh pass
 * phrase with the given public key; the login reply, arriving through `onCommand`, keys the secure
 * socket with that phrase and requests the session, and the answer to this turns the heartbeat on.
 * Numbered commands are kept as the pending prompt that `sendCommand` answers, tagged so that a
 * prompt lapses with its connection. `m_mutex` guards the pass phrase, the prompt with its tag,
 * and the three cache keys.
 */
#include "kren/server/Client.h"

#include "kren/server/Base64.h"
#include "kren/server/BigEndian.h"
#include "kren/server/BinaryServer.h"
#include "kren/server/ExCommand.h"
#include "kren/server/GameMessages.h"
#include "kren/server/RsaCipher.h"
#include "kren/server/SessionPassphrase.h"
#include "kren/server/socket/SecureSocket.h"
#include "tov/FormatTime.h"
#include "tov/mj/SeatCode.h"

#include <openssl/crypto.h>

#include <cstdio>

namespace kren::server {

namespace {

std::string base64Of(const std::vector<std::uint8_t>& bytes)
{
    return base64Encode(bytes.data(), bytes.size());
}

void warn(const char* text)
{
    std::fprintf(stderr, "%s WARN | %s\n", tov::formatTime("%F %T").c_str(), text);
}

} // namespace

Client::Client(std::shared_ptr<tov::socket::TcpSocket> socket, const ServerSettings& settings)
    : tov::client::Client(std::move(socket))
    , m_settings(settings)
{
}

Client::~Client()
{
    // The loop calls back into this object; end it before this part goes.
    tov::thread::SocketThread::close();
    std::lock_guard lock(m_mutex);
    OPENSSL_cleanse(m_passphrase.data(), m_passphrase.size());
}

void Client::onThread()
{
    tov::client::Client::onThread();
}

void Client::onStart()
{
    tov::client::Client::onStart();
    // Counted up at start and at stop alike, so the gap between two connections has a number of
    // its own and a prompt from before matches neither the gap nor the next connection.
    m_connection.fetch_add(1);
}

void Client::onStop()
{
    // Counted before the base class stops, so an old prompt is already stale while that runs.
    m_connection.fetch_add(1);
    tov::client::Client::onStop();
}

bool Client::login(
    std::uint32_t playerId, const std::string& accountType, const std::optional<std::string>& publicKey)
{
    const std::string user = std::to_string(playerId);
    std::string encUserId;
    std::string encPassword;
    std::string passphrase;
    if (publicKey) {
        RsaCipher rsa;
        if (rsa.loadPublicKey(*publicKey)) {
            encUserId = base64Of(rsa.encrypt(user));
            passphrase = makeSessionPassphrase();
            encPassword = base64Of(rsa.encrypt(passphrase));
            // Both fields or neither: if one encryption fails, everything is dropped and the login
            // goes on as if there were no key. The phrase is wiped before clear(), which need not
            // erase the characters.
            if (encUserId.empty() || encPassword.empty()) {
                OPENSSL_cleanse(passphrase.data(), passphrase.size());
                passphrase.clear();
                encUserId.clear();
                encPassword.clear();
            }
        }
    }
    {
        // Stored before the command is posted, because the reply makes `onLoginOk` read it. An
        // empty phrase is stored too, so one from an earlier login cannot key this session.
        std::lock_guard lock(m_mutex);
        OPENSSL_cleanse(m_passphrase.data(), m_passphrase.size());
        m_passphrase = passphrase;
    }
    OPENSSL_cleanse(passphrase.data(), passphrase.size());
    if (encPassword.empty()) {
        // The session would then be keyed by the salt alone, which anyone
        // watching the stream can reproduce.
        warn(m_settings.requireLoginKey ? "login refused: no usable public key"
                                        : "login without a usable public key: the session is not protected");
        if (m_settings.requireLoginKey)
            return false;
    }
    tov::Command command = makeExCommand(message::kLogin);
    command.addArgString(user);
    command.addArgString(accountType);
    command.set(std::string(key::kPlatform), getPlatform());
    command.set(std::string(key::kVersion), m_settings.version);
    command.set(std::string(key::kEncUserId), std::move(encUserId));
    command.set(std::string(key::kEncPassword), std::move(encPassword));
    // Past the library's logger: the line carries the version setting.
    return tov::thread::SocketThread::post(command);
}

bool Client::onLoginOk(const tov::Command& command)
{
    if (!isExCommand(command, message::kLoginOk))
        return false;
    const auto secure = std::dynamic_pointer_cast<socket::SecureSocket>(socket());
    if (!secure)
        return false;
    std::string passphrase;
    {
        // Copied out so that the lock is not held while the socket derives its key.
        std::lock_guard lock(m_mutex);
        passphrase = m_passphrase;
    }
    // A failed derivation has already closed the connection.
    secure->setPassphrase(passphrase);
    OPENSSL_cleanse(passphrase.data(), passphrase.size());
    // Switched on only after the phrase is set; `sendBeginSession` follows, so that request is
    // posted with the socket already in secure mode.
    secure->setSecure(true);
    return true;
}

bool Client::sendBeginSession()
{
    return post(makeExCommand(message::kBeginSession));
}

bool Client::onBeginSessionOk(const tov::Command& command)
{
    if (!isExCommand(command, message::kBeginSessionOk))
        return false;
    setHeartbeatEnabled(true);
    return true;
}

void Client::readOwnKeys(const tov::Command& command)
{
    if (tov::mj::seatFromCode(command.getArg(0)) != ownSeat())
        return;
    // A key the command does not carry keeps its earlier value.
    const auto readKey = [&command](std::string_view name, bincache::Key& key) {
        std::string text;
        if (command.get(std::string(name), text))
            key.parse(text);
    };
    std::lock_guard lock(m_mutex);
    readKey(key::kImageKey, m_imageKey);
    readKey(key::kVoiceKey, m_voiceKey);
    readKey(key::kResultVoiceKey, m_resultVoiceKey);
}

void Client::onCommand(tov::Command& command)
{
    // These commands are told apart by argument 0, hence the check that there is one. All of them
    // end in this branch, whatever their name, so they neither reach the base class nor become the
    // pending prompt.
    if (command.id() == tov::kCmdEx) {
        if (command.argCount() == 0)
            return;
        const std::string& name = command.getArg(0);
        if (name == message::kLoginOk) {
            if (onLoginOk(command))
                sendBeginSession();
        } else if (name == message::kBeginSessionOk) {
            onBeginSessionOk(command);
        } else if (name == message::kPlayerInfo) {
            const int seat = tov::mj::seatFromCode(command.getArg(1));
            // A negative seat is never looked up, and a seat without a player is skipped.
            if (const auto seated = seat >= 0 ? player(seat) : nullptr)
                onPlayerInfo(seated, command);
        }
        return;
    }
    if (command.id() == tov::kCmdPlayer)
        readOwnKeys(command);
    tov::client::Client::onCommand(command);
    // Number 0 leaves the pending prompt as it is; any other number replaces it.
    if (command.number() != 0) {
        const std::uint64_t connection = handledCommandConnection();
        std::lock_guard lock(m_mutex);
        m_pendingPrompt = command;
        m_promptConnection = connection;
    }
}

bool Client::promptIsStale() const
{
    // Call with `m_mutex` held. A prompt tagged 3 is good while the counter is 3; a stop makes it
    // 4 and the next start 5, and the prompt is stale at both. A tag of 0 never counts as stale.
    return m_promptConnection != 0 && m_promptConnection != m_connection.load();
}

bool Client::sendCommand(const tov::Command& command)
{
    tov::Command prompt;
    {
        std::lock_guard lock(m_mutex);
        // The server that asked is gone; the next session has not asked.
        if (promptIsStale())
            return false;
        // Copied so that `send` runs without the lock.
        prompt = m_pendingPrompt;
    }
    return send(command, prompt);
}

bool Client::sendVoice(std::int32_t dirno, std::int32_t type)
{
    tov::Command command = makeExCommand(message::kVoice);
    command.set(std::string(key::kDirNo), std::to_string(dirno));
    command.set(std::string(key::kType), std::to_string(type));
    return post(command);
}

void Client::sendStart()
{
    post(makeExCommand(message::kStart));
    setFlag40();
}

bool Client::storeBinary(std::shared_ptr<std::vector<std::uint8_t>> bytes,
    std::pair<std::uint32_t, std::uint32_t> head, std::uint32_t tag)
{
    // A record without a picture would replace the seat's last good one for every other player.
    if (!bytes || bytes->empty())
        return false;
    std::vector<std::uint8_t> blob;
    // 8 bytes of head and 4 of tag precede the picture: 1000 picture bytes make a blob of 1012.
    blob.reserve(12 + (bytes ? bytes->size() : 0));
    writeBE64(blob, head);
    writeBE32(blob, tag);
    if (bytes)
        blob.insert(blob.end(), bytes->begin(), bytes->end());
    const std::shared_ptr<BinaryServer> server = getBinaryServer();
    if (!server)
        return true;
    // Set before `setData`, which on refusal runs the callback at once on this thread. Set
    // afterwards, the flag would overwrite that reset and stay true.
    m_uploadInFlight = true;
    // The callback may come on the binary-server thread after this object is gone. A weak pointer
    // lets the object end meanwhile, and locking it keeps the object alive while the flag is
    // written.
    std::weak_ptr<tov::mj::Game> self = weak_from_this();
    server->setData(imageKey(), std::move(blob),
        [self](std::int32_t, const bincache::Key&, std::shared_ptr<bincache::Binary>) {
            if (const auto game = self.lock())
                static_cast<Client&>(*game).m_uploadInFlight = false;
        });
    return true;
}

tov::Command Client::pendingPrompt() const
{
    std::lock_guard lock(m_mutex);
    // A stale prompt reads as a null command, matching `sendCommand`, which refuses to answer it.
    return promptIsStale() ? tov::Command(tov::kCmdNull, 0) : m_pendingPrompt;
}

bool Client::hasSessionPassphrase() const
{
    std::lock_guard lock(m_mutex);
    return !m_passphrase.empty();
}

bincache::Key Client::imageKey() const
{
    // Returned by value, since `readOwnKeys` may rewrite the member once the lock is released.
    std::lock_guard lock(m_mutex);
    return m_imageKey;
}

bincache::Key Client::voiceKey() const
{
    std::lock_guard lock(m_mutex);
    return m_voiceKey;
}

bincache::Key Client::resultVoiceKey() const
{
    std::lock_guard lock(m_mutex);
    return m_resultVoiceKey;
}

} // namespace kren::server
