#pragma once

// vkmedia's private copy of Tremor, the integer Vorbis decoder. Its symbols
// carry the prefix vk_tremor_ (see vkmedia/cmake/RenameTremor.cmake), so the
// libvorbis and libvorbisfile that other libraries of the game load, which
// export the same plain names, can never stand in for it. Its allocations go
// to the arena of the calling thread's current TremorArenaScope.

#include <tremor/ivorbisfile.h>

namespace vosk {
class ogg_allocator_interface;
}

extern "C" {
int vk_tremor_ov_open_callbacks(
    void* datasource, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks);
int vk_tremor_ov_clear(OggVorbis_File* vf);
long vk_tremor_ov_read(OggVorbis_File* vf, char* buffer, int length, int* bitstream);
int vk_tremor_ov_time_seek(OggVorbis_File* vf, ogg_int64_t milliseconds);
vorbis_info* vk_tremor_ov_info(OggVorbis_File* vf, int link);
}

namespace vk::sound::decoder {

// While alive, Tremor's allocations on this thread come from arena. Calls
// into Tremor for one stream always run inside a scope over its arena.
class TremorArenaScope {
public:
    explicit TremorArenaScope(vosk::ogg_allocator_interface* arena);
    ~TremorArenaScope();
    TremorArenaScope(const TremorArenaScope&) = delete;
    TremorArenaScope& operator=(const TremorArenaScope&) = delete;

private:
    vosk::ogg_allocator_interface* m_previous;
};

} // namespace vk::sound::decoder
