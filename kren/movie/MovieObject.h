#pragma once
// One movie the game asked for, followed from opening to its end: 0 opening, 1 ready, 2 playing,
// 3 stopping, 4 finished. A movie without a clip (the library could not open it) is finished at its
// first update, without any call into a clip. The player closes finished clips.
//
// Threads: the frame thread (update, stop) and the window thread (the player's tick closes the
// clip); the canvas never runs the two at once.

#include <cstdint>

namespace vk::movie {
class IMovieClip;
}

namespace kren::movie {

class MovieObject {
public:
    enum State : std::int32_t { opening = 0, ready = 1, playing = 2, stopping = 3, finished = 4 };

    MovieObject(vk::movie::IMovieClip* clip, bool autoPlay);

    void update();
    // A playing movie asks its clip to stop and finishes when the clip has paused; one that is still
    // opening or ready (not playing) finishes at once.
    void stop();

    vk::movie::IMovieClip* clip() const { return m_clip; }
    // The clip pointer itself, for the library's close, which clears it.
    vk::movie::IMovieClip*& clipReference() { return m_clip; }
    bool autoPlay() const { return m_autoPlay; }
    State state() const { return m_state; }

private:
    vk::movie::IMovieClip* m_clip = nullptr; // owned by the library until closed
    bool m_autoPlay = false;
    State m_state = opening;
};

} // namespace kren::movie
