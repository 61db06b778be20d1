#pragma once

// The Vorbis synthesis calls of vkmedia's private Tremor (its symbols carry
// the prefix vk_tremor_, see vkmedia/cmake/RenameTremor.cmake). Call them
// inside a TremorArenaScope so that their memory comes from the clip's
// allocator. Include only in sources that do not also see libvorbis.

#include <tremor/ivorbiscodec.h>

extern "C" {
void vk_tremor_vorbis_info_init(vorbis_info* vi);
void vk_tremor_vorbis_info_clear(vorbis_info* vi);
void vk_tremor_vorbis_comment_init(vorbis_comment* vc);
void vk_tremor_vorbis_comment_clear(vorbis_comment* vc);
int vk_tremor_vorbis_block_init(vorbis_dsp_state* v, vorbis_block* vb);
int vk_tremor_vorbis_block_clear(vorbis_block* vb);
void vk_tremor_vorbis_dsp_clear(vorbis_dsp_state* v);
int vk_tremor_vorbis_synthesis_headerin(vorbis_info* vi, vorbis_comment* vc, ogg_packet* op);
int vk_tremor_vorbis_synthesis_init(vorbis_dsp_state* v, vorbis_info* vi);
int vk_tremor_vorbis_synthesis_restart(vorbis_dsp_state* v);
int vk_tremor_vorbis_synthesis(vorbis_block* vb, ogg_packet* op);
int vk_tremor_vorbis_synthesis_blockin(vorbis_dsp_state* v, vorbis_block* vb);
int vk_tremor_vorbis_synthesis_pcmout(vorbis_dsp_state* v, ogg_int32_t*** pcm);
int vk_tremor_vorbis_synthesis_read(vorbis_dsp_state* v, int samples);
}
