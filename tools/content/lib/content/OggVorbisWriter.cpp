/*
 * Runs the libvorbis encoder over the samples and collects the finished Ogg pages in memory.
 * Samples pass from the analysis buffer to blocks, then packets, then pages, and the three header
 * packets must enter the stream before any audio.
 */
#include "content/OggVorbisWriter.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace content {

std::vector<std::uint8_t> encodeOggVorbis(
    const std::vector<std::int16_t>& samples, int channels, int rate, float quality)
{
    std::vector<std::uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // On refusal only the info structure exists yet, so it alone is cleared.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x51a7);

    auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_page page;
    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    // Flushing forces the headers out at once, so audio data begins on a fresh page as Ogg Vorbis
    // requires.
    while (ogg_stream_flush(&stream, &page))
        append(page);

    // Counts samples per channel; an incomplete last frame is dropped, so 5 samples in 2 channels
    // give 2 frames.
    const int frames = static_cast<int>(samples.size() / channels);
    const int chunk = 1024;
    // 2500 frames go in as 1024, 1024 and 452; the next pass has n = -572, which marks the end.
    // Empty input reaches that on the first pass.
    for (int at = 0;; at += chunk) {
        const int n = std::min(chunk, frames - at);
        if (n <= 0) {
            // Writing 0 frames tells the encoder that the input is over, so the drain below also
            // yields the final blocks.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = samples[static_cast<std::size_t>(at + f) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, n);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    append(page);
            }
        }
        if (n <= 0)
            break;
    }
    // pageout releases only pages that are full enough or final, so whatever remains is flushed
    // here.
    while (ogg_stream_flush(&stream, &page))
        append(page);

    // Cleared in reverse order of set-up, since the block and the analysis state depend on the
    // info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace content
