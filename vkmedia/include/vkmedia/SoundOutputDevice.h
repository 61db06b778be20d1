#pragma once

// Where the sound engine's output goes, chosen before doInitialize. The
// default plays on the desktop's sound device (ALSA "default") and keeps
// time without sound when there is none. The memory device plays only when
// told to and keeps what it played, for programs that check the output.

#include "vkmedia/Export.h"

#include <cstdint>

namespace vk::sound {

class VKMEDIA_API SoundOutputDevice {
public:
    enum Kind : std::int32_t { kAutomatic = 0, kAlsa = 1, kNull = 2, kMemory = 3 };

    // alsaDevice names the ALSA PCM for kAlsa and kAutomatic (null: "default").
    static void select(Kind kind, const char* alsaDevice = nullptr);

    // The memory device: 44100 Hz, 16-bit stereo, 441-frame periods.
    static constexpr int kMemoryRate = 44100;
    // Plays frames on the memory device; false when it is not selected.
    static bool advanceMemory(int frames);
    // Moves up to maxValues played 16-bit values (interleaved stereo) into out;
    // answers the number moved.
    static int readMemory(std::int16_t* out, int maxValues);
};

} // namespace vk::sound
