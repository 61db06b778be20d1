#pragma once
// The seat player of a table in play. The rules library's seat keeps the rules state (concealed
// tiles, melds, discards, points) and calls the hooks below whenever a game-server command changes
// the seat; this class puts the seat on the table: the tile objects of its hand, river and melds,
// what the battle shows of the person behind it, and, for the local seat, the mouse input over the
// hand that becomes discards and calls.
//
// Frame thread. The flags word is atomic because the picture fetch and the camera picture set and
// read their own bits from other threads.

#include "engine/math/ScaleLocator.h"
#include "kren/client/session/TablePlayer.h"
#include "tov/mj/Tiles.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tov::mj {
class Tile;
}
namespace zek::cluster {
class ClusterObject;
}
namespace zek::event {
class Event;
}
namespace zek::render {
class Bitmap;
class Image;
} // namespace zek::render
namespace bincache {
struct Binary;
}
namespace kren::client {
class Client;
}
namespace kren::cluster {
class CaptureMeshObject;
}
namespace kren::render {
class Image;
}
namespace kren::server {
class BinaryServer;
}

namespace kren::battle {

class BattleSight;
class CallSelection;
class HaiObject;
class Mentsu;
class Score;

class Player : public client::TablePlayer, public std::enable_shared_from_this<Player> {
public:
    // Bits of `playerFlags`.
    static constexpr std::uint32_t handLaidOut = 0x1;
    static constexpr std::uint32_t disconnectedFlag = 0x2;
    static constexpr std::uint32_t turnMarkFlag = 0x8;
    static constexpr std::uint32_t nameColourKept = 0x10;
    static constexpr std::uint32_t pointsKnown = 0x20;
    static constexpr std::uint32_t blinkPhase = 0x40;
    static constexpr std::uint32_t pictureToFetch = 0x80;
    static constexpr std::uint32_t pictureFetchPending = 0x100;

    // Sounds of the table.
    static constexpr std::uint32_t dealSound = 1130700908;
    static constexpr std::uint32_t drawSound = 106197624;
    static constexpr std::uint32_t discardSound = 1901282030;
    static constexpr std::uint32_t meldSound = 1750733652;
    static constexpr std::uint32_t openHandSound = 526197698;
    static constexpr std::uint32_t markSound = 1983809271;
    static constexpr std::uint32_t unmarkSound = 1861598586;

    // A press held this long marks the tile's kind; a release before it is a click.
    static constexpr double holdSeconds = 0.4;
    // Upward drag in pixels that lifts a tile all the way (scaled by 0.5405405 outside layout 2).
    static constexpr float dragPixels = 72.0f;

    explicit Player(std::weak_ptr<BattleSight> sight);
    // A seat placed at once, for a table without a game-server client.
    Player(std::weak_ptr<BattleSight> sight, std::int32_t seat);
    ~Player() override;

    // --- the rules seat's hooks
    void setHand(const tov::mj::Tiles& tiles) override;
    void resetRound() override;
    void onHandShown(const tov::mj::Tiles& tiles) override;
    void onMeldCalled(const std::shared_ptr<tov::mj::Mentsu>& group) override;
    void onQuadAdded(const std::shared_ptr<tov::mj::Mentsu>& group, const tov::mj::Tile* tile) override;
    bool draw(const tov::mj::Tile* tile, bool replacement) override;
    void onPointsSet(const tov::Bignum& value) override;
    void onPointsAdded(const tov::Bignum& value) override;
    void onDiscarded(const std::shared_ptr<tov::mj::DiscardRecord>& record) override;

    // --- seat and frame
    std::int32_t seat() const { return seatIndex(); }
    // The game as the game-server client; empty outside a client's table.
    std::shared_ptr<client::Client> client() const;
    // (seat - local seat) & 3: 0 is the local player.
    std::int32_t relativeSeat() const;
    bool isLocal() const { return relativeSeat() == 0; }
    // The seat frame's rotation, through the battle scene.
    glm::mat4 seatMatrix() const;
    // Table layout 2 moves the near and far hands toward the camera on a taller design screen.
    glm::vec3 seatOffset() const;
    // Where hand tile `index` stands in the seat frame, at `angle` (0 standing, -pi/2 face up,
    // +pi/2 face down); the local standing tiles lean toward the camera.
    glm::mat4 handTileTransform(std::int32_t index, float angle) const;
    zek::math::ScaleLocator handLocator(std::int32_t index, float angle) const;
    // 0 for the local seat or a hidden tile, else -pi/2.
    float handTileAngle(const tov::mj::Tile* tile) const;

    // --- hand and table
    // The concealed hand's tiles in the order shown; the drawn tile last.
    const std::vector<const tov::mj::Tile*>& handTiles() const { return m_handTiles; }
    void setHandTiles(std::vector<const tov::mj::Tile*> tiles) { m_handTiles = std::move(tiles); }
    const std::vector<std::shared_ptr<HaiObject>>& handObjects() const { return m_hand; }
    const std::vector<std::shared_ptr<HaiObject>>& riverObjects() const { return m_river; }
    // The meld groups on the table, the first called first.
    const std::vector<std::shared_ptr<Mentsu>>& melds() const { return m_melds; }
    void addMeld(std::shared_ptr<Mentsu> meld) { m_melds.push_back(std::move(meld)); }
    const glm::vec3& riverCursor() const { return m_riverCursor; }
    const glm::vec3& meldCursor() const { return m_meldCursor; }
    std::int32_t riverRows() const { return m_riverRows; }

    void addHandTile(
        const tov::mj::Tile* tile, bool fromDeadWall, std::uint32_t sound, const glm::vec3& startOffset);
    void sortHand(const std::function<void()>& callback);
    // The noten reaction: the hand lies down face down.
    void layDownHand();
    // The hand object holding exactly this tile, else a hidden one given the tile; taken out of the
    // hand. Empty when the hand has neither.
    std::shared_ptr<HaiObject> takeHandTile(const tov::mj::Tile* tile);
    void removeHandTile(const std::shared_ptr<HaiObject>& object);
    std::shared_ptr<HaiObject> takeDiscardTile(const tov::mj::DiscardRecord& record);
    void placeDiscard(const tov::mj::DiscardRecord& record);
    void placeMeld(const std::shared_ptr<tov::mj::Mentsu>& meld);

    // --- what the battle shows
    void setTurnMark(bool on);
    bool hasTurnMarkFlag() const { return (playerFlags() & turnMarkFlag) != 0; }
    void setDisconnected(bool on) override;
    // Whether the score panel is to show the disconnected state: the game has started and the seat
    // is disconnected.
    bool showsDisconnected() const;
    // The score plate shows the disconnected mark while `showsDisconnected`.
    void refreshScoreState() override;
    // The score plate, given by the battle sight when it attaches the player.
    void setScore(std::shared_ptr<Score> score) { m_score = std::move(score); }
    const std::shared_ptr<Score>& score() const { return m_score; }
    // The plate runs to the second point value and its difference to the local player's (the final
    // standings ask it before their rows).
    void refreshScorePoints();
    void setUserId(std::uint32_t id) override;
    void setAccountKind(std::string kind) override;
    void setLevel(std::int32_t level);
    std::int32_t level() const { return m_level; }
    const std::string& accountKind() const { return getAccountKind(); }
    bool isMember() const { return accountKind() == "member"; }
    bool isPro() const { return accountKind() == "pro"; }
    bool isStaff() const { return accountKind() == "dev" || accountKind() == "qa"; }
    bool matchesAccountKind(const std::string& kind) const;
    bool keepNameColour(const glm::vec4& colour);
    glm::vec4 nameColour() const;
    std::string seatWindLabel() const;
    void setBlinkPhase(bool on);
    bool showsPointDiff() const;
    bool pointsReady() const;
    tov::Bignum pointDiffToLocal() const;
    tov::Bignum finalPointDiffToLocal() const;
    // The turn mark and the disconnected mark follow the client's seat record.
    std::uint32_t playerFlags() const;

    std::uint32_t userId() const { return getUserId(); }
    // Set once the player has been reset for the current hand.
    bool isSetUpForHand() const { return m_setUpForHand; }
    void setSetUpForHand(bool value) { m_setUpForHand = value; }
    // The result voice file the game server named for this player; empty without one.
    const std::string& resultVoicePath() const { return m_resultVoicePath; }
    void setResultVoicePath(std::string path) { m_resultVoicePath = std::move(path); }

    std::shared_ptr<BattleSight> getSight() const { return m_sight.lock(); }

    // --- the local seat's input
    struct Timer {
        double seconds = 0.0;
        double rate = 1.0;
    };
    void onInput(const std::shared_ptr<zek::event::Event>& event);
    bool hitTest(const glm::ivec2& point);
    bool setHover(std::int32_t index);
    void dragTile(const glm::ivec2& point);
    void selectTile();
    void selectTileByTile(const tov::mj::Tile* tile);
    void sendDiscard(std::int32_t index);
    bool beginCall(std::int32_t callId, const std::vector<tov::mj::Tiles>& candidates);
    void sendCall(std::int32_t callId, const tov::mj::Tiles& tiles, std::int32_t index);
    void cancelCall();
    bool hasCallFilter() const { return !m_callFilter.empty(); }
    bool callUsesFilter(const tov::mj::Tile* tile, bool pon, bool chi, bool kan) const;
    void clearCallFilter() { m_callFilter.clear(); }
    const std::vector<const tov::mj::Tile*>& callFilter() const { return m_callFilter; }
    const tov::mj::Tile* lastMarked() const { return m_lastMarked; }
    // The per-frame step: press and hold timers, then the call filter.
    void update(double frameSeconds);

    std::int32_t hoverIndex() const { return m_hoverIndex; }
    std::int32_t pressedIndex() const { return m_pressedIndex; }
    std::int32_t pendingDiscardIndex() const { return m_pendingDiscardIndex; }
    std::pair<std::int32_t, std::int32_t> candidateRange() const { return m_candidateRange; }
    const CallSelection* callSelection() const { return m_callSelection.get(); }
    const Timer& pressTimer() const { return m_pressTimer; }
    const Timer& holdTimer() const { return m_holdTimer; }

    // --- the seat's portrait: camera picture views, the picture fetch and the turn pulse
    // Clips of the portrait views.
    static constexpr std::uint32_t shownClip = 1148962257;
    static constexpr std::uint32_t growingClip = 1780255244;
    static constexpr std::uint32_t pointChangeClip = 796133808;

    // A remote seat's keys: its picture is fetched at the next update, then again and again.
    void setMediaKeys(
        const bincache::Key& image, const bincache::Key& voice, const bincache::Key& resultVoice) override;
    // Frame thread. A view whose user mesh shows camera pictures gets `framePicture` laid over
    // them, its dimming, and the latest picture at once.
    virtual void attachPortrait(std::shared_ptr<zek::cluster::ClusterObject> view,
        std::shared_ptr<zek::render::Image> framePicture = nullptr);
    void detachPortrait(const std::shared_ptr<zek::cluster::ClusterObject>& view);
    // Any thread (the capture thread for the local seat, the binary store's for the others).
    void setPortraitImage(const std::shared_ptr<render::Image>& picture, glm::ivec2 focus);
    void applyDimming(const std::shared_ptr<zek::cluster::ClusterObject>& view);
    void playPointChange();
    // The binary store's completion of a picture request that took `requestSeconds`.
    void onPictureFetched(
        std::int32_t status, const std::shared_ptr<bincache::Binary>& record, double requestSeconds);
    // The client's binary store while it runs; empty otherwise.
    virtual std::shared_ptr<server::BinaryServer> binaryServer() const;

    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> portraitViews() const;
    // The first portrait view; empty without one.
    std::shared_ptr<zek::cluster::ClusterObject> portraitView() const;
    std::shared_ptr<zek::render::Bitmap> latestBitmap() const;
    glm::ivec2 latestFocus() const;
    Timer fetchTimer() const;
    std::int32_t retryCount() const;
    float pulse() const { return m_pulse; }
    float grow() const { return m_grow; }

private:
    friend class CallSelection;

    void setFlag(std::uint32_t bit, bool on);
    // The hand object index a random pick from 0 to size - 2 lands on; -1 for a hand of fewer than
    // two objects.
    std::int32_t randomHandIndex();
    void syncHandTiles();
    void callFilterStep(bool done);
    void playEffect(std::uint32_t id) const;
    void fetchStep(double frameSeconds);
    void pulseStep(double frameSeconds);
    void dimView(const std::shared_ptr<zek::cluster::ClusterObject>& view) const;

    std::weak_ptr<BattleSight> m_sight;
    std::shared_ptr<Score> m_score;
    std::vector<std::shared_ptr<HaiObject>> m_hand;
    std::vector<std::shared_ptr<HaiObject>> m_river;
    std::vector<std::shared_ptr<Mentsu>> m_melds;
    std::vector<const tov::mj::Tile*> m_handTiles;
    glm::vec3 m_riverCursor;
    glm::vec3 m_meldCursor;
    std::int32_t m_hoverIndex = -1;
    std::int32_t m_pendingDiscardIndex = -1;
    std::unique_ptr<CallSelection> m_callSelection;
    std::pair<std::int32_t, std::int32_t> m_candidateRange { -1, -1 };
    std::atomic<std::uint32_t> m_flags { 0 };
    // A portrait view and its camera picture mesh (empty when it has none), found once on the
    // frame thread so that other threads touch only the mesh's own slot.
    struct PortraitView {
        std::shared_ptr<zek::cluster::ClusterObject> view;
        std::shared_ptr<cluster::CaptureMeshObject> mesh;
    };
    // Guards the views list, the latest picture, the fetch timer, the retry count and the pending
    // bit against the capture and binary-store threads.
    mutable std::mutex m_portraitMutex;
    std::vector<PortraitView> m_portraits;
    std::shared_ptr<zek::render::Bitmap> m_latestBitmap;
    glm::ivec2 m_latestFocus { 0, 0 };
    Timer m_fetchTimer { 0.0, 1.0 };
    std::int32_t m_retryCount = 0;
    // Frame thread only.
    Timer m_pulsePhase { 0.0, 1.0 };
    Timer m_fade { 0.0, 1.0 };
    Timer m_hold { 0.0, 1.0 };
    float m_pulse = 0.0f;
    float m_grow = 0.0f;
    bool m_setUpForHand = false;
    std::string m_resultVoicePath;
    std::int32_t m_level = 0;
    glm::vec4 m_nameColour { 1.0f };
    Timer m_pressTimer { 0.0, 1.0 };
    Timer m_holdTimer { 0.0, 1.0 };
    std::int32_t m_pressedIndex = -1;
    glm::ivec2 m_pressPoint { 0, 0 };
    // At most one entry per kind, in the tile order.
    std::vector<const tov::mj::Tile*> m_callFilter;
    const tov::mj::Tile* m_lastMarked = nullptr;
    std::int32_t m_riverRows = 0;
};

// An open pick of call tiles (or of the riichi discard), owned by the local player.
class CallSelection {
public:
    static constexpr std::uint32_t chiFlag = 0x1;

    CallSelection(Player& player, std::int32_t callId, std::vector<tov::mj::Tiles> candidates);
    ~CallSelection();
    CallSelection(const CallSelection&) = delete;
    CallSelection& operator=(const CallSelection&) = delete;

    void toggleTile(std::int32_t index, const std::shared_ptr<HaiObject>& object);
    void updateMarks();

    std::int32_t callId() const { return m_callId; }
    const std::vector<tov::mj::Tiles>& candidates() const { return m_candidates; }
    const std::vector<tov::mj::Tiles>& remaining() const { return m_remaining; }
    const std::vector<std::shared_ptr<HaiObject>>& picked() const { return m_picked; }
    std::uint32_t flags() const { return m_flags; }
    void setFlags(std::uint32_t flags) { m_flags = flags; }

private:
    Player& m_player;
    std::int32_t m_callId;
    std::vector<tov::mj::Tiles> m_candidates;
    std::vector<tov::mj::Tiles> m_remaining;
    std::vector<std::shared_ptr<HaiObject>> m_picked;
    std::uint32_t m_flags = 0;
};

} // namespace kren::battle
