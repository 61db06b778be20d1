#pragma once
// The home screen's scene. It draws nothing of its own: it owns the home user interface and drives it
// through the scene lifecycle. Of its own it holds the scene transition until the first user
// information (or an error) has arrived, polls the online state of the players on screen every 10 s,
// reloads the own user information when a dialog or window closes (at most once per 4 s and never
// while a load is outstanding), and forwards the game-request and battle hooks to the home UI.
//
// While the scene is entered it may set bit value 2 of the settings' runtime flags (guest, pro and
// staff accounts, or a login started with shift held); leaving clears it.
//
// Threads: the frame thread, except `onReconnected`, which the client calls on the game-server socket
// thread; it hands the re-arm of the online poll to the frame thread through the context's update-task
// queue.

#include "engine/util/Duration.h"
#include "kren/sight/Sight.h"

#include <cstdint>
#include <memory>

namespace kren::home_v2 {

class HomeUi;

class HomeSight : public sight::Sight {
public:
    static constexpr uint32_t kindId = 0x55e8b7e0;

    // Flags word.
    static constexpr uint32_t firstUserInfoFlag = 0x1;
    static constexpr uint32_t errorFlag = 0x2;
    static constexpr uint32_t userInfoArrivedFlag = 0x4;
    static constexpr uint32_t firstRankingFlag = 0x8;

    // The runtime-flags bit the scene owns while it is entered, and the title's shift-start bit.
    static constexpr uint32_t homeRuntimeFlag = 0x2;
    static constexpr uint32_t shiftStartRuntimeFlag = 0x4;

    static constexpr double onlinePollSeconds = 10.0;
    static constexpr double onlinePollSoonSeconds = 0.2;
    // A refresh reloads the user information only this many whole seconds after the last reply.
    static constexpr int64_t refreshSeconds = 4;
    static constexpr const char* music = "resource/sound/bgm/bgm_002.vcd";
    // Error values after which the home UI keeps its error state even past the first load.
    static constexpr int32_t sessionErrorValues[] = { 2, 5 };

    explicit HomeSight(std::weak_ptr<framework::Context> context = {});
    ~HomeSight() override;

    uint32_t getKind() const override { return kindId; }

    // --- lifecycle
    // Builds the scene: UI manager, home UI with its level, music, windows, loading mark held.
    void onCreate() override;
    // The base step, then the home UI opens and the user information is requested.
    void onLoad() override;
    // Once user information has arrived or an error was reported.
    bool canEnter() const override;
    void onEnter() override;
    void onEntered() override;
    void onLeave() override;
    void onUnload() override;
    // The base step, then the home UI goes with the rest of the scene's parts.
    void onDispose() override;
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    void onEvent(std::shared_ptr<zek::event::Event> event) override;

    // --- scene hooks
    bool isModalOpen() const override;
    void onGameRequested() override;
    void onGameRequestCancelled() override;
    void onErrorDialogClosed() override;
    void onBattleSetUp() override;
    // Socket thread: the next online poll runs soon, on the frame thread.
    void onReconnected(bool reconnectGame) override;
    // Windows and dialogs call it when they close.
    void onWindowClosed() override { refresh(); }

    // --- own operations
    bool hasUnseenPriorNote() const;
    void resetFirstLoad();
    // Reloads the own user information unless a load is outstanding or the last reply is recent.
    void refresh();
    void pollOnlineStatus();

    const std::shared_ptr<HomeUi>& homeUi() const { return m_homeUi; }
    uint32_t homeFlags() const { return m_flags; }
    bool hasErrorFlag() const { return (m_flags & errorFlag) != 0; }
    const zek::util::Duration& onlinePollCountdown() const { return m_onlinePoll; }

private:
    std::shared_ptr<HomeSight> selfHome();
    void onError(int32_t value);

    std::shared_ptr<HomeUi> m_homeUi;
    uint32_t m_flags = 0;
    // Seconds until the next online poll; 0 when it is not running.
    zek::util::Duration m_onlinePoll { 0.0, 1.0 };
};

} // namespace kren::home_v2
