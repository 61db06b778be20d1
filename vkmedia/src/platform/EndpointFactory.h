#pragma once

// Which audio endpoint the sound output opens: chosen once per process before
// the output starts (the sound manager's initialisation), kept until changed.
// Automatic tries ALSA's "default" PCM and falls back to the null back end,
// so a machine without sound still plays sounds to their end; that fallback
// is said in one line on standard error.

#include "platform/IAudioEndpoint.h"

#include <memory>
#include <string>

namespace vk::platform {

class MemoryEndpoint;

enum class EndpointKind { kAutomatic, kAlsa, kNull, kMemory };

class EndpointFactory {
public:
    // alsaDevice names the PCM for kAlsa and kAutomatic ("default" when empty).
    // kMemory makes a fresh memory endpoint that memory() answers.
    static void select(EndpointKind kind, const std::string& alsaDevice = {});
    // Uses this endpoint for every later open (tests).
    static void use(std::shared_ptr<IAudioEndpoint> endpoint);
    // The endpoint the output opens now; never empty (null back end at worst).
    static std::shared_ptr<IAudioEndpoint> create();
    // The selected memory endpoint, or empty.
    static std::shared_ptr<MemoryEndpoint> memory();
};

} // namespace vk::platform
