/*
 * Runs the battle screen: it builds the 3D table and the 2D battle UI, turns game-server commands
 * into table, sound and button changes, and sends the local player's answers back. A command
 * passes through onServerMessage, where the base class handles it before the switch reacts; a
 * prompt shows buttons or answers at once, and its countdown gives a default answer if nobody
 * acts. The battle flags carry state between these steps, such as whether a hand is running or the
 * idle watch is on. Camera callbacks come from the capture thread, and connection notices are
 * posted from the socket thread to the frame thread. Teardown is staged: onUnload asks the scene
 * to release, canDispose waits for that, and onDispose drops it.
 */
#include "kren/battle/BattleSight.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/camera/PerspectiveCamera.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/event/InputEvent.h"
#include "engine/level/LevelNode.h"
#include "engine/render/ImageResource.h"
#include "engine/resource/ResourceManager.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleScene.h"
#include "kren/battle/BattleUi.h"
#include "kren/battle/DiceManager.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/battle/RichiManager.h"
#include "kren/battle/Score.h"
#include "kren/capture/Capture.h"
#include "kren/capture/CaptureModule.h"
#include "kren/client/session/Client.h"
#include "kren/event/AbortBattleEvent.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/ProfileImageEvent.h"
#include "kren/framework/AreaInfo.h"
#include "kren/framework/ComponentNode.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/render/ImageBridge.h"
#include "kren/resource/DialogTypes.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/server/Config.h"
#include "kren/server/ExCommand.h"
#include "kren/sound/PlayRequest.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/UiManager.h"
#include "tov/Command.h"
#include "tov/mj/Tile.h"

#include <chrono>
#include <glm/mat4x4.hpp>
#include <thread>

namespace kren::battle {

namespace {

// The invitation, match and not-match notices the scene base shows, by kind.
constexpr std::int32_t inviteKind = 0;
constexpr std::int32_t matchKind = 1;
constexpr std::int32_t notMatchKind = 2;

// The fields are filled by position, so callers must keep the order fade-out, delay, volume,
// fade-in. For example music(0.5f, 0.0f, 0.5f, 0.2f) in endHand means half volume with no delay.
sound::PlayRequest music(float fadeOut, float delay, float volume, float fadeIn)
{
    return sound::PlayRequest { fadeOut, delay, volume, fadeIn };
}

// The voice of a declaration's word; -1 for words without one.
std::int32_t voiceType(std::int32_t wordId)
{
    // These numbers pick the clip in the sound player's voice table and are also sent out through
    // sendVoice, so renumbering one changes both. Words that fall to the default give -1, which
    // makes playVoice return without playing or sending.
    switch (wordId) {
    case tov::kCmdChi:
        return 0;
    case tov::kCmdKan:
        return 1;
    case tov::kCmdNoten:
        return 2;
    case tov::kCmdPon:
        return 3;
    case tov::kCmdRichi:
        return 4;
    case tov::kCmdRon:
        return 5;
    case tov::kCmdTenpai:
        return 6;
    case tov::kCmdTsumo:
        return 7;
    default:
        return -1;
    }
}

// The last resort of now(), used with neither a clock set nor a context. A steady clock does not
// jump when the system time is changed, which the elapsed-time checks depend on.
std::int64_t systemSteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// --- the capture listener (capture thread)

void BattleSight::CaptureListener::onFrame(std::shared_ptr<render::Image> picture, const cv::Point& point)
{
    // Runs on the capture thread, so the client and the local player can both be absent, for
    // instance before seating. The picture is then dropped and a later frame gets its chance.
    const auto client = m_sight->getClient();
    if (!client) {
        return;
    }
    if (const auto local = std::dynamic_pointer_cast<Player>(client->getLocalPlayer())) {
        local->setPortraitImage(picture, glm::ivec2(point.x, point.y));
    }
}

// Turns the picture into JPEG bytes and leaves them with the client for upload, along with the
// point. A missing picture or a failed or empty encoding stores nothing. The casts to unsigned
// expect coordinates that are not negative.
void BattleSight::CaptureListener::onSendFrame(std::shared_ptr<render::Image> picture, const cv::Point& point)
{
    const auto client = m_sight->getClient();
    if (!client || !picture) {
        return;
    }
    auto bytes = render::encodeJpeg(picture->picture());
    if (!bytes || bytes->empty()) {
        return;
    }
    client->storeBinary(
        std::move(bytes), { static_cast<std::uint32_t>(point.x), static_cast<std::uint32_t>(point.y) }, 0);
}

// Reports a pause while the client still has an upload in flight, so progress of the upload is
// what ends the pause. Without a client it reports false.
bool BattleSight::CaptureListener::isPaused()
{
    const auto client = m_sight->getClient();
    return client && client->isUploadInFlight();
}

// --- construction

BattleSight::BattleSight(std::weak_ptr<framework::Context> context, std::int32_t area)
    : sight::Sight(std::move(context))
    , m_area(area)
{
}

// The camera stops first because its listener was built from a plain `this` and calls into the
// sight from the capture thread. The other members are then dropped in an explicit order, with the
// scene last.
BattleSight::~BattleSight()
{
    stopCamera();
    m_battleUi.reset();
    m_seatLayer.reset();
    m_lastDiscard.reset();
    m_wipeFrame.reset();
    m_scene.reset();
}

// Gives null when no shared pointer owns the sight, which is the case in the constructor and the
// destructor. The static cast is enough because the object is known to be a BattleSight.
std::shared_ptr<BattleSight> BattleSight::selfBattle()
{
    return std::static_pointer_cast<BattleSight>(weak_from_this().lock());
}

// The set clock wins, then the context's clock, then the system's. Results are subtracted from
// stored times such as m_lastInputTime and m_localAttachTime, so the source should not change
// while the sight runs; two sources need not share a starting point.
std::int64_t BattleSight::now() const
{
    if (m_clock) {
        return m_clock();
    }
    if (const auto context = getContext()) {
        return context->steadyNanoseconds();
    }
    return systemSteadyNow();
}

// --- lifecycle

void BattleSight::onCreate()
{
    sight::Sight::onCreate();
    playMusic(battleMusic, music(0.5f, 0.0f, 1.0f, 0.0f));
    prepareCapture();

    const std::shared_ptr<BattleSight> self = selfBattle();
    // The scene and the UI receive the sight itself, which is why they are made here and not in
    // the constructor, where selfBattle would still be null.
    m_scene = std::make_shared<BattleScene>(self);
    m_scene->buildTable();
    addChild(m_scene);

    createUiManager();
    // The battle UI exists only if there is a UI manager, so createUiManager has to come first.
    // Without one m_battleUi stays null, and the rest of the class tests it before use.
    if (const auto& manager = getUiManager()) {
        m_battleUi = std::make_shared<BattleUi>(manager, self);
        m_battleUi->load(std::string(resource::ui::battle2dLevel));
        addChild(m_battleUi);
    }
    createWindows();
    createDevelopmentMenu();

    const auto context = getContext();
    if (context) {
        context->enableLoadingMarkAuto();
        auto& resources = context->getResourceManager();
        const std::string path(resource::ui::wipeFrame);
        // An image already registered under this path is reused. Only when there is none, or it is
        // of another type, is a new resource made and requested.
        m_wipeFrame = std::dynamic_pointer_cast<zek::render::ImageResource>(resources.find(path));
        if (!m_wipeFrame) {
            m_wipeFrame = std::make_shared<zek::render::ImageResource>(path);
            resources.request(m_wipeFrame);
        }
    }
    // Starts the idle time at creation. Left at zero, the first difference would be measured from
    // the clock's own origin.
    m_lastInputTime = now();
}

// Holds loading back until the scene's content is there, because onLoad starts the scene. A sight
// without a scene waits just for the base class.
bool BattleSight::canLoad() const
{
    return (!m_scene || m_scene->isLoaded()) && sight::Sight::canLoad();
}

void BattleSight::onLoad()
{
    sight::Sight::onLoad();
    if (m_scene) {
        m_scene->start();
    }
    // The scores made in attachPlayer become children of this layer, so onUnload can take them out
    // of the tree together by removing one node.
    m_seatLayer = std::make_shared<framework::ComponentNode>(std::weak_ptr<sight::Sight>(selfBattle()));
    addChild(m_seatLayer);
    if (m_battleUi) {
        m_battleUi->setup();
        // The seat marks begin suppressed. A plate or mark missing from the level is passed over,
        // so a level without them still loads.
        for (const std::uint32_t seat : seatNodes) {
            if (const auto node = m_battleUi->findNode(0, seat)) {
                if (const auto mark = node->findObject(seatMarkObject)) {
                    BattleUi::suppress(mark, true);
                }
            }
        }
    }
}

void BattleSight::onEntered()
{
    sight::Sight::onEntered();
    if (const auto context = getContext()) {
        context->enableAchievementPop();
    }
}

void BattleSight::onLeave()
{
    // Leaving just asks the capture to stop; the full stop and the dropping of the capture follow
    // in onUnload through stopCamera.
    if (m_capture) {
        m_capture->requestStop();
    }
    sight::Sight::onLeave();
    if (m_battleUi) {
        m_battleUi->removeResult();
        m_battleUi->removeCountDown();
        m_battleUi->hideTip();
    }
}

void BattleSight::onUnload()
{
    if (m_battleUi) {
        m_battleUi->closeLevel();
    }
    sight::Sight::onUnload();
    stopCamera();
    if (m_seatLayer) {
        removeChild(m_seatLayer.get());
        m_seatLayer.reset();
    }
    if (const auto client = getClient()) {
        client->resetRankings();
    }
    // The scene must stay a child at this point, because its release happens in its next render.
    // Removing it now would leave the released flag unset, and canDispose would go on returning
    // false.
    if (m_scene) {
        m_scene->requestRelease();
    }
}

// Becomes true once the window thread has released the scene's GPU content, or at once if there
// never was a scene. onDispose relies on this before it removes and drops the node.
bool BattleSight::canDispose() const
{
    return !m_scene || m_scene->isReleased();
}

void BattleSight::onDispose()
{
    sight::Sight::onDispose();
    if (m_scene) {
        removeChild(m_scene.get());
        m_scene.reset();
    }
}

// --- the seat players

void BattleSight::addPlayer(const std::shared_ptr<tov::mj::Player>& added)
{
    const auto player = std::dynamic_pointer_cast<Player>(added);
    if (!player) {
        return;
    }
    attachPlayer(player);
    if (player->isLocal()) {
        startCamera();
        // Opens the quiet period that afterServerMessage uses for join sounds. Until this is set
        // the value 0 means that the local player has not been attached, and joins make no sound.
        m_localAttachTime = now();
    }
    if (m_battleUi) {
        m_battleUi->onPlayerAdded();
    }
}

void BattleSight::attachPlayer(const std::shared_ptr<Player>& player)
{
    if (!m_battleUi) {
        return;
    }
    // The new player takes over the UI's current blink phase, so its blinking starts in step with
    // what is already on screen.
    player->setBlinkPhase(m_battleUi->isBlinkOn());
    // The mask keeps the index within 0 to 3 even for a relative seat outside that range; -1 & 3
    // gives 3, for example.
    const auto plate = m_battleUi->findNode(0, seatNodes[player->relativeSeat() & 3]);
    auto score = std::make_shared<Score>(player, plate);
    player->setScore(score);
    if (m_seatLayer) {
        m_seatLayer->addChild(score);
    }
    if (player->isLocal()) {
        const auto context = getContext();
        if (const auto portrait = m_battleUi->findObject(localPortraitObject)) {
            player->attachPortrait(portrait, wipeFrame());
            // In layout 2 the portrait is attached as usual and then suppressed, and the two
            // wide-layout objects swap visibility. showPointChange treats the same layout as a
            // special case.
            if (battleLayout(context.get()) == 2) {
                BattleUi::suppress(portrait, true);
                if (const auto hidden = m_battleUi->findObject(wideHiddenObject)) {
                    BattleUi::suppress(hidden, true);
                }
                if (const auto shown = m_battleUi->findObject(wideShownObject)) {
                    BattleUi::suppress(shown, false);
                }
            }
        }
    }
    if (m_scene) {
        m_scene->addPortrait(player);
    }
}

void BattleSight::startCamera()
{
    const auto context = getContext();
    if (!context) {
        return;
    }
    // Any earlier capture is stopped before a new listener and capture replace it, so a second
    // call does not leave two captures delivering pictures.
    stopCamera();
    // The listener is given a plain `this` and does not keep the sight alive. stopCamera must
    // therefore have run before the sight is destroyed, which the destructor ensures.
    m_captureListener = std::make_shared<CaptureListener>(this);
    const auto client = getClient();
    // Pass-through is allowed just for a private game. With no client the answer is false, the
    // stricter choice.
    m_capture = makeCapture(m_captureListener, client && client->isPrivateGame());
    if (m_capture) {
        m_capture->start();
    }
}

void BattleSight::prepareCapture()
{
    capture::prepareCaptureModule();
}

std::unique_ptr<capture::Capture> BattleSight::makeCapture(
    const std::shared_ptr<CaptureListener>& listener, bool allowPassThrough)
{
    return std::make_unique<capture::Capture>(getContext(), listener, allowPassThrough);
}

// Stops the capture before dropping it, and drops the listener last, since the running capture
// calls it. Calling this again is harmless because a missing capture is skipped; onUnload,
// startCamera and the destructor all use it.
void BattleSight::stopCamera()
{
    if (m_capture) {
        m_capture->stop();
        m_capture.reset();
    }
    m_captureListener.reset();
}

void BattleSight::pauseCamera()
{
    if (m_capture) {
        m_capture->pause();
    }
}

void BattleSight::resumeCamera()
{
    if (m_capture) {
        m_capture->resume();
    }
}

void BattleSight::disableCameraSending()
{
    if (m_capture) {
        m_capture->disableSending();
    }
}

// --- the client's notices

void BattleSight::holdInvites()
{
    // Keeps further invitations back and closes the one on screen. The hold lasts until startHand
    // lifts it, which it does when the game can still be aborted.
    setSceneFlags(holdInvitesFlag);
    closeInviteDialogById(inviteKind);
}

void BattleSight::holdMatchNotices()
{
    // Covers both the match and the not-match notices. The client's queue is emptied as well, so
    // notices already waiting do not turn up afterwards.
    setSceneFlags(holdMatchFlag | holdNotMatchFlag);
    closeInviteDialogById(matchKind);
    closeInviteDialogById(notMatchKind);
    if (const auto client = getClient()) {
        client->clearMatchQueue();
    }
}

void BattleSight::onGameEnd(const std::vector<std::shared_ptr<tov::mj::Player>>& standings)
{
    setBattleFlag(betweenHandsFlag);
    if (m_battleUi) {
        std::vector<std::shared_ptr<Player>> players;
        // The order of the standings is kept. Null entries and players of another type are left
        // out, so the result may receive fewer entries than were passed in.
        for (const auto& seat : standings) {
            if (auto player = std::dynamic_pointer_cast<Player>(seat)) {
                players.push_back(std::move(player));
            }
        }
        m_battleUi->showFinalResult(players);
    }
    // With this flag down, the next ready prompt marks the player ready instead of opening the
    // next-hand panel; see onReadyPrompt.
    clearBattleFlag(gameStartedFlag);
    holdInvites();
}

void BattleSight::onBattleStatus(bool abortAllowed)
{
    // An allowed abort does not lift an existing hold here. That is left to startHand, which
    // checks canAbort at the beginning of a hand.
    if (!abortAllowed) {
        holdInvites();
    }
}

// Both conditions must hold: the client's abort flag is set, and its state is seated or started. A
// flag left set in another state therefore does not enable the abort.
bool BattleSight::canAbort() const
{
    const auto client = getClient();
    if (!client || !client->hasFlag(client::Client::kAbortAllowed)) {
        return false;
    }
    const std::int32_t state = client->clientState();
    return state == tov::client::Client::kStateSeated || state == tov::client::Client::kStateStarted;
}

// --- hands

const char* BattleSight::handMusic() const
{
    const auto client = getClient();
    return client && client->isAllLast() ? allLastMusic : battleMusic;
}

void BattleSight::startHand()
{
    const auto client = getClient();
    // Work for the first hand of this sight. The flag is set at once so later hands skip it, and
    // the rating stored is the one from before the game rather than from between two hands.
    if ((battleFlags() & firstHandFlag) == 0) {
        setBattleFlag(firstHandFlag);
        holdMatchNotices();
        if (client) {
            client->storeRatingBeforeGame();
        }
    }
    if (canAbort()) {
        clearSceneFlags(holdInvitesFlag);
        showNextInvite();
    }
    // The old wall and dice are cleared at the start of the hand, before a later dice command
    // rolls again and sets the new wall break.
    if (m_scene) {
        if (const auto& tiles = m_scene->tiles()) {
            tiles->resetWall();
        }
        if (const auto& dice = m_scene->dice()) {
            dice->clear();
        }
    }
    if (m_battleUi && client) {
        m_battleUi->showRoundInfo(*client);
    }
    clearBattleFlag(betweenHandsFlag);
    const char* track = handMusic();
    // This compares pointers, not text. It works because handMusic returns allLastMusic itself;
    // building a new string there would make the test fail. For the all-last track the request is
    // a fade-out of 0.5, a delay of 1.0, full volume and a fade-in of 0.2.
    const bool allLast = track == allLastMusic;
    playMusic(track, music(0.5f, allLast ? 1.0f : 0.0f, 1.0f, 0.2f));
    // From here the inactivity watch runs and join sounds are muted, until a win or a draw clears
    // the flag.
    setBattleFlag(handInProgressFlag);
    // Lets endHand lower the music once more for this hand.
    clearBattleFlag(musicLoweredFlag);
}

// Replays the current track at half volume, once per hand. Several players may declare tenpai or
// noten and a prompt may come too, and each of these calls endHand; the flag makes the later calls
// return without restarting the track.
void BattleSight::endHand()
{
    if ((battleFlags() & musicLoweredFlag) != 0) {
        return;
    }
    setBattleFlag(musicLoweredFlag);
    playMusic(handMusic(), music(0.5f, 0.0f, 0.5f, 0.2f));
}

void BattleSight::showPointChange(Player& player)
{
    const auto context = getContext();
    if (battleLayout(context.get()) != 2) {
        player.playPointChange();
    }
}

void BattleSight::playMusic(const std::string& path, const sound::PlayRequest& request)
{
    if (auto* sound = getSoundPlayer()) {
        sound->playBgm(path, request, false);
    }
}

void BattleSight::playEffect(std::uint32_t id, float volume)
{
    playSound(id, volume);
}

void BattleSight::playVoice(std::int32_t wordId)
{
    // The option chooses the voice folder and the word chooses the clip within it. Words without a
    // voice end here, so nothing is sent for them either.
    const std::int32_t type = voiceType(wordId);
    const auto context = getContext();
    if (type < 0 || !context) {
        return;
    }
    const std::int32_t folder = context->getOption().voiceDir.load();
    if (auto* sound = getSoundPlayer()) {
        const auto clip = sound->voiceTable(folder, type);
        if (!clip.empty()) {
            sound->playVoiceData(clip.data(), clip.size());
        }
    }
    // Sent even if the local clip was empty or there is no sound player, so the announcement to
    // others does not depend on local playback.
    if (const auto client = getClient()) {
        client->sendVoice(folder, type);
    }
}

// --- game-server commands

void BattleSight::removePromptUi()
{
    if (m_battleUi) {
        m_battleUi->hideButtons();
        m_battleUi->removeCountDown();
        m_battleUi->hideTip();
    }
}

bool BattleSight::onServerMessage(const tov::Command& command)
{
    // Holds the sight for the whole call, since something done while handling the command could
    // drop the last other reference to it.
    const std::shared_ptr<BattleSight> keep = selfBattle();
    const auto client = getClient();
    // The hands are sorted before the base class handles the command. The callback is empty
    // because nothing here has to wait for the sorting, and empty seats are skipped.
    if (command.id() == tov::kCmdTsumo && client) {
        for (std::int32_t seat = 0; seat < client->seatCount(); ++seat) {
            if (const auto player = getPlayer(seat)) {
                player->sortHand([] {});
            }
        }
    }
    if (server::isExCommand(command, "abortgameresult")) {
        // The arguments from index 1 on are searched for \"failed\", and one match is enough. A
        // reply without that word counts as a successful abort.
        bool failed = false;
        for (std::size_t i = 1; i < command.argCount(); ++i) {
            failed = failed || command.getArg(i) == "failed";
        }
        if (failed) {
            onAbortFailed();
            showDialog(resource::dialog::abortFailed);
        } else {
            onGameAborted();
            showDialog(resource::dialog::gameAborted);
        }
    }
    // A command with a number ends a call selection the local player may have open, before the
    // base class handles it. Commands numbered 0 leave the selection alone.
    if (command.number() != 0) {
        if (const auto local = localPlayer()) {
            local->cancelCall();
        }
    }
    if (!sight::Sight::onServerMessage(command)) {
        return false;
    }
    // Commands numbered 0 stop here: the base class has handled them, and they must not take away
    // the buttons and countdown of a prompt that is still open.
    if (command.number() == 0) {
        return true;
    }
    // The old prompt's buttons and countdown go before the switch, because a prompt case below may
    // put up new ones that this call would otherwise remove.
    removePromptUi();

    switch (command.id()) {
    case tov::kCmdGameStart:
        if (m_battleUi) {
            m_battleUi->onGameStart();
        }
        setBattleFlag(gameStartedFlag);
        if (client) {
            client->consumeAcceptedOffer(client->getBattleGameKey());
        }
        break;
    case tov::kCmdKyokuStart:
        startHand();
        break;
    case tov::kCmdKyokuEnd:
        if (m_scene && m_scene->richiSticks()) {
            m_scene->richiSticks()->removeAllChildren();
        }
        if (m_battleUi) {
            m_battleUi->onHandEnd();
        }
        break;
    case tov::kCmdReadyPrompt:
        onReadyPrompt(command);
        break;
    case tov::kCmdPoint: {
        const std::string& amount = command.getArg(1);
        // The sign tells a change from a total. An amount such as \"+8000\" or \"-1000\" animates
        // the player's points, while \"25000\" does not. The empty test must come first, as
        // amount[0] is read after it.
        if (!amount.empty() && (amount[0] == '+' || amount[0] == '-') && client) {
            if (const auto player
                = std::dynamic_pointer_cast<Player>(client->findPlayer(command.getArg(0)))) {
                showPointChange(*player);
            }
        }
        break;
    }
    case tov::kCmdDice:
        // The roll's total decides where the dealer's wall is broken, so the dice go first. If
        // either the dice or the tiles are missing, neither step is taken.
        if (m_scene && m_scene->dice() && m_scene->tiles() && client) {
            const std::int32_t total = m_scene->dice()->roll(command);
            m_scene->tiles()->setWallBreak(client->dealer(), total);
        }
        break;
    case tov::kCmdDora:
        // The table shows the indicator (argument 1); the game state keeps the dora itself (argument 0).
        if (m_scene && m_scene->tiles()) {
            m_scene->tiles()->showDora(tov::mj::parseTile(command.getArg(1)));
        }
        break;
    case tov::kCmdUraDora:
        if (m_scene && m_scene->tiles()) {
            m_scene->tiles()->showUraDora(tov::mj::parseTile(command.getArg(1)));
        }
        break;
    case tov::kCmdSutehaiPrompt:
        onSutehaiPrompt(command);
        break;
    case tov::kCmdNakiPrompt:
        onNakiPrompt(command);
        break;
    case tov::kCmdSay:
        if (client) {
            if (const auto player
                = std::dynamic_pointer_cast<Player>(client->findPlayer(command.getArg(0)))) {
                onSay(player, tov::commandIdByName(command.getArg(1)));
            }
        }
        break;
    case tov::kCmdAgari:
        // Clearing the flag ends the inactivity watch, so a player reading the result is not
        // counted as idle. The music is lowered and invitations are held back until a later hand.
        clearBattleFlag(handInProgressFlag);
        setBattleFlag(betweenHandsFlag);
        if (m_battleUi) {
            m_battleUi->showWinResult(command);
        }
        endHand();
        holdInvites();
        break;
    case tov::kCmdRyukyoku:
        // The music is not touched in this case. For a draw it is lowered by endHand calls in
        // onTenpaiPrompt and in onSay for the tenpai and noten words.
        clearBattleFlag(handInProgressFlag);
        setBattleFlag(betweenHandsFlag);
        if (m_battleUi) {
            m_battleUi->showDrawResult();
        }
        holdInvites();
        break;
    case tov::kCmdTenpaiPrompt:
        onTenpaiPrompt(command);
        break;
    case tov::kCmdRichi:
        if (client) {
            if (const auto player
                = std::dynamic_pointer_cast<Player>(client->findPlayer(command.getArg(0)))) {
                if (m_scene && m_scene->richiSticks()) {
                    m_scene->richiSticks()->placeStick(player->relativeSeat());
                }
            }
        }
        // The sound and the music change do not depend on finding the player; a failed lookup
        // costs just the stick on the table.
        playEffect(richiSound, 1.0f);
        playMusic(richiMusic, music(0.5f, 0.5f, 1.0f, 0.0f));
        break;
    default:
        break;
    }
    return true;
}

void BattleSight::afterServerMessage(const tov::Command& command)
{
    const auto client = getClient();
    if (command.id() == tov::kCmdPlayer && client) {
        const auto player = std::dynamic_pointer_cast<Player>(client->findPlayer(command.getArg(0)));
        // Joins make no sound for the local player, for members, or before the local player has
        // been attached. The early return also leaves the attach time unchanged.
        if (!player || player->isLocal() || player->isMember() || m_localAttachTime == 0) {
            return;
        }
        if ((battleFlags() & handInProgressFlag) != 0) {
            return;
        }
        const std::int64_t at = now();
        // Players arriving in a burst stay silent, because the time moves on with each arrival.
        // With the local player attached at 10.0 s, joins at 10.4 s and 11.1 s are silent (gaps of
        // 0.4 and 0.7 s), and one at 12.5 s is heard (1.4 s).
        if (at - m_localAttachTime >= 1'000'000'000) {
            const bool pro = player->isPro();
            playEffect(pro ? proJoinSound : joinSound, 1.0f);
            if (m_scene) {
                // Red for a pro, white for others, at an eighth of full strength. The flash fades
                // over one second, so halfway through its alpha is 0.0625.
                m_scene->flash(
                    pro ? glm::vec4(1.0f, 0.0f, 0.0f, 0.125f) : glm::vec4(1.0f, 1.0f, 1.0f, 0.125f), 1.0f);
            }
        }
        m_localAttachTime = at;
    } else if (command.id() == tov::kCmdTsumo && m_battleUi) {
        m_battleUi->showWallCount();
        m_battleUi->updateWallCount();
    }
}

void BattleSight::onSay(const std::shared_ptr<Player>& player, std::int32_t wordId)
{
    const auto client = getClient();
    // The speaker alone keeps a turn mark: the others are cleared first, then the speaker's is
    // set.
    if (client) {
        client->clearTurnMarksExcept(player->seat());
    }
    player->setTurnMark(true);
    if (m_battleUi) {
        m_battleUi->showAnnouncement(player->relativeSeat(), static_cast<std::uint32_t>(wordId));
    }
    // Just the player at relative seat 0 triggers the voice, and playVoice also sends it on.
    // Without this test the words of other players would be sent out again from here.
    if (player->relativeSeat() == 0) {
        playVoice(wordId);
    }
    switch (wordId) {
    case tov::kCmdRon:
        if (client) {
            // A ron is paid by the player who discarded, so the point display of the turn player
            // is shown along with the winner's.
            if (const auto turn = std::dynamic_pointer_cast<Player>(client->getTurnPlayer())) {
                showPointChange(*turn);
            }
        }
        showPointChange(*player);
        break;
    case tov::kCmdTenpai:
        endHand();
        break;
    case tov::kCmdNoten:
        player->layDownHand();
        endHand();
        break;
    default:
        showPointChange(*player);
        break;
    }
}

// --- prompts and answers

void BattleSight::sendAnswer(std::int32_t commandId)
{
    if (const auto client = getClient()) {
        client->sendCommand(tov::Command(commandId));
    }
}

void BattleSight::sendAutoDiscard()
{
    if (const auto client = getClient()) {
        client->sendAutoDiscard();
    }
}

void BattleSight::onSutehaiPrompt(const tov::Command& command)
{
    const auto client = getClient();
    if (client) {
        client->clearTurnMarks();
        client->markLocalPlayerActive();
    }
    const bool tsumo = command.hasNameArg(tov::kCmdTsumo);
    // With the auto toggle on, an offered tsumo is taken at once and no button or timer appears.
    if (m_battleUi && m_battleUi->isAutoToggleOn() && tsumo) {
        sendAnswer(tov::kCmdTsumo);
        return;
    }
    const auto local = client ? client->getLocalPlayer() : nullptr;
    // Discards without asking when a tile has been drawn and no tsumo is offered. The discard
    // toggle is enough by itself; a player in riichi also needs a prompt without arguments, so an
    // offered ankan, which arrives as an argument, still brings up its button.
    if (local && local->drawnTile() != nullptr && !tsumo) {
        const bool autoDiscard = m_battleUi && m_battleUi->isDiscardToggleOn();
        if (autoDiscard || (local->isRiichi() && command.argCount() == 0)) {
            sendAutoDiscard();
            return;
        }
    }
    if (!m_battleUi) {
        return;
    }
    bool shown = false;
    if (tsumo) {
        m_battleUi->showButton(tov::kCmdTsumo);
        shown = true;
    }
    if (command.hasKey("richi")) {
        m_battleUi->showButton(tov::kCmdRichi);
        shown = true;
    }
    // The concealed and the added kan share one button, so having both on offer still shows a
    // single kan.
    if (command.hasNameArg(tov::kCmdAnkan) || command.hasNameArg(tov::kCmdKakan)) {
        m_battleUi->showButton(tov::kCmdKan);
        shown = true;
    }
    // A plain discard turn, with nothing special to choose, stays silent.
    if (shown) {
        playEffect(promptSound, 1.0f);
    }
    const auto config = client ? client->getConfig() : nullptr;
    const std::weak_ptr<BattleSight> weak = selfBattle();
    // The timer runs even when no button was shown. Letting it expire discards automatically and
    // sets idleWatchFlag, which is what makes watchInactivity begin counting. The weak pointer
    // keeps the timer from extending the sight's life.
    m_battleUi->startTimer(static_cast<std::int32_t>(config ? config->discardWait : 0), [weak] {
        if (const auto sight = weak.lock()) {
            sight->sendAutoDiscard();
            sight->setBattleFlag(idleWatchFlag);
        }
    });
}

bool BattleSight::decideCallButtons(const tov::Command& prompt) const
{
    // The checks go by priority. A ron is shown whatever the filter or toggles say; next a call
    // filter, if the player set one, decides alone; without a filter the no-call toggle suppresses
    // the buttons.
    if (prompt.hasNameArg(tov::kCmdRon)) {
        return true;
    }
    const auto local = localPlayer();
    if (local && local->hasCallFilter()) {
        return local->callUsesFilter(tov::mj::parseTile(prompt.getArg(0)), prompt.hasNameArg(tov::kCmdPon),
            prompt.hasNameArg(tov::kCmdChi), prompt.hasNameArg(tov::kCmdKan));
    }
    return !(m_battleUi && m_battleUi->isNoCallToggleOn());
}

void BattleSight::onNakiPrompt(const tov::Command& command)
{
    if (m_battleUi && m_battleUi->isAutoToggleOn() && command.hasNameArg(tov::kCmdRon)) {
        sendAnswer(tov::kCmdRon);
        return;
    }
    if (decideCallButtons(command)) {
        showCallButtons(command);
        return;
    }
    const std::weak_ptr<BattleSight> weak = selfBattle();
    // A refusal is not sent at once. After the delay, 0.2 without a UI, the decision is made
    // again, so a toggle or filter changed in the meantime can still bring up the buttons instead
    // of a pass.
    const double delay = m_battleUi ? m_battleUi->getPassDelay() : 0.2;
    timers().addTimer(Time { delay, 1.0 }, [weak, command] {
        const auto sight = weak.lock();
        if (!sight) {
            return;
        }
        if (sight->decideCallButtons(command)) {
            sight->showCallButtons(command);
        } else {
            sight->passCall();
        }
    });
}

void BattleSight::passCall()
{
    sendAnswer(tov::kCmdNo);
}

void BattleSight::showCallButtons(const tov::Command& prompt)
{
    const auto client = getClient();
    if (client) {
        client->markTurnPlayerActive();
        client->markLocalPlayerActive();
    }
    if (!m_battleUi) {
        return;
    }
    // Button 0 is shown whatever the prompt offers, while the loop adds just the calls it names.
    m_battleUi->showButton(0);
    for (const std::int32_t id : { tov::kCmdRon, tov::kCmdKan, tov::kCmdPon, tov::kCmdChi }) {
        if (prompt.hasNameArg(id)) {
            m_battleUi->showButton(static_cast<std::uint32_t>(id));
        }
    }
    const auto config = client ? client->getConfig() : nullptr;
    // The wait depends on the seat: the client's next-seat test selects callWaitLeft, otherwise
    // callWaitOthers applies. Without a configuration it is 0.
    const bool left = client && client->isLocalNextSeat();
    const std::int64_t wait = config ? (left ? config->callWaitLeft : config->callWaitOthers) : 0;
    const std::weak_ptr<BattleSight> weak = selfBattle();
    // Running out of time counts as a refusal, in contrast to the tenpai prompt, where it answers
    // tenpai.
    m_battleUi->startAnchoredCountDown(static_cast<std::int32_t>(wait), BattleUi::buttonRowAnchor, [weak] {
        if (const auto sight = weak.lock()) {
            sight->sendAnswer(tov::kCmdNo);
        }
    });
    playEffect(promptSound, 1.0f);
    m_battleUi->showTip(getText(callTipText));
}

void BattleSight::onTenpaiPrompt(const tov::Command&)
{
    const auto context = getContext();
    // 1 answers tenpai and 2 answers noten without asking; 0 asks the player. A missing context is
    // treated as 0, so the choice is not made on the player's behalf.
    const std::int32_t choice = context ? context->getOption().battleTenpai.load() : 0;
    if (choice == 1) {
        sendAnswer(tov::kCmdTenpai);
    } else if (choice == 2) {
        sendAnswer(tov::kCmdNoten);
    } else if (choice == 0) {
        const auto client = getClient();
        if (client) {
            client->clearTurnMarks();
            client->markLocalPlayerActive();
        }
        if (m_battleUi) {
            m_battleUi->showButton(tov::kCmdTenpai);
            m_battleUi->showButton(tov::kCmdNoten);
            const auto config = client ? client->getConfig() : nullptr;
            const std::weak_ptr<BattleSight> weak = selfBattle();
            m_battleUi->startAnchoredCountDown(static_cast<std::int32_t>(config ? config->tenpaiWait : 0),
                BattleUi::buttonRowAnchor, [weak] {
                    if (const auto sight = weak.lock()) {
                        sight->sendAnswer(tov::kCmdTenpai);
                    }
                });
            playEffect(promptSound, 1.0f);
        }
    }
    // The hand is over whichever way the prompt was answered, so the music is lowered even while
    // the buttons are still waiting.
    endHand();
}

void BattleSight::onReadyPrompt(const tov::Command&)
{
    const auto client = getClient();
    // The request counts for one prompt and is cleared straight away. If the game can no longer be
    // aborted, there is nothing to ask and yes is sent at once; otherwise the ready dialog gives
    // the player a last chance to back out.
    if ((battleFlags() & startRequestedFlag) != 0) {
        clearBattleFlag(startRequestedFlag);
        if (!canAbort()) {
            sendAnswer(tov::kCmdYes);
            return;
        }
        sight::Sight::showDialog(resource::dialog::ready);
        holdMatchNotices();
        holdInvites();
        if (client) {
            // The client stores this callback, so capturing a shared pointer to the client would
            // make it own itself. onEvent clears the callback when the ready dialog closes.
            const std::weak_ptr<client::Client> weakClient = client;
            client->setReturnCallback([weakClient] {
                if (const auto held = weakClient.lock()) {
                    held->sendAbortRequest();
                    // The request gets its chance to leave before the connection goes.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
            });
        }
        if (m_battleUi) {
            const auto config = client ? client->getConfig() : nullptr;
            const std::weak_ptr<BattleSight> weak = selfBattle();
            // If the player does nothing, the dialog is closed and the answer is yes, so the game
            // starts by default.
            m_battleUi->startAnchoredCountDown(
                static_cast<std::int32_t>(config ? config->readyWait : 0), readyDialogAnchor, [weak] {
                    if (const auto sight = weak.lock()) {
                        sight->closeDialog(resource::dialog::ready);
                        sight->sendAnswer(tov::kCmdYes);
                    }
                });
        }
        return;
    }
    if (!m_battleUi) {
        return;
    }
    // Before the game has started, a ready prompt just sets the ready mark; between hands it opens
    // the panel for the next hand.
    if ((battleFlags() & gameStartedFlag) != 0) {
        m_battleUi->showConfirmPanel(nextHandText, 10);
    } else {
        m_battleUi->markReady(0x1);
    }
}

// --- events, inactivity and hooks

void BattleSight::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    // Keeps the sight alive through the frame, as updating the base class may run tasks that let
    // go of it.
    const std::shared_ptr<BattleSight> keep = selfBattle();
    sight::Sight::onUpdate(context);
    // Players are advanced once the sight has loaded. Without a context the step is 0 seconds, so
    // they are updated but no time passes for them.
    if (const auto game = getGame(); game && isLoaded()) {
        const double frame = context ? context->frameTime().seconds() : 0.0;
        for (std::int32_t seat = 0; seat < game->seatCount(); ++seat) {
            if (const auto player = getPlayer(seat)) {
                player->update(frame);
            }
        }
    }
    watchInactivity();
    if (m_battleUi) {
        m_battleUi->updateCallMarks();
    }
}

void BattleSight::watchInactivity()
{
    if ((battleFlags() & handInProgressFlag) == 0 || !m_battleUi) {
        return;
    }
    const std::int64_t at = now();
    if (const auto local = localPlayer()) {
        // A player in riichi, or in tenpai with the auto toggle on, can play on without touching
        // anything, so a lack of input is not held against them.
        if (local->isRiichi() || (local->isTenpai() && m_battleUi->isAutoToggleOn())) {
            m_lastInputTime = at;
        }
    }
    // Until a discard timer has expired, the last input time follows the clock and the idle time
    // stays 0. Counting therefore starts at the expired discard and not at the last real input.
    if ((battleFlags() & idleWatchFlag) == 0) {
        m_lastInputTime = at;
    }
    const auto context = getContext();
    if (context && context->isChangingSight()) {
        m_battleUi->hideIdleCountdown();
        return;
    }
    const std::int64_t idle = at - m_lastInputTime;
    if (idle < idleCountdownNanoseconds) {
        m_battleUi->hideIdleCountdown();
    } else if (idle < idleRemoveNanoseconds) {
        // The division drops the fraction, so the number shown changes once a second: 20.7 s idle
        // gives 30 - 20 = 10.
        m_battleUi->showIdleCountdown(static_cast<std::int32_t>(30 - idle / 1'000'000'000));
    } else {
        // Removal clears notices and prompts first, then marks the client so the end is known to
        // come from inactivity, and finally asks for the jump.
        holdMatchNotices();
        holdInvites();
        removePromptUi();
        if (const auto client = getClient()) {
            client->setFlags(client::Client::kBattleEndedInactive);
        }
        if (context) {
            context->postJump(false);
        }
        // One removal: the watch stays quiet until the jump replaces the scene.
        clearBattleFlag(handInProgressFlag | idleWatchFlag);
    }
}

void BattleSight::onEvent(std::shared_ptr<zek::event::Event> event)
{
    sight::Sight::onEvent(event);
    if (std::dynamic_pointer_cast<event::ErrorEvent>(event)) {
        if (m_battleUi) {
            m_battleUi->removeCountDown();
            m_battleUi->hideTip();
        }
    } else if (const auto closed = std::dynamic_pointer_cast<event::CloseDialogEvent>(event)) {
        const auto dialog = std::dynamic_pointer_cast<ui::Dialog>(closed->dialog);
        // Once the ready dialog closes, the choice has been made, so the callback that would send
        // an abort and the countdown that would answer yes are both withdrawn before the result is
        // acted on.
        if (dialog && dialog->getType() == resource::dialog::ready) {
            if (const auto client = getClient()) {
                client->clearReturnCallback();
            }
            if (m_battleUi) {
                m_battleUi->removeCountDown();
                m_battleUi->hideTip();
            }
            if (dialog->getResult() == ui::Dialog::resultYes) {
                sendAnswer(tov::kCmdYes);
            } else if (dialog->getResult() == ui::Dialog::resultNo) {
                postAbortBattle();
            }
        }
    } else if (const auto input = std::dynamic_pointer_cast<zek::event::InputEvent>(event)) {
        const auto client = getClient();
        // A right-button press refuses a pending call. It applies just in a started game whose
        // open prompt is a call prompt, and it returns early so the same click does not also reach
        // the local player's onInput.
        if (input->type == zek::event::InputEvent::Down
            && (input->buttons & zek::event::InputEvent::Right) != 0 && client
            && client->clientState() == tov::client::Client::kStateStarted
            && client->pendingPrompt().id() == tov::kCmdNakiPrompt) {
            sendAnswer(tov::kCmdNo);
            playEffect(passSound, 1.0f);
            return;
        }
        m_lastInputTime = now();
        // Other input ends the idle watch altogether; a further expired discard is needed to start
        // it again.
        clearBattleFlag(idleWatchFlag);
    } else if (std::dynamic_pointer_cast<event::ProfileImageEvent>(event)) {
        if (m_capture) {
            m_capture->refreshStillPicture();
        }
    }
    if (const auto local = localPlayer()) {
        local->onInput(event);
    }
}

void BattleSight::onGameRequested()
{
    // Applies while a result is on screen: the input is locked against a second request, and the
    // voices and the camera's sending are ended as this battle is being left.
    if (m_battleUi && m_battleUi->result()) {
        lockInput();
        m_battleUi->result()->stopVoices();
        disableCameraSending();
    }
}

void BattleSight::onErrorDialogClosed()
{
    // With a result on screen there is no game to go back to, so closing the error leads home.
    // During play the sight stays.
    if (m_battleUi && m_battleUi->result()) {
        if (const auto context = getContext()) {
            context->jumpToHome();
        }
    }
}

// Follows an accepted abort, from onServerMessage. Held notices stay down, the client discards the
// record of the unfinished battle, and abortedFlag remains set for later checks.
void BattleSight::onGameAborted()
{
    if (m_battleUi) {
        m_battleUi->onAbortAccepted();
    }
    holdMatchNotices();
    holdInvites();
    if (const auto client = getClient()) {
        client->discardBattleRecord();
    }
    setBattleFlag(abortedFlag);
}

void BattleSight::onAbortFailed()
{
    // Plays the start button's shown clip again, since the refused abort leaves the game waiting
    // as before.
    if (m_battleUi && m_battleUi->startButton()) {
        m_battleUi->startButton()->playAnimation(BattleUi::clipShown);
    }
}

void BattleSight::onBattleSetUp()
{
    if (!m_battleUi || !m_battleUi->result()) {
        return;
    }
    m_battleUi->playEffect(nextGameSound);
    // The result may have no button to hand over; then just the sound plays.
    if (const auto button = m_battleUi->result()->takeNextGameButton()) {
        button->playAnimation(BattleUi::clipPressed);
    }
}

void BattleSight::onAlreadyPlaying(const std::string& deskId)
{
    if (m_battleUi && m_battleUi->result()) {
        m_battleUi->result()->onAlreadyPlaying(deskId);
    }
}

void BattleSight::onConnectionLost()
{
    // Socket thread: the scene's objects belong to the frame thread.
    sight::Sight::onConnectionLost();
    const auto context = getContext();
    if (!context) {
        return;
    }
    // The task may run after the sight is gone, so it carries a weak pointer and does nothing if
    // the lock fails.
    context->postUpdateTask([weak = std::weak_ptr<BattleSight>(selfBattle())] {
        if (const auto sight = weak.lock()) {
            sight->applyConnectionLost();
        }
    });
}

void BattleSight::applyConnectionLost()
{
    // Players are marked just while the final result is showing. Those already flagged as
    // disconnected are left alone, so setDisconnected is not repeated for them.
    if (!m_battleUi || !m_battleUi->result() || m_battleUi->result()->kind() != Result::kindGameEnd) {
        return;
    }
    const auto game = getGame();
    if (!game) {
        return;
    }
    for (std::int32_t seat = 0; seat < game->seatCount(); ++seat) {
        const auto player = getPlayer(seat);
        if (player && (player->playerFlags() & Player::disconnectedFlag) == 0) {
            player->setDisconnected(true);
        }
    }
}

void BattleSight::onReconnected(bool reconnectGame)
{
    // Socket thread: handed to the frame thread, where the level is reached.
    sight::Sight::onReconnected(reconnectGame);
    const auto context = getContext();
    if (!context) {
        return;
    }
    // reconnectGame is copied into the task because the call has returned by the time the frame
    // thread runs it. The UI is tested there too, on the thread that owns it.
    context->postUpdateTask([weak = std::weak_ptr<BattleSight>(selfBattle()), reconnectGame] {
        const auto sight = weak.lock();
        if (sight && sight->m_battleUi) {
            sight->m_battleUi->onReconnected(reconnectGame);
        }
    });
}

// --- queries

std::shared_ptr<Player> BattleSight::localPlayer() const
{
    return getPlayer(localSeat());
}

std::int32_t BattleSight::localSeat() const
{
    // Seat 0 stands in when there is no client. localPlayer still yields null then, because
    // getPlayer needs the client as well.
    const auto client = getClient();
    return client ? client->ownSeat() : 0;
}

std::shared_ptr<tov::mj::Game> BattleSight::getGame() const
{
    return getClient();
}

std::shared_ptr<Player> BattleSight::getPlayer(std::int32_t seat) const
{
    const auto client = getClient();
    // Null covers a missing client, an empty seat and a player of another type, so callers need a
    // single test.
    return client ? std::dynamic_pointer_cast<Player>(client->getPlayerBySeat(seat)) : nullptr;
}

bool BattleSight::isReplaying() const
{
    const auto client = getClient();
    return client && client->isReconnect();
}

bool BattleSight::isOrdinaryMode() const
{
    // Areas 23 to 26 inclusive are the exceptions; 22 and 27 both count as ordinary.
    return m_area < 23 || m_area > 26;
}

bool BattleSight::isRiichiToggleOn() const
{
    return m_battleUi && m_battleUi->isRiichiToggleOn();
}

void BattleSight::onPointsAdded(Player& player, const tov::Bignum& delta)
{
    if (m_battleUi) {
        // The player must already be owned by a shared pointer; otherwise shared_from_this throws.
        m_battleUi->onPointsAdded(player.shared_from_this(), delta);
    }
}

std::shared_ptr<zek::render::Image> BattleSight::wipeFrame() const
{
    return m_wipeFrame ? m_wipeFrame->image() : nullptr;
}

// --- as the battle UI's host

void BattleSight::postAbortBattle()
{
    if (const auto context = getContext()) {
        context->postEvent(std::make_shared<event::AbortBattleEvent>());
    }
}

void BattleSight::showDialog(std::uint32_t dialogType)
{
    sight::Sight::showDialog(dialogType);
}

bool BattleSight::isPrivateGame() const
{
    const auto client = getClient();
    return client && client->isPrivateGame();
}

bool BattleSight::isOfferAllowed() const
{
    const auto client = getClient();
    return client && client->isOfferAllowed();
}

std::int32_t BattleSight::receivedOfferCount() const
{
    const auto client = getClient();
    return client ? client->getOfferedCounts().first : 0;
}

std::optional<std::int32_t> BattleSight::configuredPlayers() const
{
    const auto client = getClient();
    const auto config = client ? client->getConfig() : nullptr;
    // An empty result separates having no configuration from a configured number, which a plain 0
    // would not.
    return config ? std::optional<std::int32_t>(config->players) : std::nullopt;
}

std::int32_t BattleSight::seatedPlayers() const
{
    const auto client = getClient();
    return client ? client->playerCount() : 0;
}

std::int32_t BattleSight::wallCount() const
{
    const auto client = getClient();
    return client ? client->getWallCount() : 0;
}

std::uint32_t BattleSight::clientFlags() const
{
    const auto client = getClient();
    return client ? client->flags() : 0;
}

bool BattleSight::lacksMilestoneAchievement() const
{
    const auto client = getClient();
    return client && client->lacksMilestoneAchievement();
}

bool BattleSight::areaOpensStart() const
{
    const auto client = getClient();
    const std::int32_t area = client ? client->getCurrentArea() : -1;
    // The negative test comes before the cast, because -1 would turn into 4294967295. Anything
    // outside the table, including the -1 used without a client, returns false before the table is
    // read.
    if (area < 0 || static_cast<std::uint32_t>(area) >= framework::kAreaCount) {
        return false;
    }
    return framework::getAreaInfo(static_cast<std::uint32_t>(area)).flagA != 0;
}

std::string BattleSight::deskId() const
{
    const auto client = getClient();
    return client ? client->getDeskId() : std::string();
}

std::string BattleSight::creatorUserName() const
{
    const auto client = getClient();
    return client ? client->getCreatorUserName() : std::string();
}

void BattleSight::sendCommand(std::uint32_t commandId)
{
    sendAnswer(static_cast<std::int32_t>(commandId));
}

void BattleSight::sendStart()
{
    if (const auto client = getClient()) {
        client->sendStart();
    }
}

void BattleSight::loadUserInfo()
{
    if (const auto client = getClient()) {
        client->loadUserInfo();
    }
}

void BattleSight::requestAchievements()
{
    if (const auto client = getClient()) {
        client->requestAchievements();
    }
}

bool BattleSight::hasLocalPlayer() const
{
    return localPlayer() != nullptr;
}

void BattleSight::setBlinkPhase(std::int32_t seat, bool phase)
{
    if (const auto player = getPlayer(seat)) {
        player->setBlinkPhase(phase);
    }
}

void BattleSight::setPlayerLevel(std::uint32_t userId, std::int32_t level)
{
    const auto game = getGame();
    if (!game) {
        return;
    }
    // The search goes on after a match, so the level is set on each seat held by that user id.
    for (std::int32_t seat = 0; seat < game->seatCount(); ++seat) {
        const auto player = getPlayer(seat);
        if (player && player->userId() == userId) {
            player->setLevel(level);
        }
    }
}

bool BattleSight::hasCallFilter() const
{
    const auto local = localPlayer();
    return local && local->hasCallFilter();
}

void BattleSight::clearCallFilter()
{
    if (const auto local = localPlayer()) {
        local->clearCallFilter();
    }
}

bool BattleSight::beginCall(std::uint32_t commandId)
{
    const auto local = localPlayer();
    const auto client = getClient();
    if (!local || !client) {
        return false;
    }
    // Points at one of the client's candidate lists, and the player receives a copy, so later
    // changes to the list do not affect the selection. A discard command uses the riichi
    // candidates; commands without a list are refused.
    const tov::mj::TilesList* list = nullptr;
    switch (commandId) {
    case tov::kCmdChi:
        list = &client->chiCandidates();
        break;
    case tov::kCmdPon:
        list = &client->ponCandidates();
        break;
    case tov::kCmdKan:
        list = &client->kanCandidates();
        break;
    case tov::kCmdSutehai:
        list = &client->riichiCandidates();
        break;
    default:
        return false;
    }
    return local->beginCall(
        static_cast<std::int32_t>(commandId), std::vector<tov::mj::Tiles>(list->begin(), list->end()));
}

void BattleSight::cancelCall()
{
    if (const auto local = localPlayer()) {
        local->cancelCall();
    }
}

std::pair<std::int32_t, std::int32_t> BattleSight::candidateRange() const
{
    const auto local = localPlayer();
    // The pair -1, -1 marks the absence of a local player.
    return local ? local->candidateRange() : std::pair<std::int32_t, std::int32_t> { -1, -1 };
}

std::int32_t BattleSight::localHandTileCount() const
{
    const auto local = localPlayer();
    return local ? static_cast<std::int32_t>(local->handObjects().size()) : 0;
}

glm::vec3 BattleSight::localHandOrigin() const
{
    const auto local = localPlayer();
    if (!local) {
        return anchorC();
    }
    // The seat offset is added in the seat's own space, before the seat matrix turns the sum into
    // world space. The fourth component is 1 so that the matrix's translation applies too.
    return glm::vec3(local->seatMatrix() * glm::vec4(anchorC() + local->seatOffset(), 1.0f));
}

std::optional<glm::vec3> BattleSight::lastHandTilePosition() const
{
    const auto local = localPlayer();
    if (!local || local->handObjects().empty()) {
        return std::nullopt;
    }
    // Column 3 of a glm matrix holds the translation, which here is the tile's position. The empty
    // test above is needed because back() on an empty hand is undefined.
    return glm::vec3(local->handObjects().back()->locator().getMatrix()[3]);
}

std::vector<BattleUiHost::HandTile> BattleSight::localHandTiles() const
{
    std::vector<HandTile> tiles;
    const auto local = localPlayer();
    if (!local) {
        return tiles;
    }
    const tov::mj::Tile* marked = local->lastMarked();
    for (const auto& object : local->handObjects()) {
        const tov::mj::Tile* tile = object->tile();
        // Each entry holds the position, whether the tile carries the wobble mark, and whether it
        // is the same kind as the tile last marked. With nothing marked, or an object without a
        // tile, the last value is false.
        tiles.push_back(
            { glm::vec3(object->locator().getMatrix()[3]), (object->marks() & HaiObject::wobbleMark) != 0,
                marked != nullptr && tile != nullptr && tile->sameKind(marked) });
    }
    return tiles;
}

std::optional<glm::vec2> BattleSight::projectToUi(const glm::vec3& world) const
{
    const auto& camera = m_scene ? m_scene->camera() : nullptr;
    // Besides a missing scene this covers one whose content has been released, as its camera is
    // then empty.
    if (!camera) {
        return std::nullopt;
    }
    const glm::vec3 screen = camera->project(world);
    glm::vec4 point(screen.x, screen.y, 0.0f, 1.0f);
    if (const auto context = getContext()) {
        if (const auto& flat = context->offscreenCamera()) {
            // Undoes the flat camera's view, so a point drawn through that camera lands on the
            // projected pixel. If the view shifted by (-400, -300), a screen point (500, 350)
            // would become (900, 650).
            point = glm::inverse(flat->view()) * point;
        }
    }
    return glm::vec2(point.x, point.y);
}

} // namespace kren::battle
