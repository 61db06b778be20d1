#pragma once
// The result panel over the table: a won hand (header line, yaku list and winning hand), a drawn
// hand, or the end of the game (final rows with final points alternating with the points, and the
// own level points counted up or down with a level banner). Each player's point change of the hand
// is a row. The battle UI keeps at most one and hands it its clicks. The panel reaches its level, and
// through it the battle sight, only by the narrow ResultLevel.
//
// Frame thread.

#include "kren/framework/ComponentNode.h"
#include "tov/bignum.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zek::cluster {
class ClusterObject;
}
namespace zek::level {
class LevelGroup;
}
namespace tov {
class Command;
}
namespace kren::event {
class FinishGameEvent;
}
namespace kren::client {
class Client;
class PlayerLevelMaster;
class UserInfo;
} // namespace kren::client
namespace kren::sound {
class SoundObject;
}

namespace kren::battle {

class AgariHand;
class Player;
class ResultLevel;

class Result : public framework::ComponentNode {
public:
    using Object = std::shared_ptr<zek::cluster::ClusterObject>;
    using TextLookup = std::function<std::string(std::uint32_t)>;

    static constexpr std::int32_t kindWin = 0;
    static constexpr std::int32_t kindDraw = 1;
    static constexpr std::int32_t kindGameEnd = 2;

    static constexpr std::uint32_t suppressedFlag = 0x01;
    static constexpr std::uint32_t leavingFlag = 0x02;
    static constexpr std::uint32_t followReadyFlag = 0x04;
    static constexpr std::uint32_t alternatingFlag = 0x08;
    static constexpr std::uint32_t phaseFlag = 0x10;

    static constexpr std::uint32_t soundMade = 16505942;
    static constexpr std::uint32_t soundClosed = 2013064384;
    static constexpr std::uint32_t soundMinimised = 1861598586;
    static constexpr std::uint32_t soundRestored = 435326444;
    static constexpr std::uint32_t soundLevelStep = 47779530;
    static constexpr std::uint32_t soundLevelUp = 74883300;
    static constexpr std::uint32_t soundLevelDown = 1749578671;

    static constexpr std::uint32_t toggleButtonId = 1019657199;
    static constexpr std::uint32_t levelSkipId = 1362990373;

    // Points elements of a row, then the final points elements: positive, negative, zero.
    static constexpr std::uint32_t pointsPositive = 1120632473;
    static constexpr std::uint32_t pointsNegative = 2073585539;
    static constexpr std::uint32_t pointsZero = 2045210618;
    static constexpr std::uint32_t finalPositive = 1147079735;
    static constexpr std::uint32_t finalNegative = 1248886046;
    static constexpr std::uint32_t finalZero = 2138250580;

    // One row of the panel.
    struct PlayerObject {
        Object row;
        std::uint32_t userId = 0;
        std::int32_t seat = 0;
        Object followButton;
    };

    // The player levels' point thresholds: the reward amount of a level's record (0 without one)
    // and whether a level is the highest.
    class LevelTable {
    public:
        virtual ~LevelTable() = default;
        virtual std::int32_t rewardAmount(std::int32_t level) const = 0;
        virtual bool isMaxLevel(std::int32_t level) const = 0;
    };

    // The thresholds of the client's player-level master: a level's reward amount, 0 for a level it
    // does not know; its top level is the highest.
    class MasterLevelTable : public LevelTable {
    public:
        explicit MasterLevelTable(const client::PlayerLevelMaster* master)
            : m_master(master)
        {
        }
        std::int32_t rewardAmount(std::int32_t level) const override;
        bool isMaxLevel(std::int32_t level) const override;

    private:
        const client::PlayerLevelMaster* m_master;
    };

    struct LevelCursor {
        std::int32_t state = 0;
        std::int32_t level = 0;
        std::int32_t lower = 0;
        std::int32_t upper = 0;
        // The level and its thresholds: level 21 starts at 0, any other at the previous level's amount.
        void setLevel(std::int32_t value, const LevelTable* master);
    };

    // What the level count asks of the panel while it runs.
    class LevelDisplay {
    public:
        virtual ~LevelDisplay() = default;
        virtual void showLevelProgress(bool final) = 0;
        virtual void showLevelChange(bool final) = 0;
        virtual void closeLevelSkip() = 0;
        // The banner is visible and its clip is not yet the idle loop.
        virtual bool isBannerEntering() const = 0;
        virtual bool isSuppressed() const = 0;
        virtual void playSound(std::uint32_t soundId) = 0;
    };

    struct LevelProgress {
        const LevelTable* master = nullptr;
        bool finishReceived = false;
        bool applies = false;
        std::string accountKind;
        std::int32_t levelBefore = 0;
        std::int32_t levelAfter = 0;
        std::int32_t pointsBefore = 0;
        std::int32_t pointsAfter = 0;
        LevelCursor cursor;
        std::int32_t counter = 0;
        std::int32_t remaining = 0;
        double timer = 0.0;
        double interval = 0.3;

        // Resets the record for a finish message; it applies when the area shows level progress,
        // the own record is of an ordinary kind and the own entry's level before is above 20.
        void prepare(const event::FinishGameEvent& event, bool areaShowsProgress, const client::UserInfo* own,
            const LevelTable* table);
        // One frame of the count.
        void advance(double elapsed, LevelDisplay& display);
        // To the final values from the next frame on; false (nothing changes) once there.
        bool skip();
        bool isDone() const { return finishReceived && (!applies || cursor.state == 6); }
        // The change line's value: counts toward 0 from the direction of the change.
        std::string changeText() const;
    };

    // `uiLevel`: the level the panel is shown on, until it detaches it; none gives a panel that
    // shows nothing.
    Result(ResultLevel* uiLevel, std::int32_t kind);
    ~Result() override;

    void showWin(const tov::Command& command);
    void addPointRow(const std::shared_ptr<Player>& player, const tov::Bignum& change);
    void addFinalRow(const std::shared_ptr<Player>& player, const std::string& rankText,
        const tov::Bignum& points, const tov::Bignum& finalPoints);
    void onClick(const Object& clicked);
    void leave();
    void stopVoices();
    // The game server answered a next-game request with a game already running.
    void onAlreadyPlaying(const std::string& text);
    void resetStatusTimer(bool reconnected);
    // The next battle of the set is set up: the next-game button leaves the panel.
    Object takeNextGameButton() { return std::exchange(m_nextGameButton, nullptr); }
    std::int32_t step() const { return m_step; }
    double statusTimer() const { return m_statusTimer; }
    bool isLevelDisplayDone() const { return m_levelProgress.isDone(); }

    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    // One frame of `elapsed` seconds; onUpdate passes the frame time.
    void update(double elapsed);
    void onFinishGame(const event::FinishGameEvent& event);
    // The level thresholds the count uses; none gives thresholds of 0.
    void setLevelTable(const LevelTable* table) { m_levelTable = table; }
    // The level is going away while someone else still holds this node: stop reaching it.
    void detachLevel() { m_uiLevel = nullptr; }

    void setSuppressed(bool value);
    void updateToggleButton();

    std::int32_t kind() const { return m_kind; }
    std::uint32_t flags() const { return m_flags; }
    const std::vector<std::shared_ptr<PlayerObject>>& rows() const { return m_rows; }
    const LevelProgress& levelProgress() const { return m_levelProgress; }

    // --- texts
    // A decimal integer with an optional sign; none for anything else or beyond 32 bits.
    static std::optional<std::int32_t> readInteger(std::string_view text);
    // The han of a win line's yaku pairs added up (a count that is no number adds nothing); a total
    // beyond 32 bits stops at the nearest end and is logged.
    static std::int32_t totalHan(const tov::Command& command);
    // The header line of a win.
    static std::string headerText(
        std::int32_t fu, std::int32_t totalHan, const std::string& points, const TextLookup& text);
    // A yaku row's han cell: empty when the hand has no fu count.
    static std::string hanText(std::int32_t han, std::int32_t fu, const TextLookup& text);
    // The final points in thousandths as shown ("+12<.3 p>") and the element that shows them.
    static std::pair<std::string, std::uint32_t> finalPointsText(const tov::Bignum& finalPoints);
    // The points of a row and the element that shows them.
    static std::pair<std::string, std::uint32_t> pointsText(const tov::Bignum& points, bool withFinal);

private:
    class Display;

    std::string getText(std::uint32_t id) const;
    void playSound(std::uint32_t id);
    void addYakuRow(const std::string& name, const std::string& han, float& rowY);
    void addPlayerRow(const std::shared_ptr<Player>& player, const std::string& rankText, bool withFinal,
        const tov::Bignum& points, const tov::Bignum& finalPoints);
    std::shared_ptr<PlayerObject> makeRow(const std::shared_ptr<Player>& player);
    void unbindPictureFrames();
    void runPresentation(double elapsed);
    void pruneVoices();
    void pollUserStatus(double elapsed);
    void onOnlineUsers(const std::set<std::uint32_t>& offline);
    void onUserRefreshed(const std::shared_ptr<client::UserInfo>& user);
    void updateUserMarks(PlayerObject& row);
    void updateFollowControls();
    void showNextGameButton();
    // The game-end buttons and rows: each accepted click sounds, plays its press clip and acts
    // 0.2 s later (the next-game button at once).
    void onButtonClick(const Object& clicked);
    void openGameRecord();
    void onNextGameClicked();
    void follow(std::uint32_t userId, const Object& button);
    void requestNextGame();
    // `action` 0.2 s later through the scene's timer list, while this panel lives.
    void later(double seconds, std::function<void(Result&)> action);
    std::shared_ptr<client::Client> getClient() const;
    void showLevelProgress(bool final);
    void showLevelChange(bool final);
    std::shared_ptr<zek::level::LevelGroup> levelGroup() const;

    // Not owned: the level detaches it before it goes (detachLevel), so it is never left dangling.
    ResultLevel* m_uiLevel;
    std::int32_t m_kind;
    std::shared_ptr<zek::level::LevelGroup> m_group;
    Object m_toggleButton;
    Object m_nextGameButton;
    // "Game already running" answers since the player asked for the next game.
    std::int32_t m_alreadyPlayingAnswers = 0;
    std::vector<std::shared_ptr<PlayerObject>> m_rows;
    std::shared_ptr<AgariHand> m_agariHand;
    std::uint32_t m_flags = 0;
    std::map<std::int32_t, Object> m_pictureFrames;
    std::int32_t m_step = -1;
    double m_stepTimer = 0.0;
    Object m_highlightedRow;
    Object m_highlightedFrame;
    std::vector<std::shared_ptr<sound::SoundObject>> m_voices;
    std::uint32_t m_titleState = 0;
    bool m_titleWatched = false;
    Object m_title;
    double m_alternationTimer = 0.0;
    double m_statusTimer = 0.0;
    LevelProgress m_levelProgress;
    const LevelTable* m_levelTable = nullptr;
    std::unique_ptr<MasterLevelTable> m_masterLevels;
    // Delayed actions hold it weakly: they do nothing once the panel is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kren::battle
