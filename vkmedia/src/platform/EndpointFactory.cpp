/*
 * Keeps one process-wide choice of audio endpoint behind a mutex and hands out the endpoint it
 * stands for. select and use replace the choice; create returns the fixed endpoint if there is
 * one, and otherwise makes a new one on each call. A later choice does not touch endpoints already
 * handed out.
 */
#include "platform/EndpointFactory.h"

#include "platform/AlsaEndpoint.h"
#include "platform/MemoryEndpoint.h"
#include "platform/NullEndpoint.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <ctime>
#include <mutex>

namespace vk::platform {

namespace {

struct Selection {
    std::mutex mutex;
    EndpointKind kind = EndpointKind::kAutomatic;
    std::string alsaDevice;
    // Wins over kind in create when set; memory points at the same object if that is a
    // MemoryEndpoint.
    std::shared_ptr<IAudioEndpoint> fixed;
    std::shared_ptr<MemoryEndpoint> memory;
};

Selection& selection()
{
    static Selection instance;
    return instance;
}

// One line on standard error in the game's log form ("%F %T", level, " | "), written whether or
// not the debug log is on: the game turns that on only once the device has been chosen.
void logNoSoundDevice(const std::string& name, int error)
{
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%F %T", &local);
    std::fprintf(stderr, "%s WARN | sound: no sound device (ALSA \"%s\": %s), sound off\n", stamp,
        name.c_str(), snd_strerror(error));
}

} // namespace

void EndpointFactory::select(EndpointKind kind, const std::string& alsaDevice)
{
    Selection& s = selection();
    std::lock_guard lock(s.mutex);
    s.kind = kind;
    s.alsaDevice = alsaDevice;
    // Other kinds clear both pointers, which also drops an endpoint set by use.
    s.memory = kind == EndpointKind::kMemory ? std::make_shared<MemoryEndpoint>() : nullptr;
    s.fixed = s.memory;
}

void EndpointFactory::use(std::shared_ptr<IAudioEndpoint> endpoint)
{
    Selection& s = selection();
    std::lock_guard lock(s.mutex);
    // Cast before the move below empties endpoint; the result is null for another type.
    s.memory = std::dynamic_pointer_cast<MemoryEndpoint>(endpoint);
    s.fixed = std::move(endpoint);
    // A null endpoint brings back the automatic choice, still with the alsaDevice selected
    // earlier.
    s.kind = s.fixed ? EndpointKind::kMemory : EndpointKind::kAutomatic;
}

std::shared_ptr<IAudioEndpoint> EndpointFactory::create()
{
    Selection& s = selection();
    std::lock_guard lock(s.mutex);
    if (s.fixed)
        return s.fixed;
    if (s.kind == EndpointKind::kAlsa || s.kind == EndpointKind::kAutomatic) {
        const std::string name = s.alsaDevice.empty() ? "default" : s.alsaDevice;
        int error = 0;
        if (auto alsa = AlsaEndpoint::open(name.c_str(), &error))
            return alsa;
        // kAlsa falls back to the null endpoint too, not just kAutomatic.
        logNoSoundDevice(name, error);
    }
    return std::make_shared<NullEndpoint>();
}

std::shared_ptr<MemoryEndpoint> EndpointFactory::memory()
{
    Selection& s = selection();
    std::lock_guard lock(s.mutex);
    return s.memory;
}

} // namespace vk::platform
