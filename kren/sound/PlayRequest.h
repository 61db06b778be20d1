#pragma once
// How a caller wants a sound started (16 bytes, filled by the callers).

namespace kren::sound {

struct PlayRequest {
    // Seconds over which the current music fades out when new music starts.
    float fadeOutPrevious = 0.0f;
    // Seconds before the sound starts.
    float delay = 0.0f;
    // 0..1.
    float volume = 1.0f;
    // Seconds of fade from silence to `volume`; 0 = at once.
    float fadeIn = 0.0f;
};

static_assert(sizeof(PlayRequest) == 16);

} // namespace kren::sound
