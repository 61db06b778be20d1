#pragma once
// A timed move of a model object from one transform to another along a vertical
// arc, optionally ending with a sound effect. `evaluate` advances it by a frame and
// gives the transform of that moment; after the end every evaluation gives `to`.
// The battle's dice behaviour derives it.
//
// Frame (update) thread only.

#include "engine/math/ScaleLocator.h"
#include "engine/util/Duration.h"

#include <cstdint>
#include <functional>

namespace kren::model {

class Behavior {
public:
    // Plays a sound effect by id at a volume; the model object hands in the context's sound player.
    using SoundEffect = std::function<void(std::uint32_t id, float volume)>;

    Behavior() = default;
    virtual ~Behavior() = default;

    // Advances by the frame's time and writes the current transform into `out`. The end sound
    // plays through `playSe` on the evaluation that reaches the end, once.
    virtual void evaluate(
        zek::math::ScaleLocator& out, const zek::util::Duration& time, const SoundEffect& playSe);

    // The share of the move done, 0..1 (1 for a move without duration).
    double progress() const;

    zek::math::ScaleLocator from;
    zek::math::ScaleLocator to;
    float arcHeight = 0.0f;
    // The move lasts duration / timeUnit seconds; callers give seconds with unit 1.
    double duration = 0.0;
    double timeUnit = 1.0;
    double elapsed = 0.0;
    double timeScale = 1.0;
    // 0: none.
    std::uint32_t endSoundId = 0;
};

} // namespace kren::model
