/*
 * Switches the output endpoint and, for the memory kind, lets the caller drive playback by hand:
 * advanceMemory plays frames, then readMemory collects the played samples. Bytes fetched but not
 * yet read wait in g_unread between calls, and select empties it so that samples of the previous
 * endpoint are not handed out afterwards.
 */
#include "vkmedia/SoundOutputDevice.h"

#include "platform/EndpointFactory.h"
#include "platform/MemoryEndpoint.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace vk::sound {

namespace {

// Played bytes moved out of the memory device but not read yet.
std::mutex g_readMutex;
std::vector<std::uint8_t> g_unread;

} // namespace

void SoundOutputDevice::select(Kind kind, const char* alsaDevice)
{
    platform::EndpointKind k = platform::EndpointKind::kAutomatic;
    switch (kind) {
    case kAlsa:
        k = platform::EndpointKind::kAlsa;
        break;
    case kNull:
        k = platform::EndpointKind::kNull;
        break;
    case kMemory:
        k = platform::EndpointKind::kMemory;
        break;
    default:
        break;
    }
    platform::EndpointFactory::select(k, alsaDevice ? alsaDevice : "");
    std::lock_guard lock(g_readMutex);
    g_unread.clear();
}

bool SoundOutputDevice::advanceMemory(int frames)
{
    auto memory = platform::EndpointFactory::memory();
    if (!memory)
        return false;
    memory->advance(frames);
    return true;
}

int SoundOutputDevice::readMemory(std::int16_t* out, int maxValues)
{
    auto memory = platform::EndpointFactory::memory();
    if (!memory || !out || maxValues <= 0)
        return 0;
    // Held across the fetch and the append, so two readers can't store their chunks in swapped
    // order.
    std::lock_guard lock(g_readMutex);
    std::vector<std::uint8_t> played = memory->takeCaptured();
    g_unread.insert(g_unread.end(), played.begin(), played.end());
    // Whole 16-bit values only: with 5 bytes waiting and room for 10 values, 2 are copied and the
    // odd byte stays for the next call.
    const std::size_t values = std::min(g_unread.size() / 2, static_cast<std::size_t>(maxValues));
    std::memcpy(out, g_unread.data(), values * 2);
    g_unread.erase(g_unread.begin(), g_unread.begin() + static_cast<std::ptrdiff_t>(values * 2));
    return static_cast<int>(values);
}

} // namespace vk::sound
