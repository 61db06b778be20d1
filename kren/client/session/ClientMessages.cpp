// Game-server messages in the client: the session replies handled at once on the socket thread, the
// queueing of everything else, and the client's own handling of each queued command on the frame thread
// (named messages, the error command, the seat-player entries, voices).

#include "kren/client/session/Client.h"

#include "engine/file/FileManager.h"
#include "kren/client/session/Decimal.h"
#include "kren/client/session/TablePlayer.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/TovLoginEvent.h"
#include "kren/framework/Context.h"
#include "kren/server/ErrorInfo.h"
#include "kren/server/ExCommand.h"
#include "kren/server/GameMessages.h"
#include "kren/server/ParseUnsigned.h"
#include "kren/sight/Sight.h"

namespace kren::client {

namespace message = server::message;
namespace key = server::key;
namespace word = server::word;

namespace {

std::string param(const tov::Command& command, std::string_view name)
{
    return command.get(std::string(name));
}

bool hasParam(const tov::Command& command, std::string_view name)
{
    return command.hasKey(std::string(name));
}

} // namespace

// --- socket thread

void Client::onCommand(tov::Command& command)
{
    // Login takes two replies. The first only triggers the begin-session message; kLoggedIn is set
    // when the second arrives. Both are consumed here on the socket thread and do not reach the
    // queue.
    if (onLoginOk(command)) {
        sendBeginSession();
        return;
    }
    if (onBeginSessionOk(command)) {
        // Read before kReconnecting is cleared below, because the sight is told about the
        // reconnect only after the flags have changed and the login event is posted.
        const bool reconnecting = hasFlag(kReconnecting);
        if (reconnecting) {
            std::vector<Offer> resend;
            {
                // The offers are copied under the lock and sent after it is released. Clearing the
                // accepted list loses no offer, since onOffer leaves an accepted offer in the
                // pending list as well, so it is sent again with the rest.
                std::lock_guard lock(m_stateMutex);
                m_acceptedOffers.clear();
                for (const auto& offer : m_pendingOffers) {
                    resend.push_back(*offer);
                }
            }
            for (const Offer& offer : resend) {
                sendOfferCommand(offer.userId, offer.stones);
            }
        }
        clearFlags(kLoginSent | kReconnecting);
        setFlags(kLoggedIn);
        const bool restoring = param(command, key::kReconnectGame) == word::kTrue;
        if (restoring) {
            setFlags(kRestoringGame);
        } else {
            clearFlags(kRestoringGame);
        }
        postEvent(std::make_shared<event::TovLoginEvent>(restoring));
        if (reconnecting) {
            if (const auto sight = getCurrentSight()) {
                sight->onReconnected(restoring);
            }
        }
        return;
    }
    const int id = command.id();
    // The marks are cleared on arrival for these three commands, ahead of the queued command
    // itself, which the frame thread handles later.
    if (id == tov::kCmdKyokuEnd || id == tov::kCmdAgari || id == tov::kCmdRyukyoku) {
        clearTurnMarks();
    }
    if (!m_incoming.push(command, connectionNumber())) {
        // Dropping a command would leave the mirrored table wrong; the connection ends instead and the
        // drop handling takes over.
        if (const auto& held = socket()) {
            held->close();
        }
    }
}

// --- frame thread

void Client::handleMessage(tov::Command& command)
{
    // Named messages go to dispatchCommand alone. They do not pass through the base class and
    // leave m_lastCommandNumber and kRestoringGame to their own handlers.
    if (command.id() == tov::kCmdEx) {
        dispatchCommand(command);
        return;
    }
    server::Client::onCommand(command);
    // Commands numbered 0 leave both the last number and the restore flag alone. For the others
    // the flag follows the latest command: number 12 with the reconnect mark sets kRestoringGame,
    // and number 13 without it clears it again.
    if (command.number() != 0) {
        m_lastCommandNumber = command.number();
        if (command.hasReconnect()) {
            setFlags(kRestoringGame);
        } else {
            clearFlags(kRestoringGame);
        }
    }
    // These two run after the base class has handled the command, so the seat lookup sees whatever
    // the base did with it.
    if (command.id() == tov::kCmdError) {
        onErrorCommand(command);
    } else if (command.id() == tov::kCmdPlayer) {
        onSeatPlayerCommand(command);
    }
}

// Copies the extra parameters of a seat entry onto the seated player; an entry for an unknown seat
// is ignored. The user id also joins the ids watched for online state, and the user's details are
// requested from the web service.
void Client::onSeatPlayerCommand(const tov::Command& command)
{
    const auto seated = findPlayer(command.getArg(0));
    if (!seated) {
        return;
    }
    std::string text;
    if (command.get(std::string(key::kUserId), text)) {
        const uint32_t userId = server::parseUnsigned(text);
        seated->setUserId(userId);
        addSeenUserId(userId);
        m_web->getUserInfo(userId);
    }
    if (command.get(std::string(key::kType), text)) {
        seated->setAccountKind(text);
    }
    // The media keys are set for the other seats only; the local player's own keys are left as
    // they are.
    if (seated != getLocalPlayer()) {
        seated->setMediaKeys(bincache::Key(param(command, key::kImageKey)),
            bincache::Key(param(command, key::kVoiceKey)),
            bincache::Key(param(command, key::kResultVoiceKey)));
    }
}

// Argument 0 names the message, and the handlers read their own arguments from 1 onwards. A name
// that matches no branch is dropped without an error.
void Client::dispatchCommand(const tov::Command& command)
{
    if (command.argCount() == 0) {
        return;
    }
    const std::string& name = command.getArg(0);
    if (name == message::kRestoreFinish) {
        clearFlags(kRestoringGame);
    } else if (name == message::kPlayerInfo) {
        if (const auto seated = findPlayer(command.getArg(1))) {
            onPlayerInfo(seated, command);
        }
    } else if (name == message::kVoice) {
        // A voice is played only when its sender sits at the table. The two callbacks cover the
        // two sources playPlayerVoice can find, clip bytes or a file path, and each does nothing
        // while no listener is set.
        if (findPlayer(command.getArg(1))) {
            playPlayerVoice(
                command,
                [this](const uint8_t* data, size_t size) {
                    if (m_voiceData) {
                        m_voiceData(data, size);
                    }
                },
                [this](const std::string& path) {
                    if (m_voiceFile) {
                        m_voiceFile(path);
                    }
                });
        }
    } else if (name == message::kResultVoice) {
        // The result voice is not played here: its path is stored on the player for later. Clip
        // bytes are discarded, so only a message with a path has an effect.
        if (const auto seated = findPlayer(command.getArg(1))) {
            playPlayerVoice(
                command, [](const uint8_t*, size_t) {},
                [seated](const std::string& path) { seated->setResultVoicePath(path); });
        }
    } else if (name == message::kInvite) {
        onInvite(command);
    } else if (name == message::kMatch) {
        onMatch(command);
    } else if (name == message::kNotMatch) {
        onNotMatch(command);
    } else if (name == message::kUserInfo) {
        onUserInfoCommand(command);
    } else if (name == message::kOffer) {
        onOffer(command);
    } else if (name == message::kDisconnect) {
        onSeatOnline(command, false);
    } else if (name == message::kReconnect) {
        onSeatOnline(command, true);
    } else if (name == message::kBattleStatus) {
        onBattleStatusCommand(command);
    } else if (name == message::kOffered) {
        onOffered(command);
    } else if (name == message::kFinalPoint) {
        onFinalPoint(command);
    } else if (name == message::kGameTime) {
        onGameTime(command);
    } else if (name == message::kFinishGame) {
        onFinishGame(command);
    }
}

void Client::onPlayerInfo(const std::shared_ptr<tov::mj::Player>& player, const tov::Command& command)
{
    // Seats are held as the library's player type. The cast gives null for a seat that is not a
    // TablePlayer, and the rarity is then skipped; text that is no number counts as 0.
    auto* seated = dynamic_cast<TablePlayer*>(player.get());
    std::string text;
    if (seated && command.get(std::string(key::kRarity), text)) {
        seated->setRarity(decimalOr(text, 0));
    }
}

// Turns a path from a message into one below "resource/", or an empty string when it is refused.
// Both slashes separate parts, and empty and "." parts vanish: "voice//a/.\b" becomes
// "resource/voice/a/b", while "a/../b" is refused outright instead of being resolved.
std::string Client::confineResourcePath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\') {
        return {};
    }
    std::string normalised;
    size_t start = 0;
    // The loop also runs with start equal to the size, which handles the empty part after a
    // trailing slash. For "a/" the parts are "a" and "", then start becomes 3 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            return {};
        }
        // A zero byte would cut the path short in an interface that takes C strings, and on
        // Windows a colon can name a drive or a stream.
        if (part.find('\0') != std::string_view::npos || part.find(':') != std::string_view::npos) {
            return {};
        }
        if (!part.empty() && part != ".") {
            if (!normalised.empty()) {
                normalised += '/';
            }
            normalised += part;
        }
        start = end + 1;
    }
    return normalised.empty() ? std::string() : "resource/" + normalised;
}

// A path parameter takes precedence: once it is present the voice table is not consulted, even if
// the path is refused. Without it the clip is looked up by its two table numbers.
void Client::playPlayerVoice(const tov::Command& command, const VoiceData& data, const VoicePath& path)
{
    std::string text;
    if (command.get(std::string(key::kPath), text)) {
        const std::string confined = confineResourcePath(text);
        // The context is held for the length of the call, so that the file manager stays valid
        // while the full path is built.
        const auto owner = context();
        if (!confined.empty() && owner && path) {
            path(owner->getFileManager().fullPath(confined));
        }
        return;
    }
    // A missing number and one that cannot be read both become -1, which the check below rejects.
    // Accepted values run from 0 to one less than each bound, so the table callback sees no index
    // outside them.
    const int32_t dirno = hasParam(command, key::kDirNo) ? decimalOr(param(command, key::kDirNo), -1) : -1;
    const int32_t kind = hasParam(command, key::kType) ? decimalOr(param(command, key::kType), -1) : -1;
    if (dirno < 0 || kind < 0 || dirno >= kVoiceTableBounds.first || kind >= kVoiceTableBounds.second) {
        return;
    }
    if (!m_voiceTable) {
        return;
    }
    if (const auto clip = m_voiceTable(dirno, kind); clip && clip->data && data) {
        data(clip->data, clip->size);
    }
}

void Client::onErrorCommand(const tov::Command& command)
{
    if (command.argCount() == 0) {
        return;
    }
    // A code that is no number means nothing here; the server's next error will.
    const std::optional<int32_t> code = leadingDecimal(command.getArg(0));
    if (!code) {
        return;
    }
    // Codes 0, 6, 7 and 8 keep the connection and only withdraw the match request. Codes 1, 2 and
    // 5 close it, and 1 also clears the web session. Each numeric code, listed or not, ends in the
    // error event after the switch.
    switch (*code) {
    case 0:
    case 6:
    case 7:
    case 8:
        if (const auto sight = getCurrentSight()) {
            sight->cancelMatchRequest();
        }
        break;
    case 1:
        closeConnection();
        m_web->clearSession();
        setFlags(kClosedByClient);
        break;
    case 2:
    case 5:
        closeConnection();
        setFlags(kClosedByClient);
        break;
    default:
        break;
    }
    const server::ErrorInfo error(server::ErrorInfo::kKindServer, 0, *code);
    postEvent(std::make_shared<event::ErrorEvent>(error.kind, error.code, error.detail, "", ""));
}

void Client::onSeatOnline(const tov::Command& command, bool online)
{
    const auto seated = findPlayer(command.getArg(1));
    if (!seated) {
        return;
    }
    // The seat is updated even when the user is not in the user map; the status change and the
    // event need the map entry.
    seated->setDisconnected(!online);
    const auto user = findUserInfo(seated->getUserId());
    if (!user) {
        return;
    }
    user->setStatus(UserInfo::kOnline, online);
    std::set<uint32_t> ids { user->pid };
    postEvent(online ? std::make_shared<event::OnlineUserEvent>(ids, std::set<uint32_t> {})
                     : std::make_shared<event::OnlineUserEvent>(std::set<uint32_t> {}, ids));
}

void Client::onBattleStatusCommand(const tov::Command& command)
{
    // The message gives the whole state: if the word is absent from every argument after the name,
    // an earlier permission is withdrawn.
    bool abortAllowed = false;
    for (size_t i = 1; i < command.argCount(); ++i) {
        abortAllowed = abortAllowed || command.getArg(i) == word::kCanAbort;
    }
    if (abortAllowed) {
        setFlags(kAbortAllowed);
    } else {
        clearFlags(kAbortAllowed);
    }
    if (const auto battle = getBattleSight()) {
        battle->onBattleStatus(abortAllowed);
    }
}

} // namespace kren::client
