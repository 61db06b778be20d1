#pragma once
// The base of every game scene (battle, home, title, logo). Over the engine scene's lifecycle, input
// lock and event filter it adds what all four share:
// - the central client's side: the loaded scene registers itself as the client's current scene and
//   is handed every queued game-server command (`onServerMessage`); a "battle" message sets up the
//   table and jumps to the battle scene;
// - the modal UI: the scene's UI manager (with the dialog cluster), the five feature windows, the
//   table-driven message dialogs, and the invitation and match notices of the client, one at a time;
// - the events the context dispatches: dialog closes, open-dialog requests, errors and input;
// - two timer lists (the first refuses input while it holds an entry) and the input lock.
//
// Scene flags (`sceneFlags`): 0x01 a stop dialog was shown, later error dialogs are suppressed;
// 0x02 the connection check also counts the client's busy query; 0x04 the title scene's login runs
// (a scene change is under way); 0x08, 0x10, 0x20 hold invitations, match notices and not-match
// notices (a game request sets all three).
//
// The development menu's manager is made by the scenes that have one (`createDevelopmentMenu`); the
// scene feeds it input and frame time for its opening hold only while the context's development mode
// is on, which this build never enters.
//
// Threads: the frame thread, except `onConnectionLost` and `onReconnected`, which the client calls on
// the game-server socket thread. The base hands their work to the frame thread through the context's
// update-task queue, and an override must do the same instead of touching scene objects there. The
// scene flags are atomic because the window thread reads the busy mark through the context's snapshot.

#include "engine/sight/Sight.h"
#include "engine/util/Duration.h"
#include "kren/framework/SceneState.h"
#include "kren/sight/InputLockGuard.h"
#include "kren/sight/TimerList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tov {
class Command;
}
namespace tov::mj {
class Player;
}
namespace kren::debug {
class DebugMenuManager;
}
namespace kren::client {
class Client;
struct InviteBattle;
class UserInfo;
} // namespace kren::client
namespace kren::framework {
class Context;
}
namespace kren::sound {
class SoundPlayer;
}
namespace kren::event {
class CloseDialogEvent;
class ErrorEvent;
class OpenDialogEvent;
} // namespace kren::event
namespace kren::ui {
class AchievementWindow;
class CameraCheck;
class Dialog;
class DialogTable;
class PlayerLevelWindow;
class Profile;
class ShopWindow;
class UiManager;
} // namespace kren::ui

namespace kren::sight {

class Sight : public zek::sight::Sight, public framework::SceneState {
public:
    using TimerList = sight::TimerList;
    using InputLockGuard = sight::InputLockGuard;
    using Time = zek::util::Duration;

    static constexpr uint32_t stopDialogShownFlag = 0x01;
    static constexpr uint32_t connectionCheckFlag = 0x02;
    static constexpr uint32_t titleLoginFlag = 0x04;
    static constexpr uint32_t holdInvitesFlag = 0x08;
    static constexpr uint32_t holdMatchFlag = 0x10;
    static constexpr uint32_t holdNotMatchFlag = 0x20;
    static constexpr uint32_t gameRequestFlags = holdInvitesFlag | holdMatchFlag | holdNotMatchFlag;

    // Dialog types and texts the base shows.
    static constexpr uint32_t textDialogType = 814027140;
    static constexpr uint32_t inviteDialogType = 739327783;
    static constexpr uint32_t profileOpenSound = 68340769;
    static constexpr const char* dialogClusterPath = "resource/ui/dialog/dialog.tmclsx";

    explicit Sight(std::weak_ptr<framework::Context> context = {});
    ~Sight() override;

    // --- engine operations
    // Both timer lists (blocking first), then the end of the connection check.
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    // Dialog closes, open-dialog requests, errors and error-dialog closes; see the source.
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    // The resource manager has no pending request.
    bool canLoad() const override;
    // `isReadyToShow`.
    bool canEnter() const override;
    // `acceptsInput`.
    bool isActive() const override;
    // Registers with the client and resumes its command hand-over.
    void onLoad() override;
    void onEntered() override;
    // Unregisters, fades the music out and pauses the command hand-over until the next scene loads.
    void onLeave() override;
    void onUnload() override;
    // Drops the windows, closes the dialogs and drops the UI manager.
    void onDispose() override;

    // --- as the context's scene state
    bool isBusy() const override { return (m_sceneFlags.load() & titleLoginFlag) != 0; }
    bool isBattleOutsideOrdinaryMode() const override { return false; }

    // --- the scene's own virtual operations, in their order
    // The scene's 32-bit kind (battle 1049029527, home 1441314784, title 908416692, logo 1085284643).
    virtual uint32_t getKind() const = 0;
    // One of the five windows is open, or a dialog is among the children.
    bool isModalOpen() const override;
    virtual bool isScreenBusy() const { return false; }
    // After every game request made through the scene.
    virtual void onGameRequested() { }
    // From `cancelMatchRequest`.
    virtual void onGameRequestCancelled() { }
    // A closed error dialog of code b 0, 6, 7 or 8.
    virtual void onErrorDialogClosed() { }
    // Before a new battle is set up.
    virtual void onGameAborted() { }
    virtual void onAbortFailed() { }
    // The client installed a table's rules from a "battle" message.
    virtual void onBattleSetUp() { }
    // "alreadyplayinggame" with the desk id.
    virtual void onAlreadyPlaying(const std::string& /*deskId*/) { }
    // Socket thread: the game-server connection closed. Closes the current invite's dialog on the frame
    // thread.
    virtual void onConnectionLost();
    // Socket thread: the session is back after a drop; `reconnectGame` when a game is being restored.
    virtual void onReconnected(bool /*reconnectGame*/) { }
    // One queued game-server command; false when the command was consumed without reaching the client
    // (a "battle" message, which replaces the scene), which stops the hand-over for this frame.
    virtual bool onServerMessage(const tov::Command& command);
    // After each command that reached the client.
    virtual void afterServerMessage(const tov::Command& /*command*/) { }
    // The feature windows call it when they close.
    virtual void onWindowClosed() { }
    virtual void refreshScreen() { }
    virtual void pauseCamera() { }
    virtual void resumeCamera() { }

    // --- called by the client (virtual so that test scenes can stand in for the client's view)
    // A game request failed or was refused: `onGameRequestCancelled`, then the request flags clear.
    virtual void cancelMatchRequest();
    // A newer invitation or notice of the same user arrived: its current dialog closes.
    virtual void closeInviteDialogForEvent(const std::shared_ptr<client::InviteBattle>& invite);
    // Shows the next invitation or notice of the client, at most one at a time.
    virtual void showNextInvite();

    // --- wiring of the derived scenes
    // The UI manager with the dialog cluster, as a child.
    void createUiManager();
    // The five feature windows, as children, in field order.
    void createWindows();
    // The scene's development menu manager, once the UI manager exists.
    void createDevelopmentMenu();
    const std::shared_ptr<debug::DebugMenuManager>& developmentMenu() const { return m_developmentMenu; }

    // --- services
    std::shared_ptr<framework::Context> getContext() const { return m_context.lock(); }
    // The central client; empty when the context's client is not one.
    std::shared_ptr<client::Client> getClient() const;
    sound::SoundPlayer* getSoundPlayer() const;
    std::string getText(uint32_t textId) const;
    void playSound(uint32_t soundId, float volume);
    const std::shared_ptr<ui::UiManager>& getUiManager() const { return m_uiManager; }

    // --- dialogs
    std::shared_ptr<ui::Dialog> showDialog(uint32_t type);
    std::shared_ptr<ui::Dialog> showDialogWithParams(
        uint32_t type, const std::vector<std::string>& parameters, int32_t tag);
    // Dialog 814027140 with the texts as {1} and {2}.
    std::shared_ptr<ui::Dialog> showTextDialog(
        const std::string& first, const std::string& second, int32_t tag);
    bool isDialogOpen(uint32_t type) const;
    // The first dialog of that type, closed by code (result 0); nothing when none.
    void closeDialog(uint32_t type);
    void closeAllDialogs();
    // A stop dialog is shown: every other dialog closes and later error dialogs are suppressed.
    void closeAllDialogsForDialog();
    // The current invite's dialog, when it is of that kind (0 invitation, 1 match, 2 not match).
    void closeInviteDialogById(int32_t kind);

    // --- state
    TimerList& blockingTimers() { return m_blockingTimers; }
    TimerList& timers() { return m_timers; }
    bool hasPendingTimers() const { return m_blockingTimers.hasPending(); }
    bool isIdle() const { return !m_blockingTimers.hasPending() && !isClientBusy(); }
    // With the connection check, the client's busy query; otherwise whether the client has sent its
    // game-server login or is reconnecting.
    bool isClientBusy() const;
    // The engine test (unlocked and fully on screen), no blocking timer and the client not busy.
    bool acceptsInput() const;
    // The client is not busy.
    bool isReadyToShow() const;
    void setConnectionCheck() { m_sceneFlags.fetch_or(connectionCheckFlag); }
    uint32_t sceneFlags() const { return m_sceneFlags.load(); }
    void setSceneFlags(uint32_t bits) { m_sceneFlags.fetch_or(bits); }
    void clearSceneFlags(uint32_t bits) { m_sceneFlags.fetch_and(~bits); }
    const std::shared_ptr<client::InviteBattle>& currentInvite() const { return m_currentInvite; }
    // The nine parameters of an invitation or notice dialog: area name, entry fee, the inviting user's
    // name (escaped), the invite's number, the second and third amounts, their two lines and the time
    // it was received.
    std::vector<std::string> inviteParameters(const client::InviteBattle& invite) const;

    // --- game requests; each is followed by `onGameRequested` and sets the request flags
    void requestAreaGame(int32_t area);
    void requestAreaGameInCurrentArea();
    void requestSetGame(int32_t area, const std::string& setId, uint32_t creatorUserId);
    void requestDeskGame(const std::string& deskId);
    void requestAreaGameMode1(int32_t area);

    // --- feature windows
    void openProfile(uint32_t userId, bool ownProfile);
    void openAchievementWindow(uint32_t userId, int32_t number);
    void openShop();
    void openCameraCheck();
    void openPlayerLevelWindow(const std::shared_ptr<client::UserInfo>& user);
    const std::shared_ptr<ui::Profile>& profileWindow() const { return m_profile; }
    const std::shared_ptr<ui::AchievementWindow>& achievementWindow() const { return m_achievementWindow; }
    const std::shared_ptr<ui::PlayerLevelWindow>& playerLevelWindow() const { return m_playerLevelWindow; }
    const std::shared_ptr<ui::ShopWindow>& shopWindow() const { return m_shopWindow; }
    const std::shared_ptr<ui::CameraCheck>& cameraCheckWindow() const { return m_cameraCheck; }

private:
    std::shared_ptr<Sight> self();
    std::shared_ptr<ui::DialogTable> dialogTable() const;
    std::vector<std::shared_ptr<ui::Dialog>> childDialogs() const;
    void afterGameRequest();
    void onCloseDialog(const std::shared_ptr<ui::Dialog>& dialog);
    void onOpenDialog(const event::OpenDialogEvent& event);
    void onError(const std::shared_ptr<event::ErrorEvent>& event);
    void showErrorDialog(const std::shared_ptr<event::ErrorEvent>& event);
    void releaseWindows();

    std::weak_ptr<framework::Context> m_context;
    std::shared_ptr<ui::UiManager> m_uiManager;
    std::shared_ptr<ui::Profile> m_profile;
    std::shared_ptr<ui::AchievementWindow> m_achievementWindow;
    std::shared_ptr<ui::PlayerLevelWindow> m_playerLevelWindow;
    std::shared_ptr<ui::ShopWindow> m_shopWindow;
    std::shared_ptr<ui::CameraCheck> m_cameraCheck;
    std::shared_ptr<debug::DebugMenuManager> m_developmentMenu;
    TimerList m_blockingTimers;
    TimerList m_timers;
    std::shared_ptr<client::InviteBattle> m_currentInvite;
    std::atomic<uint32_t> m_sceneFlags { 0 };
};

// What the client hands to the battle scene besides the scene hooks.
class BattleHooks {
public:
    virtual ~BattleHooks() = default;
    virtual void addPlayer(const std::shared_ptr<tov::mj::Player>& player) = 0;
    virtual void onBattleStatus(bool abortAllowed) = 0;
    virtual void onGameEnd(const std::vector<std::shared_ptr<tov::mj::Player>>& standings) = 0;
};

} // namespace kren::sight
