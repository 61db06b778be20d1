#pragma once

// The game's protocol client for the game server: the library's
// table-mirroring client plus what the game adds on top of the line protocol:
//
// - `login` sends the player id and a fresh session pass phrase, each
//   RSA-encrypted under the server's public key, over the scrambled stream;
// - "loginok" switches the secure socket to AES under that pass phrase and
//   sends "beginsession"; "beginsessionok" marks the session established, so
//   the socket thread starts its heartbeat;
// - every numbered command received becomes the pending prompt, and
//   `sendCommand` numbers replies after it. A prompt belongs to the
//   connection it came in on and dies with it: once that connection has
//   ended, `pendingPrompt` answers none and `sendCommand` sends nothing
//   until the next numbered command, so an answer meant for one session
//   never reaches the next;
// - the own seat's three binary-cache keys from "player", and the upload of
//   the player's picture under the image key (`storeBinary`).
//
// Named messages are posted unnumbered; only `sendCommand` numbers.
//
// Threads: `login` runs on the thread that connects (the derived client's
// reconnect step), `onLoginOk`, `sendBeginSession` and `onBeginSessionOk` on
// the socket thread (its listener), as do `onStart` and `onStop`;
// `onCommand`, `sendCommand`, `sendVoice` and `sendStart` on the update
// thread; `storeBinary` on the webcam capture thread, its completion on the
// binary server's. The pass phrase, the pending prompt and the own keys are
// guarded, the upload flag and the connection number are atomic. Always
// owned through a shared pointer (as the library client).

#include "kren/bincache/Key.h"
#include "kren/server/ServerSettings.h"
#include "tov/Command.h"
#include "tov/client/Client.h"
#include "tov/mj/Player.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kren::server {

class BinaryServer;

class Client : public tov::client::Client {
public:
    explicit Client(std::shared_ptr<tov::socket::TcpSocket> socket,
        const ServerSettings& settings = ServerSettings::defaults());
    ~Client() override;

    // Sends "login" (player id in decimal, account type, the encrypted
    // fields). Without a usable public key the fields are empty and a
    // warning is logged; with `requireLoginKey` set nothing is sent and the
    // result is false. Otherwise the result of posting it.
    bool login(
        std::uint32_t playerId, const std::string& accountType, const std::optional<std::string>& publicKey);
    // "loginok" on a secure socket: derive the session key and switch to AES.
    bool onLoginOk(const tov::Command& command);
    bool sendBeginSession();
    // "beginsessionok": the session is established (heartbeat may run).
    bool onBeginSessionOk(const tov::Command& command);

    void onCommand(tov::Command& command) override;

    // A reply numbered after the pending prompt; false, and nothing sent,
    // when that prompt came in on a connection that has ended since.
    bool sendCommand(const tov::Command& command);
    bool sendVoice(std::int32_t dirno, std::int32_t type);
    void sendStart();
    // Uploads head, tag (big-endian) and bytes under the own image key; true
    // also when there is no binary server (nothing is uploaded then). False,
    // uploading nothing, for no bytes or an empty picture.
    bool storeBinary(std::shared_ptr<std::vector<std::uint8_t>> bytes,
        std::pair<std::uint32_t, std::uint32_t> head, std::uint32_t tag);

    // Hooks of the derived client.
    virtual std::shared_ptr<BinaryServer> getBinaryServer() = 0;
    virtual std::string getPlatform() { return {}; }
    virtual void onPlayerInfo(
        const std::shared_ptr<tov::mj::Player>& /*player*/, const tov::Command& /*command*/)
    {
    }
    // Right after "start" has been sent.
    virtual void setFlag40() { }

    // The command "NULL" when no prompt of the current connection is pending.
    tov::Command pendingPrompt() const;
    bool hasSessionPassphrase() const;
    bool isUploadInFlight() const { return m_uploadInFlight; }
    bincache::Key imageKey() const;
    bincache::Key voiceKey() const;
    bincache::Key resultVoiceKey() const;

protected:
    void onThread() override;
    // Each run of the socket thread is one connection: its number changes
    // when a run starts and again when it ends (socket thread).
    void onStart() override;
    void onStop() override;
    // The number of the current connection; 0 before the first.
    std::uint64_t connectionNumber() const { return m_connection.load(); }
    // The connection the command being handled came in on; by default the
    // current one. A client that hands commands to another thread before
    // handling them tells which connection each one came from.
    virtual std::uint64_t handledCommandConnection() const { return connectionNumber(); }
    const ServerSettings& settings() const { return m_settings; }

private:
    void readOwnKeys(const tov::Command& command);
    // Whether the pending prompt came in on a connection that has ended (under m_mutex).
    bool promptIsStale() const;

    const ServerSettings m_settings;
    mutable std::mutex m_mutex; // guards the fields below
    tov::Command m_pendingPrompt { tov::kCmdNull, 0 };
    std::uint64_t m_promptConnection = 0; // 0: tied to no connection
    std::string m_passphrase; // never logged
    bincache::Key m_imageKey;
    bincache::Key m_voiceKey;
    bincache::Key m_resultVoiceKey;
    std::atomic<bool> m_uploadInFlight { false };
    std::atomic<std::uint64_t> m_connection { 0 };
};

} // namespace kren::server
