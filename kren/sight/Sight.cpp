/*
 * Base behaviour shared by the game's scenes: it ticks timers, routes dialog, error and server
 * messages, and owns the feature windows and the invitation currently on offer. The engine's load
 * and leave steps attach the scene to the client and detach it, pausing the client's command drain
 * in between. Events arrive in onEvent and fan out to handlers; closing an invitation dialog
 * answers it, frees m_currentInvite and offers the next one. m_sceneFlags decides which
 * invitations are held back, how busyness is judged and whether error dialogs appear. Services are
 * fetched through the context, which may be gone, so the helpers tolerate null.
 */
#include "kren/sight/Sight.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/event/InputEvent.h"
#include "engine/framework/Context.h"
#include "engine/resource/ResourceManager.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/client/session/Decimal.h"
#include "kren/client/session/InviteBattle.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/debug/DebugMenuManager.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/CloseErrorEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/OpenDialogEvent.h"
#include "kren/framework/AreaInfo.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/server/Config.h"
#include "kren/server/ExCommand.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/text/DateFormat.h"
#include "kren/text/LargeNumber.h"
#include "kren/text/Markup.h"
#include "kren/ui/AchievementWindow.h"
#include "kren/ui/CameraCheck.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/DialogTable.h"
#include "kren/ui/PlayerLevelWindow.h"
#include "kren/ui/Profile.h"
#include "kren/ui/ShopWindow.h"
#include "kren/ui/UiManager.h"
#include "tov/Command.h"

#include <charconv>
#include <limits>
#include <optional>

namespace kren::sight {

namespace {

// The bit of the settings' development flags that lets the battle play by itself.
constexpr uint32_t automaticPlayDevelopFlag = 0x02;
// The development menu's gesture is watched only while the context answers yes, never in this build.
bool inDevelopmentMode(const Sight& scene)
{
    const auto context = scene.getContext();
    return context && context->isDevelopmentMode();
}
// The development flag and the settings' hold on the account link are switched off by these dialogs.
constexpr uint32_t accountLinkDialogA = 681994253;
constexpr uint32_t accountLinkDialogB = 2111860705;
// Dialog types that announce a match instead of asking a question; onCloseDialog drops the current
// invite for them without sending a reply.
constexpr uint32_t matchNoticeTypes[]
    = { 46563343, 466604469, 584747212, 1019092335, 1289021920, 1440594010, 1805985082, 1975627929 };

constexpr float fullVolume = 1.0f;
constexpr float leaveMusicFadeSeconds = 0.5f;

// Texts of the invitation dialog's amounts.
constexpr uint32_t secondAmountText = 1720762932;
constexpr uint32_t noSecondAmountText = 1947917478;
constexpr uint32_t thirdAmountText = 696619089;
constexpr uint32_t noThirdAmountText = 135284297;
// This area borrows the name of area 1 in inviteParameters, while its amounts still come from its
// own row.
constexpr int32_t areaShownAsFirst = 27;

// The whole text as a decimal number of the type; none for anything else (no sign for unsigned types).
template<typename T> std::optional<T> wholeDecimal(std::string_view text)
{
    T value {};
    const char* end = text.data() + text.size();
    // from_chars takes no leading blanks or plus sign and stops at the first foreign character, so
    // stop must equal end: "12" gives 12, while "12a", " 12" and "" give none. A value too large
    // for T, such as 4294967296 for uint32_t, comes back as an error and gives none too.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The values of a "battle" message; none when one of its numbers is missing or malformed.
std::optional<client::Client::BattleSetup> readBattleSetup(const tov::Command& command)
{
    client::Client::BattleSetup setup;
    const auto area = wholeDecimal<uint32_t>(command.getArg(1));
    const auto mode = wholeDecimal<int32_t>(command.get("gamemode"));
    const auto rounds = wholeDecimal<uint32_t>(command.get("roundmax"));
    // The creator is optional: an absent key means id 0, but a key that is present with a
    // malformed number rejects the whole message.
    std::optional<uint32_t> creator = 0u;
    if (command.hasKey("creatoruserid")) {
        creator = wholeDecimal<uint32_t>(command.get("creatoruserid"));
    }
    // Area and round count are parsed unsigned to refuse a minus sign, then bounded so that the
    // casts below keep their value. 2147483647 passes; 2147483648 would parse but turn negative as
    // int32_t, so it is refused. The mode is parsed signed and may be negative.
    constexpr auto int32Max = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    if (!area || *area > int32Max || !mode || !rounds || *rounds > int32Max || !creator) {
        return std::nullopt;
    }
    setup.area = static_cast<int32_t>(*area);
    setup.gameKey = command.getArg(2);
    setup.mode = *mode;
    setup.creatorUserId = *creator;
    setup.creatorUserName = command.get("creatorusername");
    setup.setId = command.get("setid");
    setup.deskId = command.get("deskid");
    setup.roundCount = static_cast<int32_t>(*rounds);
    // The position of a name here is the index in setup.waits. The loop runs to the size of
    // setup.waits, so a longer array there needs more names here.
    const char* const waits[]
        = { "sutehaiwait", "kamichanakiwait", "tachanakiwait", "tenpaiwait", "readywait" };
    for (size_t i = 0; i < setup.waits.size(); ++i) {
        const auto wait = wholeDecimal<int64_t>(command.get(waits[i]));
        if (!wait) {
            return std::nullopt;
        }
        setup.waits[i] = *wait;
    }
    // Exactly the text "true" sets a flag; any other text, "TRUE" or "1" included, leaves it
    // false, and none of it rejects the message.
    setup.quickGame = command.get("quickGame") == "true";
    setup.dontMatchPlayer = command.get("dontMatchPlayer") == "true";
    setup.dontInviteOffer = command.get("dontInviteOffer") == "true";
    setup.inviteOnly = command.get("inviteonly") == "true";
    return setup;
}

bool isMatchNotice(uint32_t type)
{
    for (const uint32_t notice : matchNoticeTypes) {
        if (notice == type) {
            return true;
        }
    }
    return false;
}

} // namespace

Sight::Sight(std::weak_ptr<framework::Context> context)
    : m_context(context)
    , m_blockingTimers(context)
    , m_timers(context)
{
}

Sight::~Sight() = default;

std::shared_ptr<Sight> Sight::self()
{
    // Gives null while no shared_ptr owns the scene, which includes its constructor and its
    // destructor, so callers must be ready for null.
    return std::static_pointer_cast<Sight>(weak_from_this().lock());
}

// --- engine operations

void Sight::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    // A callback may drop the last other reference to the scene, and with it the lists being ticked.
    const std::shared_ptr<Sight> keep = self();
    const Time frame = context ? context->frameTime() : Time { 0.0, 1.0 };
    m_blockingTimers.tick(frame);
    m_timers.tick(frame);
    // Ends the wider busy test that isClientBusy applies while this flag is set. The flag goes in
    // the first frame in which the client is idle or missing; from then on only a login or
    // reconnect counts as busy.
    if ((m_sceneFlags.load() & connectionCheckFlag) != 0 && !isClientBusy()) {
        clearSceneFlags(connectionCheckFlag);
    }
    if (m_developmentMenu && inDevelopmentMode(*this)) {
        m_developmentMenu->onFrame(frame.seconds());
    }
}

void Sight::onEvent(std::shared_ptr<zek::event::Event> event)
{
    // The casts are tried in turn and at most one handler runs. A close event whose dialog is of
    // another class reaches onCloseDialog as null and is ignored there.
    if (const auto closed = std::dynamic_pointer_cast<event::CloseDialogEvent>(event)) {
        onCloseDialog(std::dynamic_pointer_cast<ui::Dialog>(closed->dialog));
    } else if (const auto open = std::dynamic_pointer_cast<event::OpenDialogEvent>(event)) {
        onOpenDialog(*open);
    } else if (const auto error = std::dynamic_pointer_cast<event::ErrorEvent>(event)) {
        onError(error);
    } else if (const auto closedError = std::dynamic_pointer_cast<event::CloseErrorEvent>(event)) {
        const int32_t code = closedError->detail;
        // Other codes close the error dialog without telling the scene.
        if (code == 0 || code == 6 || code == 7 || code == 8) {
            onErrorDialogClosed();
        }
    }
    // Input only drives the development menu's hold, watched in development mode alone.
    if (const auto input = std::dynamic_pointer_cast<zek::event::InputEvent>(event)) {
        if (m_developmentMenu && inDevelopmentMode(*this)) {
            m_developmentMenu->onInput(*input);
        }
    }
}

bool Sight::canLoad() const
{
    const auto context = getContext();
    // With no context there are no resources to wait for, so loading is not held up.
    return !context || context->getResourceManager().isIdle();
}

bool Sight::canEnter() const
{
    return isReadyToShow();
}

bool Sight::isActive() const
{
    return acceptsInput();
}

void Sight::onLoad()
{
    zek::sight::Sight::onLoad();
    if (const auto client = getClient()) {
        // The scene is registered before the drain resumes, so that commands which waited during
        // the scene change find a current scene. The pause was set by the previous scene's onLeave
        // or by a battle message.
        client->setCurrentSight(self());
        client->clearFlags(client::Client::kCommandDrainPaused);
    }
}

void Sight::onEntered()
{
    zek::sight::Sight::onEntered();
    // showNextInvite refuses to work during a scene change, so invitations that came in meanwhile
    // get their chance here.
    showNextInvite();
}

void Sight::onLeave()
{
    zek::sight::Sight::onLeave();
    const auto client = getClient();
    if (client) {
        // The client must stop referring to this scene before it goes away; the pause below then
        // holds commands back until the next scene's onLoad.
        client->setCurrentSight(nullptr);
    }
    if (auto* sound = getSoundPlayer()) {
        sound->stopBgm(leaveMusicFadeSeconds);
    }
    if (client) {
        client->setFlags(client::Client::kCommandDrainPaused);
    }
}

void Sight::onUnload()
{
    zek::sight::Sight::onUnload();
    if (const auto client = getClient()) {
        client->clearReturnCallback();
    }
}

void Sight::onDispose()
{
    zek::sight::Sight::onDispose();
    // Windows and dialogs leave the scene before the UI manager does. releaseWindows skips members
    // that are already null, so scenes that never created their windows can be disposed as well.
    releaseWindows();
    closeAllDialogs();
    if (m_uiManager) {
        removeChild(m_uiManager.get());
        m_uiManager.reset();
    }
}

void Sight::releaseWindows()
{
    // A generic lambda, since the members are of different window types. The child is removed by
    // raw pointer, so this must happen before the reset that may destroy the window.
    const auto release = [this](auto& window) {
        if (window) {
            removeChild(window.get());
            window.reset();
        }
    };
    release(m_profile);
    release(m_achievementWindow);
    release(m_playerLevelWindow);
    release(m_shopWindow);
    release(m_cameraCheck);
    if (m_developmentMenu) {
        // The menu object itself is kept; just what it has open is closed.
        m_developmentMenu->closeAll();
    }
}

// --- the scene's own operations

bool Sight::isModalOpen() const
{
    // A window counts by its open bit, since it stays a child of the scene even when closed.
    // Dialogs count by being children at all, whatever their type.
    const auto isOpen = [](const auto& window) { return window && window->isOpenBitSet(); };
    if (isOpen(m_profile) || isOpen(m_achievementWindow) || isOpen(m_playerLevelWindow)
        || isOpen(m_shopWindow) || isOpen(m_cameraCheck)) {
        return true;
    }
    return !childDialogs().empty();
}

void Sight::onConnectionLost()
{
    // Socket thread: the dialog belongs to the frame thread.
    const auto context = getContext();
    if (!context) {
        return;
    }
    // The task holds the scene weakly, so a scene disposed before the frame thread gets to it is
    // not kept alive or touched. m_currentInvite is read inside the task for the same thread
    // reason, and its notice value is the type of the dialog on show.
    context->postUpdateTask([weak = std::weak_ptr<Sight>(self())] {
        const auto scene = weak.lock();
        if (scene && scene->m_currentInvite) {
            scene->closeDialog(scene->m_currentInvite->notice);
        }
    });
}

bool Sight::onServerMessage(const tov::Command& command)
{
    // clearSights below may drop the last other reference to this scene while the function is
    // still running.
    const std::shared_ptr<Sight> keep = self();
    const auto client = getClient();
    if (server::isExCommand(command, "battle")) {
        if (command.argCount() < 3) {
            // Arguments 1 and 2, the area and the game key, are read later, so at least three must
            // exist counting index 0.
            return false;
        }
        const auto setup = readBattleSetup(command);
        const auto context = getContext();
        // Everything is checked before the first side effect: a malformed battle message leaves
        // the current scene and its requests as they were.
        if (!setup || !client || !context) {
            return false;
        }
        onGameAborted();
        client->setupBattle(*setup);
        // Later commands must wait for the battle scene, so the drain is paused before the scenes
        // are cleared; the onLoad of the next scene resumes it. The client received its setup
        // first, so the data is there when that scene starts.
        client->setFlags(client::Client::kCommandDrainPaused);
        context->clearSights();
        context->jumpToBattle(setup->area);
        // A battle message answers false even when it succeeded, and neither handleMessage nor
        // afterServerMessage sees it.
        return false;
    }
    if (server::isExCommand(command, "alreadyplayinggame") && command.argCount() >= 2) {
        // There is no return here: the message also takes the ordinary path below.
        onAlreadyPlaying(command.getArg(1));
    }
    if (client) {
        // handleMessage takes a modifiable command, so it works on a copy and afterServerMessage
        // gets the message as it arrived.
        tov::Command copy = command;
        client->handleMessage(copy);
    }
    afterServerMessage(command);
    return true;
}

void Sight::cancelMatchRequest()
{
    // Counterpart of afterGameRequest: the hook runs while the request flags are still set, then
    // they are cleared together.
    onGameRequestCancelled();
    clearSceneFlags(gameRequestFlags);
}

void Sight::closeInviteDialogForEvent(const std::shared_ptr<client::InviteBattle>& invite)
{
    // The sender alone decides the match, not the key, so any invite from the same user closes the
    // dialog. m_currentInvite stays set here; onCloseDialog is what clears it.
    if (invite && m_currentInvite && m_currentInvite->userId == invite->userId) {
        closeDialog(m_currentInvite->notice);
    }
}

void Sight::closeInviteDialogById(int32_t kind)
{
    if (m_currentInvite && m_currentInvite->kind == kind) {
        closeDialog(m_currentInvite->notice);
    }
}

// --- wiring

void Sight::createUiManager()
{
    const auto context = getContext();
    if (!context) {
        return;
    }
    // Must run before createDevelopmentMenu, which makes no menu while m_uiManager is null.
    m_uiManager = std::make_shared<ui::UiManager>(context);
    addChild(m_uiManager);
    m_uiManager->loadCluster(dialogClusterPath);
}

void Sight::createWindows()
{
    const std::shared_ptr<Sight> scene = self();
    // Adds the window as a child and hands it on for storing. A create that returned null leaves
    // the member null, and the open functions then do nothing.
    const auto make = [this](auto window) {
        if (window) {
            addChild(window);
        }
        return window;
    };
    m_profile = make(ui::Profile::create(scene));
    m_achievementWindow = make(ui::AchievementWindow::create(scene));
    m_playerLevelWindow = make(ui::PlayerLevelWindow::create(scene));
    m_shopWindow = make(ui::ShopWindow::create(scene));
    m_cameraCheck = make(ui::CameraCheck::create(scene));
}

void Sight::createDevelopmentMenu()
{
    if (m_uiManager) {
        m_developmentMenu = debug::DebugMenuManager::create(self());
    }
}

// --- services

std::shared_ptr<client::Client> Sight::getClient() const
{
    const auto context = getContext();
    // Null also when the context's client is not a client::Client, so a null result does not prove
    // that the context is gone.
    return context ? std::dynamic_pointer_cast<client::Client>(context->getClient()) : nullptr;
}

sound::SoundPlayer* Sight::getSoundPlayer() const
{
    const auto context = getContext();
    return context ? context->getSoundManager() : nullptr;
}

std::string Sight::getText(uint32_t textId) const
{
    const auto context = getContext();
    return context ? context->getText(textId) : std::string();
}

void Sight::playSound(uint32_t soundId, float volume)
{
    if (auto* sound = getSoundPlayer()) {
        sound->playSe(soundId, volume);
    }
}

std::shared_ptr<ui::DialogTable> Sight::dialogTable() const
{
    const auto context = getContext();
    // Unchecked cast: the context's table has to be a ui::DialogTable.
    return context ? std::static_pointer_cast<ui::DialogTable>(context->dialogTable()) : nullptr;
}

// --- dialogs

std::shared_ptr<ui::Dialog> Sight::showDialog(uint32_t type)
{
    return showDialogWithParams(type, {}, 0);
}

std::shared_ptr<ui::Dialog> Sight::showDialogWithParams(
    uint32_t type, const std::vector<std::string>& parameters, int32_t tag)
{
    const auto table = dialogTable();
    const auto scene = self();
    // Null tells the caller that no dialog was asked for or none came up; showNextInvite depends
    // on this to release its slot.
    return table && scene ? table->show(scene, type, parameters, tag, {}) : nullptr;
}

std::shared_ptr<ui::Dialog> Sight::showTextDialog(
    const std::string& first, const std::string& second, int32_t tag)
{
    return showDialogWithParams(textDialogType, { first, second }, tag);
}

std::vector<std::shared_ptr<ui::Dialog>> Sight::childDialogs() const
{
    // Returns a snapshot holding its own references, so callers may remove children while they
    // walk it without skipping entries or losing the dialog in hand.
    std::vector<std::shared_ptr<ui::Dialog>> dialogs;
    for (uint32_t i = 0; i < childCount(); ++i) {
        if (auto dialog = std::dynamic_pointer_cast<ui::Dialog>(getChild(i))) {
            dialogs.push_back(std::move(dialog));
        }
    }
    return dialogs;
}

bool Sight::isDialogOpen(uint32_t type) const
{
    for (const auto& dialog : childDialogs()) {
        if (dialog->getType() == type) {
            return true;
        }
    }
    return false;
}

void Sight::closeDialog(uint32_t type)
{
    for (const auto& dialog : childDialogs()) {
        if (dialog->getType() == type) {
            // Only the first dialog of the type is closed; a second one of the same type stays
            // open. close() runs while the dialog is still a child.
            dialog->close();
            removeChild(dialog.get());
            return;
        }
    }
}

void Sight::closeAllDialogs()
{
    for (const auto& dialog : childDialogs()) {
        dialog->close();
        removeChild(dialog.get());
    }
}

void Sight::closeAllDialogsForDialog()
{
    // With this flag set, onError no longer shows error dialogs, so none appears over the dialog
    // that the others make way for.
    setSceneFlags(stopDialogShownFlag);
    closeAllDialogs();
}

// --- state

bool Sight::isClientBusy() const
{
    const auto client = getClient();
    if (!client) {
        return false;
    }
    // Two meanings of busy: during a connection check the client's full isBusy counts, otherwise
    // just a login under way or a reconnect. An ordinary request therefore does not block input
    // once onUpdate has cleared the flag.
    if ((m_sceneFlags.load() & connectionCheckFlag) != 0) {
        return client->isBusy();
    }
    return client->hasFlag(client::Client::kLoginSent | client::Client::kReconnecting);
}

bool Sight::acceptsInput() const
{
    // All three must hold: the engine scene is active, which covers its input locks, no blocking
    // timer is pending, and the client is not busy.
    return zek::sight::Sight::isActive() && !m_blockingTimers.hasPending() && !isClientBusy();
}

bool Sight::isReadyToShow() const
{
    const auto client = getClient();
    // Stricter than acceptsInput about the client: whatever isBusy reports delays showing, with or
    // without the connection check flag.
    return !client || !client->isBusy();
}

// --- game requests

void Sight::afterGameRequest()
{
    // Runs after each kind of game request, even when there was no client to send it. The subclass
    // hook comes before the flags, so it still sees them as they were.
    onGameRequested();
    setSceneFlags(gameRequestFlags);
}

void Sight::requestAreaGame(int32_t area)
{
    if (const auto client = getClient()) {
        client->requestAreaGame(area);
    }
    afterGameRequest();
}

void Sight::requestAreaGameInCurrentArea()
{
    if (const auto client = getClient()) {
        client->requestAreaGame(client->getCurrentArea());
    }
    afterGameRequest();
}

void Sight::requestSetGame(int32_t area, const std::string& setId, uint32_t creatorUserId)
{
    if (const auto client = getClient()) {
        client->requestSetGame(area, setId, creatorUserId);
    }
    afterGameRequest();
}

void Sight::requestDeskGame(const std::string& deskId)
{
    if (const auto client = getClient()) {
        client->requestDeskGame(deskId);
    }
    afterGameRequest();
}

void Sight::requestAreaGameMode1(int32_t area)
{
    if (const auto client = getClient()) {
        client->requestAreaGameMode1(area);
    }
    afterGameRequest();
}

// --- feature windows

void Sight::openProfile(uint32_t userId, bool ownProfile)
{
    if (!m_profile) {
        return;
    }
    // Set before open, because it is the caller's choice and is not worked out from userId.
    m_profile->setOwnProfile(ownProfile);
    m_profile->open(userId);
    playSound(profileOpenSound, fullVolume);
}

void Sight::openAchievementWindow(uint32_t userId, int32_t number)
{
    if (m_achievementWindow) {
        m_achievementWindow->open(userId, number);
    }
}

void Sight::openShop()
{
    if (m_shopWindow) {
        m_shopWindow->open();
    }
}

void Sight::openCameraCheck()
{
    if (m_cameraCheck) {
        m_cameraCheck->open();
    }
}

void Sight::openPlayerLevelWindow(const std::shared_ptr<client::UserInfo>& user)
{
    if (!m_playerLevelWindow) {
        return;
    }
    // The window shows the own player whoever is passed; it keeps the id only.
    const auto client = getClient();
    // A known user's id wins, then the own player's id, then 0 when there is no client either.
    const uint32_t id = user ? user->pid : (client ? client->getOwnPlayerId() : 0);
    m_playerLevelWindow->open(static_cast<int32_t>(id));
}

// --- events

void Sight::onOpenDialog(const event::OpenDialogEvent& event)
{
    // Texts A, B and C of the request.
    const std::string& a = event.text1;
    const std::string& b = event.text2;
    const std::string& c = event.text3;
    switch (event.kind) {
    case 0:
        // The third text goes first and the second follows; the first text is not used for this
        // kind.
        showDialogWithParams(textDialogType, { c, b }, 0);
        break;
    case 1:
        // A request without a user id opens nothing.
        if (const auto userId = wholeDecimal<uint32_t>(a); userId && m_profile) {
            // Opened as another player's profile even if the id happens to be the own player's.
            // wholeDecimal refuses empty or partly numeric text, so no id is guessed.
            m_profile->setOwnProfile(false);
            m_profile->open(*userId);
            playSound(profileOpenSound, fullVolume);
        }
        break;
    case 2:
        openShop();
        break;
    case 6:
        // Unlike the other kinds, this one gives way to any open window or dialog.
        if (!isModalOpen()) {
            openCameraCheck();
        }
        break;
    case 8:
        if (const auto client = getClient()) {
            // A text that is not a number becomes -1 and still opens the window: "7" gives 7, ""
            // gives -1.
            openAchievementWindow(client->getOwnPlayerId(), wholeDecimal<int32_t>(a).value_or(-1));
        }
        break;
    default:
        break; // the home screen's
    }
}

void Sight::onError(const std::shared_ptr<event::ErrorEvent>& event)
{
    const auto context = getContext();
    if (context) {
        context->hideLoadingMark();
    }
    // An event with kind and code both 0 is still shown as a dialog but counts as no error, so it
    // leaves automatic play and the achievement pop alone.
    const bool isError = event->kind != 0 || event->code != 0;
    if (isError && context) {
        // Clears this one bit atomically and keeps the rest: flags 0x03 become 0x01.
        context->getOption().developFlags.fetch_and(~automaticPlayDevelopFlag);
    }
    if ((m_sceneFlags.load() & stopDialogShownFlag) == 0) {
        // The locks go before the dialog comes up, because a step that failed may never release
        // its own and the dialog needs input to be closed. When dialogs are suppressed, the locks
        // stay too.
        clearInputLock();
        showErrorDialog(event);
    }
    if (isError && context) {
        context->releaseAchievementPop();
    }
}

void Sight::showErrorDialog(const std::shared_ptr<event::ErrorEvent>& event)
{
    const auto table = dialogTable();
    const auto scene = self();
    if (table && scene) {
        table->showError(scene, *event);
    }
}

void Sight::onCloseDialog(const std::shared_ptr<ui::Dialog>& dialog)
{
    if (!dialog) {
        return;
    }
    const uint32_t type = dialog->getType();
    const int32_t result = dialog->getResult();
    const auto client = getClient();
    if (type == inviteDialogType) {
        if (!m_currentInvite) {
            return;
        }
        // A reference of its own keeps the invite usable after the queue and m_currentInvite have
        // let go of it.
        const std::shared_ptr<client::InviteBattle> invite = m_currentInvite;
        if (client) {
            invite->closed = client->steadyNow();
        }
        if (result == ui::Dialog::resultNone) {
            // Closed without an answer: it stays queued and is offered again.
            m_currentInvite.reset();
            // Returns without calling showNextInvite, since the invite is still queued and could
            // come straight back.
            return;
        }
        const bool accept = result == ui::Dialog::resultYes;
        if (client) {
            // Both answers are sent to the server; only yes goes on to request the game by the
            // same key.
            client->replyInvite(invite->userId, invite->key, accept);
        }
        if (accept) {
            if (client) {
                client->requestGameById(invite->key);
            }
            afterGameRequest();
        }
        if (client) {
            // The invite must leave the queue and the slot before showNextInvite runs: a filled
            // slot makes that function return, and a queued invite could be offered again.
            client->removeInvite(invite);
        }
        m_currentInvite.reset();
        showNextInvite();
    } else if (isMatchNotice(type)) {
        if (!m_currentInvite) {
            return;
        }
        const std::shared_ptr<client::InviteBattle> invite = m_currentInvite;
        if (client) {
            invite->closed = client->steadyNow();
            // Unlike an invitation, a notice is removed even when it was closed without an answer;
            // such a close merely holds off the next invite.
            client->removeInvite(invite);
        }
        m_currentInvite.reset();
        if (result != ui::Dialog::resultNone) {
            showNextInvite();
        }
    } else if (type == accountLinkDialogA || type == accountLinkDialogB) {
        if (const auto context = getContext()) {
            context->getOption().hasVoskId = false;
        }
    }
}

void Sight::showNextInvite()
{
    const auto context = getContext();
    const auto client = getClient();
    // A scene change under way: the current scene's login mark, a running transition or a pending scene.
    if (!context || !client || m_currentInvite || context->isSightBusy() || context->isChangingSight()) {
        return;
    }
    const uint32_t flags = m_sceneFlags.load();
    // Each hold flag that is set turns off one of the permissions passed here, so that invites of
    // that sort stay queued. The entry remains in the client's queue while shown and leaves it
    // through removeInvite in onCloseDialog.
    m_currentInvite = client->peekInvite(
        (flags & holdInvitesFlag) == 0, (flags & holdMatchFlag) == 0, (flags & holdNotMatchFlag) == 0);
    if (!m_currentInvite) {
        return;
    }
    m_currentInvite->shown = client->steadyNow();
    // The invite's notice value doubles as the dialog type, which is how the close functions find
    // the dialog again.
    if (!showDialogWithParams(m_currentInvite->notice, inviteParameters(*m_currentInvite), 0)) {
        // No dialog came up, so no close would ever free the slot.
        m_currentInvite.reset();
    }
}

std::vector<std::string> Sight::inviteParameters(const client::InviteBattle& invite) const
{
    const auto client = getClient();
    const int32_t area = invite.area;
    std::string areaName;
    // Stands in for a negative area, which must not reach the table lookups: cast to unsigned, -1
    // would become 4294967295. The area name then stays empty.
    server::GameModeInfo row { 0, 1, 0, 0, 0, 0 };
    if (area >= 0) {
        // For area 27 the name is looked up under 1, but the row below is still that of 27.
        const auto& info = framework::getAreaInfo(static_cast<uint32_t>(area == areaShownAsFirst ? 1 : area));
        areaName = getText(info.nameTextId);
        row = server::getGameModeInfo(static_cast<uint32_t>(area));
    }
    std::string userName;
    if (const auto user = client ? client->findUserInfo(invite.userId) : nullptr) {
        // The name is free text going into marked-up dialog text, so characters such as "<" are
        // escaped to keep them from reading as tags. An unknown user gives an empty name.
        userName = text::htmlEscape(user->name);
    }
    const std::string secondNumber = text::formatLargeNumber(tov::Bignum(row.c2));
    // c3 just picks the unit: nonzero puts 麻石 before the number and <個> after it, zero appends
    // <G>. The number itself is c2 in both cases.
    std::string second = row.c3 != 0 ? "麻石" + secondNumber + "<個>" : secondNumber + "<G>";
    std::string third = text::formatLargeNumber(tov::Bignum(row.c4)) + "<G>";
    // The line is filled from a copy of second, so moving second into the result below does not
    // affect it. A c2 of 0 selects the other text.
    std::string secondLine
        = text::formatPlaceholders(getText(row.c2 != 0 ? secondAmountText : noSecondAmountText), { second });
    std::string thirdLine
        = text::formatPlaceholders(getText(row.c4 != 0 ? thirdAmountText : noThirdAmountText), { third });
    // The dialog's texts pick these by position, so the order is fixed: bare amounts come fifth
    // and sixth, the finished lines seventh and eighth, and the time of receipt last.
    return {
        std::move(areaName),
        text::formatLargeNumber(tov::Bignum(row.c1)) + "<G>",
        std::move(userName),
        std::to_string(invite.number),
        std::move(second),
        std::move(third),
        std::move(secondLine),
        std::move(thirdLine),
        "[" + text::formatDateTime(invite.received) + "]",
    };
}

} // namespace kren::sight
