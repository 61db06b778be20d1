#pragma once
// The home screen's user interface: one UI level, made and owned by the home scene, that holds the
// five tab levels, the follow pages, the six ranking panels and (later) the four home dialogs; routes
// every event that reaches the home screen to them; turns button clicks into a sound, a press clip and
// a deferred action; counts the guide line down; and drives the account-service link started from the
// home screen.
//
// Where the parts live:
// - HomeUi.cpp: members, construction, open and detach, the interface operations, the guide countdown;
// - HomeUiEvents.cpp: event routing;
// - HomeUiClicks.cpp: click dispatch and the guide click;
// - HomeUiVoskIdControl.cpp: the account-service control and its dialog remaps;
// - HomeUiStatus.cpp: the one-time set-up, the own-user panel, badges, the guide line, the tournament
//   banner and page;
// - HomeUiAreas.cpp: the area list, the area panel and the area choice up to the game request;
// - HomeUiFollow.cpp (with FollowList): the follow users, the home follow list and the follow tab;
// - HomeUiRanking.cpp: the ranking tabs and panels and the user cell the lists share;
// - HomeUiPriorNotes.cpp (with PlayerLevelUpDialog): the prior-note queue and the level-up mark;
// - HomeUiDialogs.cpp: making and opening the note, album and option dialogs.
//
// Threads: the frame thread only; deferred actions run from the scene's first timer list on the same
// thread and hold the home UI weakly.

#include "engine/util/Duration.h"
#include "kren/client/session/LoginParam.h"
#include "kren/home/IHomeUi.h"
#include "kren/home_v2/AreaEntryCheck.h"
#include "kren/home_v2/DailyAreaCode.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zek::event {
class Event;
}
namespace kren::client {
class Note;
class UserInfo;
class Tournament;
} // namespace kren::client
namespace kren::event {
class Event;
}
namespace kren::framework {
class Context;
}
namespace kren::server {
class Config;
}
namespace kren::platform {
class TextEntry;
} // namespace kren::platform
namespace kren::home {
class AlbumDialog;
class NoteDialog;
class OptionDialog;
} // namespace kren::home
namespace kren::ui {
class Dialog;
}

namespace kren::home_v2 {

class FollowList;
class HomeSight;
class PlayerLevelUpDialog;

// The ten row nodes of a ranking panel, row 0 to 9.
inline constexpr std::array<uint32_t, 10> rankingRowIds = { 0x38f64778, 0x21ff16c2, 0x56f82654, 0x489cb3f7,
    0x3f9b8361, 0x2692d2db, 0x5195e24d, 0x412affdc, 0x362dcf4a, 0x2a3dd068 };

class HomeUi : public home::IHomeUi {
public:
    using Time = zek::util::Duration;

    // Flags word.
    static constexpr uint32_t gameRequestPendingFlag = 0x01;
    static constexpr uint32_t firstLoadDoneFlag = 0x02;
    static constexpr uint32_t priorNotesRequestedFlag = 0x04;
    static constexpr uint32_t rankingArrivedFlag = 0x08;
    static constexpr uint32_t guideRestartedFlag = 0x10;
    static constexpr uint32_t tournamentWaitFlag = 0x20;

    static constexpr const char* levelPath = "resource/ui/home_v2/home.tmlvlx";
    static constexpr const char* followPagePath = "resource/ui/home_v2/follow.tmlvlx";
    static constexpr const char* rankingPanelPath = "resource/ui/home_v2/ranking.tmlvlx";
    static constexpr std::array<const char*, 5> tabLevelPaths = { "resource/ui/home_v2/back_follow.tmlvlx",
        "resource/ui/home_v2/back_area_rank.tmlvlx", "resource/ui/home_v2/back_rating_rank.tmlvlx",
        "resource/ui/home_v2/back_pro_rank.tmlvlx", "resource/ui/home_v2/back_guest_rank.tmlvlx" };
    enum Tab : size_t { followTab = 0, areaRankTab = 1, ratingRankTab = 2, proRankTab = 3, guestRankTab = 4 };
    static constexpr size_t followPageCount = 5;
    static constexpr size_t rankingPanelCount = 6;
    static constexpr int32_t usersPerFollowPage = 50;

    // Buttons, sounds and clips.
    static constexpr uint32_t startButton = 0x6ab68690;
    static constexpr uint32_t deskButton = 0x15b419e9;
    static constexpr uint32_t tournamentButton = 0x6f62a8c8;
    static constexpr uint32_t tournamentImageMesh = 0x53ca3c88;
    static constexpr uint32_t buttonSound = resource::effect::buttonOrHintOn;
    static constexpr uint32_t backSound = resource::effect::dialogNoOrClose;
    static constexpr uint32_t battleSetUpSound = resource::effect::nextBattleSetUp;
    static constexpr uint32_t pressClip = 0x1a8b9583;
    static constexpr uint32_t pageClip = 0x476566a0;
    static constexpr uint32_t requestEndedClip = resource::scene::clip::shown;
    static constexpr uint32_t battleSetUpClip = resource::scene::clip::pressed;
    static constexpr uint32_t rankingIntroClip = 0x438beeb4;
    static constexpr uint32_t textDialogTag = 7;

    // Guide.
    static constexpr int32_t specialGuideId = 10001;
    static constexpr int64_t guideQuickClickMilliseconds = 200;
    static constexpr int32_t guideQuickClicksForSpecial = 3;
    static constexpr double specialGuideSeconds = 5.0;

    // Deferred actions wait this long after the press.
    static constexpr Time actionDelay { 0.2, 1.0 };
    static constexpr Time priorNoteDelay { 0.5, 1.0 };

    // One account-service login and link started from the home screen. While it lives, four error
    // dialogs show in their account-service versions.
    class VoskIdControl {
    public:
        static constexpr std::array<std::pair<uint32_t, uint32_t>, 4> dialogRemaps
            = { { { 0x41189128, 0x3592fac1 }, { 0x7389a158, 0x0a784ecf }, { 0x4342b6dd, 0x45dee5d3 },
                { 0x5169c35a, 0x0663c783 } } };

        explicit VoskIdControl(std::shared_ptr<framework::Context> context);
        ~VoskIdControl();
        VoskIdControl(const VoskIdControl&) = delete;
        VoskIdControl& operator=(const VoskIdControl&) = delete;

        std::shared_ptr<framework::Context> context;
        client::LoginParam loginParam;
        // 1 while the login page is shown and no token has arrived.
        int32_t mode = 0;
    };

    HomeUi(const std::shared_ptr<ui::UiManager>& manager, std::weak_ptr<HomeSight> sight);
    ~HomeUi() override;

    // Requests the child levels; call once the home UI is owned by a shared pointer.
    void setup();
    // Opens the home UI once its scene is loaded.
    void open();

    // --- engine operations
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    void onClick(const event::Event& click);

    // --- the interface
    std::shared_ptr<sight::Sight> getSight() const override;
    std::shared_ptr<client::Client> getClient() const override;
    void fillUserCell(const std::shared_ptr<zek::cluster::ClusterObject>& cell,
        const std::shared_ptr<client::UserInfo>& user) override;
    void setOnlineMark(const std::shared_ptr<zek::cluster::ClusterObject>& cell, bool online) override;
    void showTextDialog(const std::string& text, const std::string& title, int32_t tag) override;
    void openProfile(uint32_t userId) override;
    void openNotes() override;
    void openAlbum(uint32_t userId) override;
    void openOwnAlbum() override;
    void openShop() override;
    void openAchievements() override;
    void openOptions() override;
    void openCameraCheck() override;
    bool isIdle() const override;
    bool isDialogOpen() const override;
    bool hasUnseenPriorNote() override;
    void onGameRequested() override;
    void onGameRequestEnded() override;
    void onErrorClosed() override;
    void onBattleSetUp() override;
    bool hasError() const override;

    // --- hooks of the home scene
    void restartGuide();
    void onSightEntered();
    // Before the first user information, an error hides the whole home UI.
    void onSightError(bool firstUserInfoHandled);
    void onFirstUserInfo();
    void introRankingPanels();
    void detachPanels();
    void resetFirstLoad() { m_flags &= ~firstLoadDoneFlag; }
    // Asks for every open panel's ranking again (the ranking panels' step).
    void requestAllRankings();

    // --- shared with the panels
    void resetRankingPanel(size_t panel);
    void closeTabs();
    bool isFollowTabOpen() const;
    bool isOnLastFollowPage() const;
    std::shared_ptr<client::Note> nextUnseenPriorNote();
    void acknowledgePriorNote();
    std::shared_ptr<client::UserInfo> getOwnUser() const;
    bool hasMilestone() const;
    // Starts an account-service login: any old control is dropped.
    void startVoskIdControl();
    // Drops the control (and any tournament page) and reloads the user information.
    void endVoskIdControl();

    // --- state
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t bits) { m_flags |= bits; }
    void clearFlags(uint32_t bits) { m_flags &= ~bits; }
    const std::shared_ptr<VoskIdControl>& voskIdControl() const { return m_voskIdControl; }
    int32_t currentGuideId() const { return m_currentGuideId; }
    const Time& guideDisplayTime() const { return m_guideDisplayTime; }
    void setGuideDisplayTime(Time time) { m_guideDisplayTime = time; }
    int32_t guideClickCount() const { return m_guideClickCount; }
    const std::shared_ptr<ui::UiLevel>& tabLevel(size_t tab) const { return m_tabLevels[tab]; }
    const std::shared_ptr<ui::UiLevel>& followPage(size_t page) const { return m_followPages[page]; }
    const std::shared_ptr<ui::UiLevel>& rankingPanel(size_t panel) const { return m_rankingPanels[panel]; }
    int32_t followPageIndex() const { return m_followPageIndex; }
    size_t followUserCount() const { return m_followUsers ? m_followUsers->size() : 0; }
    void setFollowUsers(std::shared_ptr<std::vector<std::shared_ptr<client::UserInfo>>> users)
    {
        m_followUsers = std::move(users);
    }
    void setRankingUser(size_t panel, size_t row, std::shared_ptr<client::UserInfo> user)
    {
        m_rankingRows[panel][row] = std::move(user);
    }
    // The prior notes to show, oldest last; each shown once.
    void setPriorNotes(const std::vector<std::shared_ptr<client::Note>>& notes);
    void setOpenTournament(std::shared_ptr<client::Tournament> tournament)
    {
        m_openTournament = std::move(tournament);
    }
    const std::shared_ptr<client::Tournament>& openTournament() const { return m_openTournament; }

    // ===== status panels and area choice (HomeUiStatus.cpp, HomeUiAreas.cpp) =====
    // The text prompt the daily-code and desk entries use: the toolkit's by default.
    using TextEntryMaker = std::function<std::shared_ptr<platform::TextEntry>(
        std::string message, std::string caption, std::string value)>;
    void setTextEntryMaker(TextEntryMaker maker) { m_textEntryMaker = std::move(maker); }

    // --- status panels
    void updateOwnUser(const client::UserInfo& own);
    void updateProfileImage();
    void updateRating(const client::UserInfo& user);
    void updateAssets(const client::UserInfo& user);
    void updateOfferStones();
    void updateOfferedCount();
    void updateMarkers();
    // A guide line: `guideId` 0 lets the guide manager pick by weight.
    void showGuide(int32_t guideId);
    void openTournamentPage();
    void updateBanner();
    void openVoskIdLogin();
    std::string formatNumber(const tov::Bignum& number) const;
    static std::shared_ptr<client::Tournament> makeTournamentCopy(const client::Tournament& tournament);
    bool isTournamentHeld() const;
    const std::shared_ptr<client::Tournament>& bannerTournament() const { return m_tournament; }

    // --- area list and area panel
    void refreshAreaList(int32_t area);
    // False when the button is already the selected one.
    bool selectArea(const std::shared_ptr<zek::cluster::ClusterObject>& button);
    void updateAreaPanel(bool first, bool keepLabel);
    void applyAccountKind();
    // 4 dev or qa, 3 pro, 2 masked, 1 guest, else (and without an own user) 0.
    uint32_t ownAccountRank() const;
    const std::shared_ptr<zek::cluster::ClusterObject>& selectedAreaButton() const
    {
        return m_selectedAreaButton;
    }

    // --- area choice
    uint32_t getSelectedArea() const;
    int32_t getSelectedAreaGameMode() const;
    bool isAreaOpen(uint32_t area) const;
    bool isEventArea(uint32_t area) const;
    std::shared_ptr<server::Config> getAreaConfig(uint32_t area);
    bool isModeSwitchAllowed(uint32_t area);
    bool hasAreaRuleFlag(uint32_t area);
    // The area's code today (local date of the context clock); none for an area without one.
    std::optional<std::string> dailyKey(uint32_t area) const;
    void startSelectedArea(const std::shared_ptr<zek::cluster::ClusterObject>& button);
    void enterArea(const std::shared_ptr<zek::cluster::ClusterObject>& button);
    void enterPrivateArea(const std::shared_ptr<zek::cluster::ClusterObject>& button);
    void enterDesk(const std::shared_ptr<zek::cluster::ClusterObject>& button);
    void checkAreaCode(bool accepted, const std::string& text, uint32_t area,
        const std::shared_ptr<zek::cluster::ClusterObject>& button);
    const std::shared_ptr<zek::cluster::ClusterObject>& pressedButton() const { return m_pressedButton; }
    // ===== end of status panels and area choice =====

    // ===== lists and dialogs: follow list, ranking panels, prior notes, the home dialogs =====
    // (HomeUiFollow.cpp, HomeUiRanking.cpp, HomeUiPriorNotes.cpp, HomeUiDialogs.cpp)
    static constexpr int32_t homeFollowRows = 8;
    static constexpr int32_t followPageRows = 10;
    static constexpr int32_t levelUpNoteKind = 860;
    // Makes the note, album, option and level-up dialogs and requests their levels (from setup).
    void makeDialogs();
    // The eight-row list of the home level (made once the home level is in).
    void makeHomeFollowList();
    const std::shared_ptr<FollowList>& homeFollowList() const { return m_homeFollowList; }
    const std::shared_ptr<FollowList>& pageFollowList(size_t page) const { return m_pageFollowLists[page]; }
    const std::shared_ptr<std::vector<std::shared_ptr<client::UserInfo>>>& followUsers() const
    {
        return m_followUsers;
    }
    void fillRankingRow(const std::shared_ptr<zek::cluster::ClusterObject>& row,
        const std::shared_ptr<client::UserInfo>& user, int32_t kind);
    const std::shared_ptr<client::UserInfo>& rankingUser(size_t panel, size_t row) const
    {
        return m_rankingRows[panel][row];
    }
    // The area the rankings are asked for: the area-table row of the selected area button, else 0.
    int32_t selectedRankingArea() const;
    std::shared_ptr<home::NoteDialog> noteDialog() const;
    std::shared_ptr<home::AlbumDialog> albumDialog() const;
    std::shared_ptr<home::OptionDialog> optionDialog() const;
    std::shared_ptr<PlayerLevelUpDialog> levelUpDialog() const;
    // The prior note on screen (in the level-up dialog or a text dialog), empty when none.
    const std::shared_ptr<client::Note>& shownPriorNote() const { return m_shownPriorNote; }
    // Whether a closed text dialog is the one that shows the current prior note.
    bool isPriorNoteDialog(const std::shared_ptr<ui::Dialog>& dialog) const;
    // ===== end of lists and dialogs =====

private:
    using Action = void (HomeUi::*)();

    std::shared_ptr<HomeUi> self();
    std::shared_ptr<HomeSight> homeSight() const { return m_sight.lock(); }
    // Button sound, then the press clip on the object.
    void press(const std::shared_ptr<zek::cluster::ClusterObject>& object, uint32_t sound, uint32_t clip);
    // Runs the action 0.2 s later from the scene's first timer list, while the home UI lives.
    void defer(std::function<void(HomeUi&)> action, Time delay = actionDelay);
    void onGuideClick();
    void clickRankingRow(const std::shared_ptr<zek::cluster::ClusterObject>& object, size_t row);
    void onDialogClosed(const zek::event::Event& event);
    void onUrlClosed(const std::string& url);
    void onVoskIdLogin(const std::string& token);
    void onGenericEvent(const event::Event& event);
    void openLevel(const std::shared_ptr<ui::UiLevel>& level);
    void closeLevel(const std::shared_ptr<ui::UiLevel>& level);
    int32_t lastFollowPage() const;

    // --- steps of the lists and panels (HomeUiRanking.cpp, HomeUiFollow.cpp, HomeUiPriorNotes.cpp)
    void onRanking(const zek::event::Event& ranking); // rankings
    void onOnlineUsers(const zek::event::Event& online); // rankings
    void onUserUpdated(const std::shared_ptr<client::UserInfo>& user); // rankings
    void requestRanking(size_t panel); // rankings
    void showAreaRankings(); // rankings
    void showProRanking(); // rankings
    void showGuestRanking(); // rankings
    void showRatingRanking(); // rankings
    void refreshFollowPages(); // follow list
    void rebuildFollowUsers(); // follow list
    void updateFollowHeader(); // follow list
    void showFollowTab(); // follow list
    void forwardToFollowLists(const std::shared_ptr<zek::event::Event>& event); // follow list
    void animateFollowRows(const Time& frame); // follow list
    void updateLevelUpMark(); // level-up dialog
    void showNextPriorNote(); // prior notes

    std::weak_ptr<HomeSight> m_sight;
    std::array<std::shared_ptr<ui::UiLevel>, 5> m_tabLevels;
    std::shared_ptr<std::vector<std::shared_ptr<client::UserInfo>>> m_followUsers;
    std::array<std::shared_ptr<ui::UiLevel>, followPageCount> m_followPages;
    int32_t m_followPageIndex = 0;
    std::array<std::shared_ptr<ui::UiLevel>, rankingPanelCount> m_rankingPanels;
    std::array<std::array<std::shared_ptr<client::UserInfo>, rankingRowIds.size()>, rankingPanelCount>
        m_rankingRows;
    std::shared_ptr<zek::cluster::ClusterObject> m_selectedAreaButton;
    // The four home dialogs: made by their own work; absent until then.
    std::shared_ptr<ui::UiLevel> m_noteDialog;
    std::shared_ptr<ui::UiLevel> m_albumDialog;
    std::shared_ptr<ui::UiLevel> m_optionDialog;
    std::shared_ptr<ui::UiLevel> m_levelUpDialog;
    uint32_t m_flags = 0;
    struct PriorNote {
        std::shared_ptr<client::Note> note;
        bool seen = false;
    };
    std::unique_ptr<std::vector<PriorNote>> m_priorNotes;
    std::shared_ptr<client::Tournament> m_tournament;
    std::shared_ptr<client::Tournament> m_openTournament;
    std::shared_ptr<VoskIdControl> m_voskIdControl;
    int32_t m_currentGuideId = 0;
    Time m_guideDisplayTime { 0.0, 1.0 };
    int32_t m_guideClickCount = 0;
    int64_t m_lastGuideClick = 0;
    std::string m_bannerUrl;
    std::map<int32_t, std::shared_ptr<server::Config>> m_areaRules;
    std::shared_ptr<zek::cluster::ClusterObject> m_pressedButton;

    // ===== status panels and area choice (HomeUiStatus.cpp, HomeUiAreas.cpp) =====
    // Once, when the home UI opens: labels, desk button, area and tab labels, badges and guide hidden.
    void firstSetUp();
    void onAreaClick(const std::shared_ptr<zek::cluster::ClusterObject>& object);
    void startDeskGame(const std::shared_ptr<zek::cluster::ClusterObject>& object) { enterDesk(object); }
    void switchGameMode(const std::shared_ptr<zek::cluster::ClusterObject>& object);
    void showAreaInformation();
    bool isSelectedAreaOpen() const { return isAreaOpen(getSelectedArea()); }
    void refreshAreaList();
    Holdings holdings() const;
    void showTextEntry(uint32_t titleText, uint32_t messageText,
        std::function<void(bool accepted, const std::string& text)> answer);
    std::shared_ptr<platform::TextEntry> makeTextEntry(
        std::string message, std::string caption, std::string value);

    TextEntryMaker m_textEntryMaker;
    // The selected area's frame and label nodes.
    std::shared_ptr<zek::cluster::ClusterObject> m_selectedAreaFrame;
    std::shared_ptr<zek::cluster::ClusterObject> m_selectedAreaLabel;
    std::optional<DailyCodeTexts> m_dailyCodes;
    bool m_setUpDone = false;
    // ===== end of status panels and area choice =====

    // ===== lists and dialogs =====
    void openTab(size_t tab, uint32_t caption, std::initializer_list<size_t> panels);
    void showPriorNote(const std::shared_ptr<client::Note>& note);
    std::shared_ptr<FollowList> m_homeFollowList;
    std::array<std::shared_ptr<FollowList>, followPageCount> m_pageFollowLists;
    // The prior note on screen and the text dialog that shows it (a level-up note has none).
    std::shared_ptr<client::Note> m_shownPriorNote;
    std::weak_ptr<ui::Dialog> m_priorNoteDialog;
    // ===== end of lists and dialogs =====
};

} // namespace kren::home_v2
