#pragma once
// The game's side of the movie library. The library's movie manager is created when movies are first
// wanted (`start`, then one update) and released again once every movie is stopped, by the player
// that created it only. Clips are opened below the data root, read through the game's file
// callbacks, followed one `MovieObject` each until they finish, and closed by the next tick.
//
// States: 0 idle -> `start` -> 1 -> update -> 3 running -> `stopAll` or `shutdown` -> 4 stopping ->
// (no movies left) -> 6 -> 0.
//
// Threads: `start`, `createMovie`, `stopAll` and `update` on the frame thread, `tick` on the window
// thread (which must have the GL context current); the canvas's mutex keeps them apart. The library
// decodes on its own threads.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace zek::render {
class Renderer;
}
namespace kren::framework {
class Context;
}

namespace kren::movie {

class MovieObject;

class MoviePlayer {
public:
    using SteadyClock = std::function<std::int64_t()>; // nanoseconds
    enum State : std::int32_t { idle = 0, starting = 1, running = 3, stopping = 4, releasing = 6 };

    // The manager advances at most once every this many nanoseconds.
    static constexpr std::int64_t tickNanoseconds = 16'000'000;
    static constexpr int frameQueueSize = 30;

    // `steadyClock` defaults to the system's steady clock.
    explicit MoviePlayer(const std::shared_ptr<framework::Context>& context, SteadyClock steadyClock = {});
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Idle only: movies are wanted; the next update makes the manager.
    void start();
    // Opens the movie at `path` below the data root and follows it. Empty, with nothing opened,
    // while the player is not running (no manager yet). A clip the library cannot open gives a
    // movie that finishes at the next update.
    std::shared_ptr<MovieObject> createMovie(const std::string& path, bool autoPlay);
    // Running only: stops every movie; the manager goes once they have all finished.
    void stopAll();
    // Frame thread, every frame. The movies look at their clips once per tick that advanced the
    // manager, as their answers change only then.
    void update();
    // Window thread, every rendered frame: closes finished clips and advances the manager.
    void tick(zek::render::Renderer& renderer);
    // Stops every movie, releases the manager when this player made it and drops the movies.
    void shutdown();

    State state() const { return m_state; }
    const std::list<std::shared_ptr<MovieObject>>& movies() const { return m_movies; }
    // Whether a player made the library's manager, and whether the file callbacks are registered.
    static bool managerCreatedHere();
    static bool callbacksSet();

private:
    void stopMovies();
    void releaseManager();
    std::int64_t now() const;

    std::weak_ptr<framework::Context> m_context;
    SteadyClock m_steadyClock;
    std::list<std::shared_ptr<MovieObject>> m_movies;
    State m_state = idle;
    std::int64_t m_lastTick = 0;
    bool m_managerStepped = false; // a tick advanced the manager since the movies last looked
};

} // namespace kren::movie
