#pragma once
// The battle screen's 2D layer: the level "resource/ui/battle2d/battle2d.tmlvlx" that the battle
// scene keeps for the whole table. It shows the setting toggles, the call and answer buttons with
// their row, the countdown, the confirmation panel, the waiting-room elements and tips, the round
// information, the wall counter, the declaration pop-ups and the call marks, and hands the camera
// and stamp panel its clicks. It reaches the scene, the client and the local player through the
// owner's BattleUiHost, and offers its result panel the narrow ResultLevel; it never includes the
// battle sight. Its methods are spread by topic: see BattleUi.cpp.
//
// Frame thread.

#include "kren/battle/ResultLevel.h"
#include "kren/ui/UiLevel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

namespace zek::cluster {
class ClusterObject;
}
namespace zek::level {
class LevelGroup;
}
namespace tov {
class Bignum;
class Command;
} // namespace tov
namespace tov::mj {
class Game;
}
namespace kren::sight {
class Sight;
}
namespace kren::sound {
class SoundObject;
}

namespace kren::battle {

class BattleUiHost;
class CameraPanel;
class CountDown;
class Player;
class Result;

class BattleUi : public ui::UiLevel, public ResultLevel {
public:
    using Object = std::shared_ptr<zek::cluster::ClusterObject>;

    // Beside the clips every 2D element shares (ResultLevel).
    static constexpr std::uint32_t clipPressed = 1892743335;

    // UI flag bits beside the open bit.
    static constexpr std::uint32_t finishedFlag = 0x02;
    static constexpr std::uint32_t confirmOpenFlag = 0x04;
    static constexpr std::uint32_t resultModeFlag = 0x08;
    static constexpr std::uint32_t blinkFlag = 0x10;

    static constexpr std::uint32_t allReady = 15;
    // Anchor children by table layout value.
    static constexpr std::array<std::uint32_t, 3> layoutAnchors { 622604930, 1656506450, 1608278498 };
    static constexpr std::uint32_t buttonRowAnchor = 1382964917;

    // A switchable element: bit 0 of the state flags is on.
    class Toggle {
    public:
        static constexpr std::uint32_t onBit = 1;
        static constexpr std::uint32_t clipOn = 115629319;
        static constexpr std::uint32_t clipOff = 1488625368;

        explicit Toggle(Object element = {})
            : element(std::move(element))
        {
        }
        virtual ~Toggle();
        // Flips the on bit, plays the matching clip on the element, then runs the on-change callable.
        virtual void toggle();
        bool isOn() const { return (stateFlags & onBit) != 0; }

        Object element;
        std::uint32_t stateFlags = 0;
        std::function<void()> onChange;
    };

    // A call or answer button: one element per table layout value.
    class MultiButton : public Toggle {
    public:
        MultiButton(std::uint32_t id, std::array<Object, 3> elements)
            : id(id)
            , elements(std::move(elements))
        {
        }
        // Flips the on bit and plays the matching clip on all three elements; runs no callable.
        void toggle() override;
        Object element(std::int32_t layout) const;
        void playOnAll(std::uint32_t clip) const;

        std::uint32_t id;
        std::array<Object, 3> elements;
    };

    // A setting toggle ruled by BATTLE_TOGGLE_1 + index.
    class LockableToggle : public Toggle {
    public:
        LockableToggle(Object element, Object lockMark, std::int32_t index)
            : Toggle(std::move(element))
            , lockMark(std::move(lockMark))
            , index(index)
        {
        }
        Object lockMark;
        std::int32_t index;
    };

    // Sets or clears an object's suppressed flag (its second drawing switch).
    static void suppress(const Object& object, bool suppressed);

    // `owner`: the battle sight that keeps the level.
    BattleUi(const std::shared_ptr<ui::UiManager>& manager, std::weak_ptr<sight::Sight> owner);
    ~BattleUi() override;

    // --- as the result panel's level
    ui::UiLevel& uiLevel() override { return *this; }
    std::shared_ptr<sight::Sight> getOwner() const override { return m_owner.lock(); }
    std::shared_ptr<BattleUiHost> lockedHost() const override;
    // The owner's services; null when the owner is gone or offers none.
    BattleUiHost* host() const override;
    bool isFinished() const override { return (m_flags & finishedFlag) != 0; }

    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    // One frame of `seconds` (onUpdate passes the context's frame time).
    void update(double seconds);

    // --- level
    void setup();
    void closeLevel();
    void applyLayout();
    void markReady(std::uint32_t bit);
    std::uint32_t readiness() const { return m_readiness; }
    std::uint32_t flags() const { return m_flags; }
    void setResultMode(bool on) override;
    void onPlayerAdded();
    // After a reconnection, on the frame thread (the battle sight hands the socket thread's hook over).
    void onReconnected(bool reconnectGame);
    void makeResult(std::int32_t kind);
    void removeResult();
    void showWinResult(const tov::Command& command);
    void showDrawResult();
    void showFinalResult(const std::vector<std::shared_ptr<Player>>& players);
    void onPointsAdded(const std::shared_ptr<Player>& player, const tov::Bignum& points);
    const std::shared_ptr<Result>& result() const { return m_result; }
    void onClick(const Object& object, const std::shared_ptr<zek::event::Event>& event);
    float getPassDelay() const;
    bool isBlinkOn() const { return (m_flags & blinkFlag) != 0; }
    // A sound effect; the object, empty without a sound player.
    std::shared_ptr<sound::SoundObject> playEffect(std::uint32_t soundId) override;
    CameraPanel* cameraPanel() const { return m_cameraPanel.get(); }

    // --- toggles
    void buildToggles();
    void refreshToggleLock(LockableToggle& toggle);
    void pressToggle(LockableToggle& toggle);
    void onPress(const Object& object);
    void applyToggleSettings();
    void resetHandToggles();
    void beginCallHint();
    void endCallHint();
    bool isCallHintActive() const { return m_callHintActive; }
    bool isAutoToggleOn() const;
    bool isNoCallToggleOn() const;
    bool isDiscardToggleOn() const;
    const std::shared_ptr<LockableToggle>& toggleAt(std::size_t index) const { return m_toggles.at(index); }

    // --- buttons and the confirmation panel
    void showButton(std::uint32_t id);
    void makeButton(std::uint32_t id, std::uint32_t style);
    void layoutButtons();
    void onButton(const std::shared_ptr<MultiButton>& button);
    void hideButtons();
    bool isRiichiToggleOn() const;
    // The button id an automatic answer stands for; the buttons with it (nothing changes).
    static std::uint32_t buttonIdFor(std::uint32_t commandId, bool riichiDiscard);
    std::vector<std::shared_ptr<MultiButton>> pressButton(std::uint32_t commandId, bool riichiDiscard) const;
    void showTip(const std::string& text);
    void hideTip();
    void openConfirmGroup();
    void showConfirmPanel(std::uint32_t textId, std::int32_t seconds);
    void confirmResult();
    const std::vector<std::shared_ptr<MultiButton>>& buttons() const { return m_buttons; }

    // --- countdown
    void startCountDown(std::int32_t seconds, const glm::vec3& position, std::function<void()> timeOut);
    void startAnchoredCountDown(std::int32_t seconds, std::uint32_t anchor, std::function<void()> timeOut);
    void startTimer(std::int32_t seconds, std::function<void()> timeOut);
    void moveCountDownToPick(std::int32_t first, std::int32_t last);
    void removeCountDown();
    const std::shared_ptr<CountDown>& countDown() const { return m_countDown; }
    std::uint32_t countDownAnchor() const { return m_countDownAnchor; }

    // --- waiting room
    void buildWaitingElements();
    void showPlayersMissing();
    void updatePlayersMissing();
    void showIdleCountdown(std::int32_t seconds);
    void hideIdleCountdown();
    void onGameStart();
    void onAbortAccepted();
    void updateOfferBadge();
    void showCreatorInfo();
    void hideCreatorInfo();
    void runTips(float elapsed);
    void stopTips();
    std::int32_t tipState() const { return m_tipState; }
    std::int32_t tipIndex() const { return m_tipIndex; }
    const Object& startButton() const { return m_startButton; }
    const Object& leaveButton() const { return m_leaveButton; }
    const Object& offerBadge() const { return m_offerBadge; }
    Object offerBadgeAfterStart() const { return m_offerBadgeAfterStart.lock(); }

    // --- round information
    void showRoundInfo(const tov::mj::Game& game);
    void placeRoundInfo();
    void hideWallCount();
    void showWallCount();
    void updateWallCount();
    void showAnnouncement(std::int32_t seat, std::uint32_t wordId);
    void onHandEnd();
    void updateCallMarks();
    const std::vector<Object>& callMarks() const { return m_callMarks; }
    // Pop-ups whose entry clip has ended leave the UI manager.
    void dropFinishedAnnouncements();
    std::size_t announcementCount() const { return m_announcements.size(); }

private:
    // The anchor for the layout value below the parent, outside the element it places.
    static std::shared_ptr<zek::level::LevelNode> layoutAnchorOf(
        const std::shared_ptr<zek::level::LevelNode>& parent,
        const std::shared_ptr<zek::level::LevelNode>& element, std::uint32_t anchorId);
    Object object(std::uint32_t id);
    std::shared_ptr<zek::level::LevelNode> node(std::uint32_t id);
    std::int32_t layout();
    std::int32_t toggleSetting(std::int32_t index);
    void showNextTip();
    void rememberViewportSize();

    std::weak_ptr<sight::Sight> m_owner;
    std::array<std::shared_ptr<LockableToggle>, 3> m_toggles;
    std::vector<std::shared_ptr<MultiButton>> m_buttons;
    std::shared_ptr<Result> m_result;
    Object m_cameraLabel;
    Object m_cameraFrame;
    Object m_startButton;
    Object m_leaveButton;
    Object m_offerBadge;
    std::weak_ptr<zek::cluster::ClusterObject> m_offerBadgeAfterStart;
    std::shared_ptr<zek::level::LevelGroup> m_tipGroup;
    Object m_tipBalloon;
    std::unique_ptr<CameraPanel> m_cameraPanel;
    std::shared_ptr<CountDown> m_countDown;
    std::int32_t m_lastOfferCount = 0;
    std::uint32_t m_countDownAnchor = 0;
    std::uint32_t m_readiness = 0;
    std::uint32_t m_flags = 0;
    std::int64_t m_lastBlink = 0;
    std::int64_t m_lastPanelTick = 0;
    bool m_callHintActive = false;
    std::string m_savedToggleLabel;
    bool m_savedToggleState = false;
    std::vector<Object> m_callMarks;
    std::vector<std::weak_ptr<zek::cluster::ClusterObject>> m_announcements;
    float m_tipTimer = 0.0f;
    std::int32_t m_tipState = 0;
    std::int32_t m_tipIndex = 0;
    std::int32_t m_viewportWidth = 0;
    std::int32_t m_viewportHeight = 0;
};

} // namespace kren::battle
