#pragma once

// The names of the game-server messages, their parameter keys, the keys the
// game adds to library commands, and the fixed reply words. Every message
// travels as the library command "_ex_" (id 39) whose first argument is its
// name (see makeExCommand); comparisons are exact and case-sensitive. A
// received "_ex_" without arguments is no named message.

#include <cstddef>
#include <string_view>

namespace kren::server::message {

// Sent by the client.
inline constexpr std::string_view kLogin = "login";
inline constexpr std::string_view kBeginSession = "beginsession";
inline constexpr std::string_view kVoice = "voice";
inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kOffer = "offer";
inline constexpr std::string_view kInviteOk = "inviteok";
inline constexpr std::string_view kAbortGameReq = "abortgamereq";
inline constexpr std::string_view kUserInfo = "userinfo";

// Received from the server ("voice", "offer" and "userinfo" go both ways).
inline constexpr std::string_view kLoginOk = "loginok";
inline constexpr std::string_view kBeginSessionOk = "beginsessionok";
inline constexpr std::string_view kBattle = "battle";
inline constexpr std::string_view kAlreadyPlayingGame = "alreadyplayinggame";
inline constexpr std::string_view kRestoreFinish = "restorefinish";
inline constexpr std::string_view kPlayerInfo = "playerinfo";
inline constexpr std::string_view kResultVoice = "resultvoice";
inline constexpr std::string_view kInvite = "invite";
inline constexpr std::string_view kMatch = "match";
inline constexpr std::string_view kNotMatch = "notmatch";
inline constexpr std::string_view kOffered = "offered";
inline constexpr std::string_view kDisconnect = "disconnect";
inline constexpr std::string_view kReconnect = "reconnect";
inline constexpr std::string_view kBattleStatus = "battlestatus";
inline constexpr std::string_view kAbortGameResult = "abortgameresult";
inline constexpr std::string_view kFinalPoint = "finalpoint";
inline constexpr std::string_view kGameTime = "gametime";
inline constexpr std::string_view kFinishGame = "finishgame";

// Fewest arguments after the name that the rows with a bound need.
inline constexpr std::size_t kBattleMinArgs = 2; // area; game key
inline constexpr std::size_t kInviteMinArgs = 4; // also "match" and "notmatch"
inline constexpr std::size_t kOfferedMinCounts = 2;

} // namespace kren::server::message

namespace kren::server::key {

// Login.
inline constexpr std::string_view kPlatform = "platform";
inline constexpr std::string_view kVersion = "version";
inline constexpr std::string_view kEncUserId = "encuserid";
inline constexpr std::string_view kEncPassword = "encpassword";
// Voices.
inline constexpr std::string_view kDirNo = "dirno";
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kPath = "path";
// "beginsessionok".
inline constexpr std::string_view kReconnectGame = "reconnectgame";
// "battle".
inline constexpr std::string_view kGameMode = "gamemode";
inline constexpr std::string_view kCreatorUserId = "creatoruserid"; // read in base 10
inline constexpr std::string_view kCreatorUserName = "creatorusername";
inline constexpr std::string_view kSetId = "setid";
inline constexpr std::string_view kDeskId = "deskid";
inline constexpr std::string_view kRoundMax = "roundmax";
inline constexpr std::string_view kSutehaiWait = "sutehaiwait";
inline constexpr std::string_view kKamichaNakiWait = "kamichanakiwait";
inline constexpr std::string_view kTachaNakiWait = "tachanakiwait";
inline constexpr std::string_view kTenpaiWait = "tenpaiwait";
inline constexpr std::string_view kReadyWait = "readywait";
inline constexpr std::string_view kQuickGame = "quickGame";
inline constexpr std::string_view kDontMatchPlayer = "dontMatchPlayer";
inline constexpr std::string_view kDontInviteOffer = "dontInviteOffer";
inline constexpr std::string_view kInviteOnly = "inviteonly";
// "playerinfo", "offer".
inline constexpr std::string_view kRarity = "rarity";
inline constexpr std::string_view kMember = "member";
inline constexpr std::string_view kInvite = "invite";
// Added to the library's "player".
inline constexpr std::string_view kUserId = "userid";
inline constexpr std::string_view kImageKey = "imagekey";
inline constexpr std::string_view kVoiceKey = "voicekey";
inline constexpr std::string_view kResultVoiceKey = "resultvoicekey";
// Added to the library's "hello" (the game request).
inline constexpr std::string_view kGameId = "gameid";
inline constexpr std::string_view kArea = "area";
inline constexpr std::string_view kLevel = "level";

} // namespace kren::server::key

namespace kren::server::word {

inline constexpr std::string_view kTrue = "true"; // the value of every set flag
inline constexpr std::string_view kAccept = "accept";
inline constexpr std::string_view kReject = "reject";
inline constexpr std::string_view kFailed = "failed";
inline constexpr std::string_view kCanAbort = "canabort";
inline constexpr std::string_view kTypeA = "a";
inline constexpr std::string_view kTypeB = "b";
inline constexpr std::string_view kTypeD = "d";

// Tile lists of the rule presets.
inline constexpr std::string_view kManzuOnly = "1m2m3m4m5m6m7m8m9m";
inline constexpr std::string_view kTerminalsAndHonours = "1m9m1p9p1s9s1z2z3z4z5z6z7z";

} // namespace kren::server::word
