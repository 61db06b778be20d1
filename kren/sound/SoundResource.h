#pragma once
// The sound-effect archive in memory: a chunk archive whose entries of tag `effectTag` each hold one
// complete sound file (Ogg Vorbis or RIFF WAVE, optionally in the library's container), keyed by the
// 32-bit effect id. The bytes are read on the resource loader thread; the archive is usable once the
// render step has marked it loaded.
//
// Threads: `find` on any thread; it answers nothing until the loaded mark is set, so it never reads
// bytes the loader thread may still be writing.

#include "engine/resource/Resource.h"

#include <cstdint>
#include <span>
#include <string>

namespace kren::sound {

class SoundResource : public zek::resource::Resource {
public:
    static constexpr std::uint32_t effectTag = 0x5F234052;

    explicit SoundResource(std::string path);

    // The bytes of the entry with the effect tag and key `id`; false while the archive is not loaded,
    // for a file that is no archive and for an id without an entry (or one whose window leaves the
    // file).
    bool find(std::uint32_t id, std::span<const std::uint8_t>& out) const;
};

} // namespace kren::sound
