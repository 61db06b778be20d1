#pragma once
// The table scene: the scene the context jumps to once the client has set up a battle. It owns the 3D
// table, the battle UI level and the local seat's webcam capture; the client attaches the seat
// players to it and hands it every game-server command of the game, which it turns into table moves,
// music, prompts and answers. It also keeps the inactivity watch that removes an idle player.
//
// The queries the 3D parts, players, scores and results use are virtual so that table tests can
// stand in for the client's view.
//
// Threads: the frame thread, except `onConnectionLost` and `onReconnected` (the game-server socket
// thread; their work is handed to the frame thread through the context's update tasks) and the
// capture listener (the capture thread; it changes nothing of the sight).

#include "kren/battle/BattleLayout.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/capture/CaptureListener.h"
#include "kren/sight/Sight.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tov {
class Bignum;
}
namespace tov::mj {
class Game;
}
namespace zek::level {
class LevelNode;
}
namespace zek::render {
class Image;
class ImageResource;
} // namespace zek::render
namespace kren::capture {
class Capture;
}
namespace kren::framework {
class ComponentNode;
}
namespace kren::sound {
struct PlayRequest;
}

namespace kren::battle {

class BattleScene;
class BattleUi;
class HaiObject;
class Player;

class BattleSight : public sight::Sight, public sight::BattleHooks, public BattleUiHost {
public:
    static constexpr std::uint32_t kindId = 1049029527;

    // Bits of the battle flag word.
    static constexpr std::uint32_t gameStartedFlag = 0x1;
    // Between hands: set when a hand ends, cleared once the hand result's title has entered; the
    // score plates hold their values meanwhile.
    static constexpr std::uint32_t betweenHandsFlag = 0x2;
    static constexpr std::uint32_t musicLoweredFlag = 0x10;
    static constexpr std::uint32_t firstHandFlag = 0x40;
    // A hand being played (dealt and not yet ended); the local hand takes input only then.
    static constexpr std::uint32_t handInProgressFlag = 0x80;
    // A time-out discarded for the player: the inactivity watch runs until the next input.
    static constexpr std::uint32_t idleWatchFlag = 0x100;

    // Without input for this long after a time-out the idle countdown shows; then the player leaves.
    static constexpr std::int64_t idleCountdownNanoseconds = 20'000'000'000;
    static constexpr std::int64_t idleRemoveNanoseconds = 30'000'000'000;

    // Sounds and music of the table.
    static constexpr std::uint32_t promptSound = 856675555;
    static constexpr std::uint32_t richiSound = 266485331;
    static constexpr std::uint32_t passSound = 1141433461;
    static constexpr std::uint32_t joinSound = 1786298824;
    static constexpr std::uint32_t proJoinSound = 19650202;
    static constexpr std::uint32_t nextGameSound = 1954035886;
    static constexpr const char* battleMusic = "resource/sound/bgm/bgm_003.vcd";
    static constexpr const char* richiMusic = "resource/sound/bgm/bgm_004.vcd";
    static constexpr const char* allLastMusic = "resource/sound/bgm/bgm_005.vcd";

    static constexpr std::uint32_t seatMarkObject = 1033221378;
    static constexpr std::uint32_t localPortraitObject = 225456331;
    static constexpr std::uint32_t wideHiddenObject = 1022284376;
    static constexpr std::uint32_t wideShownObject = 2146349461;
    // Texts of the prompts.
    static constexpr std::uint32_t callTipText = 167458674;
    static constexpr std::uint32_t nextHandText = 1390282253;
    static constexpr std::uint32_t readyDialogAnchor = 468775457;

    // Nanoseconds of a monotonic clock.
    using SteadyClock = std::function<std::int64_t()>;

    // The capture thread's way into the sight.
    class CaptureListener : public capture::CaptureListener {
    public:
        explicit CaptureListener(BattleSight* sight)
            : m_sight(sight)
        {
        }
        void onFrame(std::shared_ptr<render::Image> picture, const cv::Point& point) override;
        void onSendFrame(std::shared_ptr<render::Image> picture, const cv::Point& point) override;
        bool isPaused() override;

    private:
        BattleSight* m_sight;
    };

    explicit BattleSight(std::weak_ptr<framework::Context> context = {}, std::int32_t area = 0);
    ~BattleSight() override;

    std::uint32_t getKind() const override { return kindId; }

    // --- lifecycle
    void onCreate() override;
    bool canLoad() const override;
    void onLoad() override;
    void onEntered() override;
    void onLeave() override;
    void onUnload() override;
    bool canDispose() const override;
    void onDispose() override;
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    void onEvent(std::shared_ptr<zek::event::Event> event) override;

    // --- scene hooks
    void onGameRequested() override;
    void onErrorDialogClosed() override;
    void onGameAborted() override;
    void onAbortFailed() override;
    void onBattleSetUp() override;
    void onAlreadyPlaying(const std::string& deskId) override;
    void onConnectionLost() override;
    void onReconnected(bool reconnectGame) override;
    bool onServerMessage(const tov::Command& command) override;
    void afterServerMessage(const tov::Command& command) override;
    void pauseCamera() override;
    void resumeCamera() override;

    // --- called by the client
    void addPlayer(const std::shared_ptr<tov::mj::Player>& player) override;
    void onBattleStatus(bool abortAllowed) override;
    void onGameEnd(const std::vector<std::shared_ptr<tov::mj::Player>>& standings) override;

    // --- what the table's parts ask
    // The table's area, 0 to 29: it picks the map and the tiles' texture folder.
    virtual std::int32_t areaIndex() const { return m_area; }
    // The local player's seat, from the client.
    std::int32_t localSeat() const override;
    // The client's mirrored game; empty before a table is set up.
    std::shared_ptr<tov::mj::Game> getGame() const override;
    // The seat player of a seat; empty when none sits there.
    std::shared_ptr<Player> getPlayer(std::int32_t seat) const override;
    // Empty before the scene is created and after it is gone.
    std::shared_ptr<BattleScene> getBattleScene() const override { return m_scene; }
    // The command being handled carries "reconnect": moves are instant and silent.
    virtual bool isReplaying() const;
    virtual void playEffect(std::uint32_t id, float volume);
    // The ordinary table, as opposed to the areas 23 to 26.
    bool isOrdinaryMode() const override;
    std::uint32_t battleFlags() const override { return m_battleFlags.load(); }
    void setBattleFlag(std::uint32_t flag) override { m_battleFlags |= flag; }
    virtual void clearBattleFlag(std::uint32_t flag) { m_battleFlags &= ~flag; }
    void clearBetweenHands() override { clearBattleFlag(betweenHandsFlag); }
    bool holdsScores() const { return (battleFlags() & betweenHandsFlag) != 0; }
    // The battle UI's riichi switch; off without a battle UI.
    virtual bool isRiichiToggleOn() const;
    // A seat's points changed by `delta`; the battle UI shows it.
    virtual void onPointsAdded(Player& player, const tov::Bignum& delta);
    // The frame laid over every seat's camera picture; none while it is not loaded.
    virtual std::shared_ptr<zek::render::Image> wipeFrame() const;
    // The river object of the latest discard; calls take their called tile from it.
    const std::shared_ptr<HaiObject>& lastDiscard() const { return m_lastDiscard; }
    void setLastDiscard(std::shared_ptr<HaiObject> object) { m_lastDiscard = std::move(object); }
    // Camera pictures are no longer sent (the hand result asks it).
    void disableCameraSending();
    bool canAbort() const;

    // --- as the battle UI's host
    void postAbortBattle() override;
    void showDialog(std::uint32_t dialogType) override;
    bool isPrivateGame() const override;
    bool isOfferAllowed() const override;
    std::int32_t receivedOfferCount() const override;
    std::optional<std::int32_t> configuredPlayers() const override;
    std::int32_t seatedPlayers() const override;
    std::int32_t wallCount() const override;
    std::uint32_t clientFlags() const override;
    bool lacksMilestoneAchievement() const override;
    bool areaOpensStart() const override;
    std::string deskId() const override;
    std::string creatorUserName() const override;
    void sendCommand(std::uint32_t commandId) override;
    void sendStart() override;
    void loadUserInfo() override;
    void requestAchievements() override;
    bool hasLocalPlayer() const override;
    void setBlinkPhase(std::int32_t seat, bool phase) override;
    void setPlayerLevel(std::uint32_t userId, std::int32_t level) override;
    bool hasCallFilter() const override;
    void clearCallFilter() override;
    bool beginCall(std::uint32_t commandId) override;
    void cancelCall() override;
    std::pair<std::int32_t, std::int32_t> candidateRange() const override;
    std::int32_t localHandTileCount() const override;
    glm::vec3 localHandOrigin() const override;
    std::optional<glm::vec3> lastHandTilePosition() const override;
    std::vector<HandTile> localHandTiles() const override;
    std::optional<glm::vec2> projectToUi(const glm::vec3& world) const override;

    // --- the sight's own steps
    void startHand();
    void endHand();
    void holdMatchNotices();
    void showPointChange(Player& player);
    void onSay(const std::shared_ptr<Player>& player, std::int32_t wordId);
    bool decideCallButtons(const tov::Command& prompt) const;
    void showCallButtons(const tov::Command& prompt);
    void passCall();
    void startCamera();
    void stopCamera();

    // Music through the sound player; tests listen here.
    virtual void playMusic(const std::string& path, const sound::PlayRequest& request);
    // Readies what the local seat's webcam thread needs while the table loads (the capture module's
    // libraries), so that seating the local player does not stall a frame; tests count the calls.
    virtual void prepareCapture();
    // The local seat's webcam thread over the machine's cameras; tests give theirs.
    virtual std::unique_ptr<capture::Capture> makeCapture(
        const std::shared_ptr<CaptureListener>& listener, bool allowPassThrough);
    // Plays a declaration's voice and sends it to the other players.
    virtual void playVoice(std::int32_t wordId);

    // The clock of the inactivity watch, the join effect and the attach time (the context's steady
    // clock until set).
    void setClock(SteadyClock clock) { m_clock = std::move(clock); }
    std::int64_t now() const;

    const std::shared_ptr<BattleUi>& battleUi() const { return m_battleUi; }
    const std::shared_ptr<framework::ComponentNode>& seatLayer() const { return m_seatLayer; }
    capture::Capture* capture() const { return m_capture.get(); }
    std::int64_t lastInputTime() const { return m_lastInputTime; }
    std::int64_t localAttachTime() const { return m_localAttachTime; }

protected:
    // The player of the local seat, when it is a battle player.
    std::shared_ptr<Player> localPlayer() const;

private:
    std::shared_ptr<BattleSight> selfBattle();
    void holdInvites();
    void removePromptUi();
    void attachPlayer(const std::shared_ptr<Player>& player);
    void onSutehaiPrompt(const tov::Command& command);
    void onNakiPrompt(const tov::Command& command);
    void onTenpaiPrompt(const tov::Command& command);
    void onReadyPrompt(const tov::Command& command);
    void sendAnswer(std::int32_t commandId);
    void sendAutoDiscard();
    void watchInactivity();
    void applyConnectionLost();
    const char* handMusic() const;

    std::int32_t m_area;
    std::shared_ptr<BattleScene> m_scene;
    std::shared_ptr<zek::render::ImageResource> m_wipeFrame;
    std::shared_ptr<HaiObject> m_lastDiscard;
    std::shared_ptr<framework::ComponentNode> m_seatLayer;
    std::atomic<std::uint32_t> m_battleFlags { betweenHandsFlag };
    std::shared_ptr<BattleUi> m_battleUi;
    std::unique_ptr<capture::Capture> m_capture;
    std::shared_ptr<CaptureListener> m_captureListener;
    std::int64_t m_localAttachTime = 0;
    std::int64_t m_lastInputTime = 0;
    SteadyClock m_clock;
};

} // namespace kren::battle
