#pragma once
// The title scene, between the logo movie and the home screen: it shows the title level with the
// version text, reveals the start area (on the first tap, or by itself once the intro has settled),
// starts the login, takes an account over with a migration code, shows the migration code of the
// account stored here, and queues the notices due at entry. The login chain (web login, masters, own
// user, follows, achievements, game-server login, then the jump home) is the scene's event handler.
//
// Where each part lives: TitleSight.cpp holds the data, the lifecycle, the taps, the migration code
// and the account information; TitleLoginChain.cpp the event handler with the chain's steps and the
// dialog answers.
//
// The chain keeps the step it has reached and acts on an event only when it is the one that step waits
// for, so a stray or repeated reply (a second user-information load, a login event with no login
// running) changes nothing. Closing the new-account notice without a button ends the login as an error
// does, so the start area can be tapped again.
//
// Every jump to the title makes a fresh scene; nothing of an earlier one survives.
//
// Threads: the frame thread. The text entry and the message box run on the window thread; the text
// entry's answer comes back on the frame thread. The two migration-code requests block the frame
// thread until their reply arrives.

#include "kren/client/session/LoginParam.h"
#include "kren/sight/Sight.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace zek::cluster {
class ClusterObject;
}
namespace kren::framework {
class Option;
}
namespace kren::platform {
class MessageDialog;
class TextEntry;
} // namespace kren::platform
namespace kren::sound {
struct PlayRequest;
}
namespace kren::ui {
class UiLevel;
}

namespace kren::title {

class TitleSight : public sight::Sight {
public:
    // Title flags.
    static constexpr uint32_t startRevealed = 1;
    static constexpr uint32_t hasAccount = 2;
    static constexpr uint32_t accountServiceLogin = 4;
    static constexpr uint32_t freshAccount = 8;
    // The scene flag set while a login runs.
    static constexpr uint32_t loginInProgress = titleLoginFlag;

    static constexpr uint32_t kind = 0x362556b4;
    static constexpr const char* levelPath = "resource/ui/title/title.tmlvlx";
    static constexpr const char* musicPath = "resource/sound/bgm/bgm_001.vcd";
    static constexpr const char* version = "2.05.00.009";

    // Level objects and groups.
    static constexpr uint32_t startArea = 0x65dda29b;
    static constexpr uint32_t startPrompt = 0x7bff89e7;
    static constexpr uint32_t migrationButton = 0x45db3224;
    static constexpr uint32_t accountInfoButton = 0x35bbece7;
    static constexpr uint32_t accountButtonsButton = 0x60274c0f;
    static constexpr uint32_t webPageButton = 0x5c7dce15;
    static constexpr uint32_t webPageLabel = 0x0b24d339;
    static constexpr uint32_t versionLabel = 0x6bf69a5e;
    static constexpr uint32_t emptiedLabel = 0x39c73583;
    static constexpr uint32_t startEffectObject = 0x520a9d64;
    static constexpr uint32_t introGroup = 0x350e9746;
    static constexpr uint32_t startGroup = 0x6ed68f67;
    static constexpr uint32_t hiddenGroup = 0x46ac688b;

    // Clips.
    static constexpr uint32_t pressClip = 0x476566a0;
    static constexpr uint32_t settledClip = 0x39006d2a;
    static constexpr uint32_t enabledClip = 0x508b4a29;
    static constexpr uint32_t disabledClip = 0x12ce3c86;
    static constexpr uint32_t effectPlayingClip = 0x44a951f4;
    static constexpr uint32_t effectRestingClip = 0x3cc6bbef;
    static constexpr uint32_t effectRestingClip2 = 0x7e299974;

    // Sound effects.
    static constexpr uint32_t tapSound = 0x763e86f7;
    static constexpr uint32_t refusedSound = 0x6f37d74d;
    static constexpr uint32_t loginSound = 0x747838ae;

    // Texts.
    static constexpr uint32_t versionText = 0x33b74c7f;
    static constexpr uint32_t webPageAddressText = 0x72a5eb11;
    static constexpr uint32_t migrationMessageText = 0x0f0f2fe8;
    static constexpr uint32_t migrationCaptionText = 0x3d3766e9;
    static constexpr uint32_t migrationDefaultText = 0x394e0fb7;
    static constexpr uint32_t accountInfoCaptionText = 0x2ec39b05;
    static constexpr uint32_t accountInfoNoteText = 0x7a962593;
    static constexpr uint32_t accountServiceNoticeText = 0x48e17f4e;

    // Dialogs.
    static constexpr uint32_t migrationConfirmDialog = 0x51b390bd;
    static constexpr uint32_t accountServiceOfferDialog = 0x06b51d11;
    static constexpr uint32_t removedForInactivityDialog = 0x049b6640;
    static constexpr uint32_t offerWaitingDialog = 0x0f581cc1;
    static constexpr uint32_t accountServiceNewDialog = 0x1196de97;
    static constexpr uint32_t accountServiceUnlinkedDialog = 0x09f6b6d3;
    static constexpr uint32_t termsDialog = 0x5a492b89;
    static constexpr uint32_t retryAsNewDialogs[]
        = { 0x41189128, 0x7389a158, 0x4342b6dd, 0x5169c35a, 0x3753a69c, 0x07ee4a67 };

    // The bit of the settings' runtime flags that a start tap with shift held sets.
    static constexpr uint32_t shiftLoginRunFlag = 4;
    // The click's modifier bit of the shift key.
    static constexpr int32_t shiftModifier = 2;

    // The step of the login chain: what the scene waits for next.
    enum class LoginStep : uint8_t {
        idle, // no login runs
        webLogin, // the web login's result
        newAccountNotice, // the close of the new account-service account's notice
        achievementMaster,
        playerLevelMasters,
        userInfo,
        follows,
        achievements,
        gameServer, // the game server's session confirmation
        stopped, // the account-service link was gone: the chain ended on its notice
        done, // home is on its way, or the running game takes the player back
    };

    explicit TitleSight(std::weak_ptr<framework::Context> context);
    ~TitleSight() override;

    // --- scene slots
    // Timers, the queued dialogs, the automatic reveal and the start effect's hiding.
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    // The base's handling, then the login chain, the dialog answers and the taps.
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    // Not locked, shown, not leaving, and idle.
    bool isActive() const override;
    // UI manager, level (requested) and development menu.
    void onCreate() override;
    // Music, level texts and groups, the account flag and the start effect.
    void onLoad() override;
    // The dialogs due at entry.
    void onEnter() override;
    uint32_t getKind() const override { return kind; }

    // --- own steps
    // A click on a level object.
    void onClick(const std::shared_ptr<zek::cluster::ClusterObject>& object, int32_t modifiers);
    void startLogin();
    void loginWithAccount();
    void onLoginStarted();
    void resetStartNode();
    void restartTitle();
    void askMigrationCode();
    void onMigrationCode(bool accepted, const std::string& code);
    void showAccountInfo();
    void resetButtons();

    // --- level helpers (nothing when the object or group is absent)
    void setNodeText(uint32_t objectId, uint32_t textId);
    void setGroupHidden(uint32_t groupId, bool hidden);
    void playGroupAnimation(uint32_t groupId, uint32_t animationId);

    // --- state
    uint32_t titleFlags() const { return m_flags; }
    bool hasTitleFlag(uint32_t bit) const { return (m_flags & bit) != 0; }
    LoginStep loginStep() const { return m_step; }
    const client::LoginParam& loginParam() const { return m_loginParam; }
    const std::deque<uint32_t>& dialogQueue() const { return m_dialogQueue; }
    const std::shared_ptr<ui::UiLevel>& level() const { return m_level; }
    const std::shared_ptr<zek::cluster::ClusterObject>& startEffect() const { return m_startEffect; }

protected:
    // The sound and platform seams (the sound player and the toolkit's dialogs by default).
    virtual void playEffect(uint32_t soundId, float volume);
    virtual void playMusic(const std::string& path, const sound::PlayRequest& request);
    virtual std::shared_ptr<platform::TextEntry> makeTextEntry(
        std::string message, std::string caption, std::string value);
    virtual std::shared_ptr<platform::MessageDialog> makeMessageDialog(
        std::string message, std::string caption, std::string extendedMessage);

private:
    std::shared_ptr<TitleSight> selfTitle();
    framework::Option* option() const;
    // The cluster object of every level cluster under the group, depth first.
    void forEachGroupObject(uint32_t groupId,
        const std::function<void(const std::shared_ptr<zek::cluster::ClusterObject>&)>& visit);
    bool isIntroSettled();
    void reveal();
    // Sound and press clip on the tapped object.
    void press(const std::shared_ptr<zek::cluster::ClusterObject>& object);

    // --- the login chain (TitleLoginChain.cpp)
    void onLoginEvent(bool ok, int32_t mode, bool isNew);
    void onDialogClosed(uint32_t type, int32_t result);
    void onLoginError();
    // Ends the login: no login runs, the mark hides, the session is dropped and the start effect plays.
    void resetLogin();
    void loadAchievementMaster();
    bool waitsFor(LoginStep step) const { return m_step == step; }

    std::shared_ptr<ui::UiLevel> m_level;
    uint32_t m_flags = 0;
    std::shared_ptr<zek::cluster::ClusterObject> m_startEffect;
    client::LoginParam m_loginParam;
    std::deque<uint32_t> m_dialogQueue;
    LoginStep m_step = LoginStep::idle;
};

} // namespace kren::title
