#pragma once
// What the battle UI level and its result panel need of the battle scene that owns them, of that
// scene's client and of the seat players, gathered in one interface the battle scene implements, so
// that neither includes the scene. The level reaches it through its owner (the panel through the
// level's ResultLevel); without it (the owner is gone or does not offer it) every query answers the
// quiet value and nothing is sent.
//
// Frame thread, like the scene.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tov::mj {
class Game;
}

namespace kren::battle {

class BattleScene;
class Player;

class BattleUiHost {
public:
    // Bits of the battle scene's flag word that the level reads or sets.
    static constexpr std::uint32_t startRequestedFlag = 0x08;
    static constexpr std::uint32_t abortedFlag = 0x20;
    // The seat nodes of the battle UI, by relative seat.
    static constexpr std::uint32_t seatNodes[4] = { 512814485, 127515695, 1889438905, 1861884186 };

    virtual ~BattleUiHost() = default;

    // --- the battle scene
    virtual bool isOrdinaryMode() const = 0;
    virtual std::uint32_t battleFlags() const = 0;
    virtual void setBattleFlag(std::uint32_t flag) = 0;
    virtual void postAbortBattle() = 0;
    // Opens a dialog of the dialog table over the scene.
    virtual void showDialog(std::uint32_t dialogType) = 0;
    // The local player's seat, from the client.
    virtual std::int32_t localSeat() const = 0;
    // The client's mirrored game; empty before a table is set up.
    virtual std::shared_ptr<tov::mj::Game> getGame() const = 0;
    // The 3D table the win panel draws its tiles on; none before the scene has made it.
    virtual std::shared_ptr<BattleScene> getBattleScene() const = 0;
    // The seat player of a seat; empty when none sits there.
    virtual std::shared_ptr<Player> getPlayer(std::int32_t seat) const = 0;
    // The hand result's title has entered: the score plates stop holding their values.
    virtual void clearBetweenHands() = 0;

    // --- the client
    virtual bool isPrivateGame() const = 0;
    virtual bool isOfferAllowed() const = 0;
    virtual std::int32_t receivedOfferCount() const = 0;
    // The rule configuration's number of players; none without a configuration.
    virtual std::optional<std::int32_t> configuredPlayers() const = 0;
    virtual std::int32_t seatedPlayers() const = 0;
    virtual std::int32_t wallCount() const = 0;
    virtual std::uint32_t clientFlags() const = 0;
    virtual bool lacksMilestoneAchievement() const = 0;
    // The first flag byte of the client's area row.
    virtual bool areaOpensStart() const = 0;
    virtual std::string deskId() const = 0;
    virtual std::string creatorUserName() const = 0;
    // An answer with that command id and no arguments, numbered after the pending prompt.
    virtual void sendCommand(std::uint32_t commandId) = 0;
    virtual void sendStart() = 0;
    virtual void loadUserInfo() = 0;
    virtual void requestAchievements() = 0;

    // --- the seat players
    virtual bool hasLocalPlayer() const = 0;
    virtual void setBlinkPhase(std::int32_t seat, bool phase) = 0;
    // Each seated player with that user id takes the level.
    virtual void setPlayerLevel(std::uint32_t userId, std::int32_t level) = 0;
    virtual bool hasCallFilter() const = 0;
    virtual void clearCallFilter() = 0;
    // Opens the local player's pick for a call (20 for riichi); whether a pick is now open.
    virtual bool beginCall(std::uint32_t commandId) = 0;
    virtual void cancelCall() = 0;
    // First and last hand index holding a tile of the open pick's candidates.
    virtual std::pair<std::int32_t, std::int32_t> candidateRange() const = 0;
    virtual std::int32_t localHandTileCount() const = 0;
    // The local seat's hand origin on the table, and the world position of its last hand tile.
    virtual glm::vec3 localHandOrigin() const = 0;
    virtual std::optional<glm::vec3> lastHandTilePosition() const = 0;
    // A tile of the local hand as the call marks follow it: the world position of its model (of the
    // tile object without one), whether it carries the marked flag, and whether it is of the kind
    // the player marked in this frame.
    struct HandTile {
        glm::vec3 position;
        bool marked;
        bool sameKindAsMarkedNow;
    };
    virtual std::vector<HandTile> localHandTiles() const = 0;
    // A table point through the table camera and the inverse of the 2D camera; none without a
    // table camera.
    virtual std::optional<glm::vec2> projectToUi(const glm::vec3& world) const = 0;
};

} // namespace kren::battle
