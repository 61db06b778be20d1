#pragma once
// The first scene of the game: the maker's logo movie on the logo level, skipped by a tap on the skip
// area, followed by the title scene once the movie has finished. The scene starts the context's movie
// player for this one movie and stops it again at its end; it unloads only once the player is idle.
//
// The movie layer can fail in three ways that must not keep the game on a black screen: the player
// never becomes running, the clip never opens or never gets ready, or the movie cannot be made at all.
// Each is bounded by `startBoundNanoseconds` on the context's clock: the scene then counts as loaded
// without the player, and a movie that is not playing by then ends as if it had finished. The wind-down
// at the end is bounded too: a movie player that is not idle `stopBoundNanoseconds` after the scene
// change first asked whether the logo can unload (its clip never let go, or the window thread no longer
// ticks it) is left to finish on its own, with one line on standard error, and the logo unloads.
//
// Threads: the frame thread only. The clip is decoded on the movie library's threads behind the movie
// player; the scene only reads the movie's state.

#include "kren/sight/Sight.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kren::cluster {
class MovieMeshObject;
}
namespace kren::movie {
class MovieObject;
}
namespace kren::ui {
class UiLevel;
}

namespace kren::title {

class LogoSight : public sight::Sight {
public:
    static constexpr std::uint32_t kind = 0x40b02123;
    static constexpr std::uint32_t movieObjectId = 0x3a218b7e;
    static constexpr std::uint32_t movieMeshId = 0x0ba9cab8;
    static constexpr std::uint32_t skipAreaId = 0x2f5b7be2;
    static constexpr const char* levelPath = "resource/ui/logo/logo.tmlvlx";
    static constexpr const char* moviePath = "resource/movie/vosklogo.ogv";
    // How long the movie layer may take to start, and the clip to start playing, before the logo
    // gives up on the movie.
    static constexpr std::int64_t startBoundNanoseconds = 5'000'000'000;
    // How long the unload waits for the movie player to become idle.
    static constexpr std::int64_t stopBoundNanoseconds = 5'000'000'000;

    // Asks the context's movie layer to start.
    explicit LogoSight(std::weak_ptr<framework::Context> context);
    ~LogoSight() override;

    // Base update; a finished movie (or one that never played within the bound) is dropped, the
    // movie layer stops and the context jumps to the title. A logo that another scene has replaced
    // stops the movie layer and jumps nowhere.
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    // Base handling; a click on the skip area stops a playing movie.
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    // No pending resource loads and the movie player running (or its start bound passed).
    bool canLoad() const override;
    // The movie player is idle, or the unload has waited for it `stopBoundNanoseconds`.
    bool canUnload() const override;
    // Shown, not leaving and no pending timers.
    bool isActive() const override;
    // The UI manager and the logo level.
    void onCreate() override;
    // Base step; the level laid out and opened, the movie made and handed to the level's movie mesh.
    void onLoad() override;
    void onDispose() override;
    uint32_t getKind() const override { return kind; }

    const std::shared_ptr<ui::UiLevel>& level() const { return m_level; }
    const std::shared_ptr<cluster::MovieMeshObject>& movieMesh() const { return m_movieMesh; }
    const std::shared_ptr<movie::MovieObject>& movie() const { return m_movie; }
    // The jump to the title has been asked for.
    bool hasLeftForTitle() const { return m_leftForTitle; }

private:
    std::int64_t now() const;
    bool moviePlayerRunning() const;
    void leaveForTitle();

    std::shared_ptr<ui::UiLevel> m_level;
    std::shared_ptr<cluster::MovieMeshObject> m_movieMesh;
    std::shared_ptr<movie::MovieObject> m_movie;
    std::int64_t m_createdAt = 0; // context clock, nanoseconds
    std::optional<std::int64_t> m_movieMadeAt;
    // When the unload was first asked for while the player was not idle, and whether it gave up on it.
    mutable std::optional<std::int64_t> m_unloadAskedAt;
    mutable bool m_unloadWithoutPlayer = false;
    bool m_loaded = false;
    bool m_leftForTitle = false;
};

} // namespace kren::title
