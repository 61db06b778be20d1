/*
 * Joins a real battle UI level to a scripted host, so a test can set plain fields, drive the level
 * and read back what it did. BattleUiTable builds the chain in order: it compiles the pack files,
 * sets the texts, creates host and manager, then loads and settles the level. It leaves setup() to
 * the test, so that options can be changed before the level reads them. Questions and requests
 * from the level end in FakeBattleHost, sounds in RecordingBattleUi; tests empty or compare these
 * records between steps. The table's destructor closes a level that the test still holds.
 */
#pragma once
// The battle UI level over the pack's own battle2d level, compiled into a temporary folder: a battle
// scene that answers the level's questions as the test sets them and records what the level asks
// of it, and a level that records the sound effects it plays. Time is handed to the level and the
// countdown frame by frame; clip ends are played by the test where the engine would play them.

#include "../ui/UiFixture.h"
#include "BattleFixture.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelGroup.h"
#include "engine/model/TextMeshObject.h"
#include "kren/battle/BattleUi.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/battle/Player.h"
#include "kren/framework/Option.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/ui/UiManager.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace krentest {

// Answers come from public fields with usable defaults, so a test changes just what its case
// depends on. Requests are kept as lists where order and arguments matter, as counters where the
// number of calls is enough, and by seat for the blink, where the last value counts.
class FakeBattleHost : public FakeBattleSight {
public:
    using FakeBattleSight::FakeBattleSight;

    bool isOrdinaryMode() const override { return ordinary; }
    std::uint32_t battleFlags() const override { return flags; }
    void setBattleFlag(std::uint32_t flag) override { flags |= flag; }
    // Clears just the given bits: flags 0x5 with 0x4 cleared leaves 0x1.
    void clearBattleFlag(std::uint32_t flag) override { flags &= ~flag; }
    void postAbortBattle() override { ++abortPosts; }
    void showDialog(std::uint32_t dialogType) override { dialogs.push_back(dialogType); }
    // As the battle sight does: a seat's point change reaches the battle UI.
    void onPointsAdded(kren::battle::Player& player, const tov::Bignum& delta) override
    {
        // A host without a level, or one that outlived it, drops the change. BattleUiTable does
        // not fill this pointer, so a test that needs the forwarding assigns it.
        if (const auto level = ui.lock()) {
            level->onPointsAdded(player.shared_from_this(), delta);
        }
    }

    bool isPrivateGame() const override { return privateGame; }
    bool isOfferAllowed() const override { return offersAllowed; }
    std::int32_t receivedOfferCount() const override { return offers; }
    std::optional<std::int32_t> configuredPlayers() const override { return players; }
    std::int32_t seatedPlayers() const override { return seated; }
    std::int32_t wallCount() const override { return wall; }
    std::uint32_t clientFlags() const override { return client; }
    bool lacksMilestoneAchievement() const override { return lacksMilestone; }
    bool areaOpensStart() const override { return areaOpens; }
    std::string deskId() const override { return "D-42"; }
    std::string creatorUserName() const override { return "creator"; }
    void sendCommand(std::uint32_t commandId) override { sent.push_back(commandId); }
    void sendStart() override { ++starts; }
    void loadUserInfo() override { ++userInfoLoads; }
    void requestAchievements() override { ++achievementRequests; }

    bool hasLocalPlayer() const override { return localPlayer; }
    void setBlinkPhase(std::int32_t seat, bool phase) override { blink[seat] = phase; }
    void setPlayerLevel(std::uint32_t userId, std::int32_t level) override
    {
        levels.push_back({ userId, level });
    }
    bool hasCallFilter() const override { return callFilter; }
    // Drops the filter as well as counting the call, so the next hasCallFilter() answers false and
    // the level sees the marks gone.
    void clearCallFilter() override
    {
        callFilter = false;
        ++filterClears;
    }
    // The command is recorded whatever the answer. True tells the level that a pick has opened,
    // false that there is nothing to pick.
    bool beginCall(std::uint32_t commandId) override
    {
        calls.push_back(commandId);
        return pickOpens;
    }
    void cancelCall() override { ++cancels; }
    std::pair<std::int32_t, std::int32_t> candidateRange() const override { return range; }
    std::int32_t localHandTileCount() const override { return handTiles; }
    std::vector<HandTile> localHandTiles() const override { return hand; }
    glm::vec3 localHandOrigin() const override { return { -12.0f, 0.0f, 22.8f }; }
    std::optional<glm::vec3> lastHandTilePosition() const override { return glm::vec3(10.0f, 0.0f, 20.0f); }
    // A plain projection the tests can follow: x and y of the table point, times ten.
    std::optional<glm::vec2> projectToUi(const glm::vec3& world) const override
    {
        // The table point's z is dropped: the hand origin (-12, 0, 22.8) lands on (-120, 0).
        return glm::vec2(world.x * 10.0f, world.y * 10.0f);
    }

    // Weak, so the host does not keep alive a level that was itself given the host.
    std::weak_ptr<kren::battle::BattleUi> ui;
    bool ordinary = true;
    std::uint32_t flags = 0;
    int abortPosts = 0;
    std::vector<std::uint32_t> dialogs;
    bool privateGame = false;
    bool offersAllowed = false;
    std::int32_t offers = 0;
    std::optional<std::int32_t> players = 4;
    std::int32_t seated = 0;
    std::int32_t wall = 70;
    std::uint32_t client = 0;
    bool lacksMilestone = false;
    bool areaOpens = false;
    std::vector<std::uint32_t> sent;
    int starts = 0;
    int userInfoLoads = 0;
    int achievementRequests = 0;
    bool localPlayer = true;
    std::map<std::int32_t, bool> blink;
    bool callFilter = false;
    int filterClears = 0;
    std::vector<std::uint32_t> calls;
    bool pickOpens = false;
    int cancels = 0;
    std::pair<std::int32_t, std::int32_t> range { 2, 4 };
    std::int32_t handTiles = 13;
    std::vector<HandTile> hand;
    std::vector<std::pair<std::uint32_t, std::int32_t>> levels;
};

class RecordingBattleUi : public kren::battle::BattleUi {
public:
    using BattleUi::BattleUi;
    // Nothing is played; the empty pointer stands in for the sound object, so a caller must cope
    // with null.
    std::shared_ptr<kren::sound::SoundObject> playEffect(std::uint32_t soundId) override
    {
        sounds.push_back(soundId);
        return {};
    }
    // Hands over the sounds since the last call and leaves the list empty, so calling it before a
    // step discards earlier sounds.
    std::vector<std::uint32_t> taken() { return std::exchange(sounds, {}); }
    std::vector<std::uint32_t> sounds;
};

using Object = std::shared_ptr<zek::cluster::ClusterObject>;

// The suppressed flag of an object or a mesh (the drawing switch beside the visible flag).
inline bool suppressed(const std::shared_ptr<zek::render::Renderable>& renderable)
{
    // The object must not be null. The cast adds const, so the const flags() is the one called.
    return (static_cast<const zek::render::Renderable&>(*renderable).flags()
               & zek::render::Renderable::hiddenFlag)
        != 0;
}

inline std::string textOf(const Object& object, std::uint32_t mesh = 0)
{
    // A missing mesh gives a marker text, so a comparison fails with a readable message instead of
    // a null access. The object itself is not checked.
    const auto found = object->findTextMeshObject(mesh);
    return found ? found->text() : std::string("<no mesh>");
}

struct BattleUiTable {
    // Texts the level shows, by id.
    static std::map<std::uint32_t, std::string> defaultTexts()
    {
        // {1} is the place of the number: two offers turn "offers {1}" into "offers 2".
        return {
            { 111789504, "auto" },
            { 100203815, "no calls" },
            { 442871187, "discard" },
            { 1376254340, "camera" },
            { 948203325, "{1} missing" },
            { 244637969, "idle {1}" },
            { 1583227994, "offers {1}" },
            { 1711076306, "{1} left" },
            { 766556460, "final" },
            { 1390282253, "ready" },
            { 1417415462, "start" },
            { 1649513865, "start now" },
        };
    }

    explicit BattleUiTable(
        std::map<std::uint32_t, std::string> texts = defaultTexts(), const UiFixture::ContextMaker& make = {})
        : ui(make)
    {
        // Both pack files have to be compiled before load() below asks for the level.
        ui.compilePackEntry("ui/battle2d/battle2d.tmlvlx");
        ui.compilePackEntry("ui/battle2d/battle2d.tmclsx");
        ui.context->texts = std::move(texts);
        ui.context->initialize();
        host = std::make_shared<FakeBattleHost>(ui.context);
        manager = std::make_shared<kren::ui::UiManager>(ui.context);
        level = std::make_shared<RecordingBattleUi>(manager, host);
        level->load(std::string(kren::resource::ui::battle2dLevel));
        // Kept instead of asserted, since a constructor cannot use the fatal assertions; a test
        // checks it where it matters.
        loaded = ui.settle();
    }
    ~BattleUiTable()
    {
        // A test may have reset the level itself to see what happens after it is gone.
        if (level) {
            level->closeLevel();
        }
    }
    // A copy would share the level, and the first of the two to be destroyed would close it for
    // both.
    BattleUiTable(const BattleUiTable&) = delete;
    BattleUiTable& operator=(const BattleUiTable&) = delete;

    kren::framework::Option& option() { return ui.context->getOption(); }
    Object object(std::uint32_t id) { return level->findObject(id); }
    // Plays the clip that follows the current one, as the engine does when a clip ends.
    static void finishClip(const Object& object) { object->playAnimation(object->nextAnimationId()); }

    // Members are destroyed in reverse order, so the level goes first and the context inside this
    // fixture last.
    UiFixture ui;
    std::shared_ptr<FakeBattleHost> host;
    std::shared_ptr<kren::ui::UiManager> manager;
    std::shared_ptr<RecordingBattleUi> level;
    bool loaded = false;
};

} // namespace krentest
