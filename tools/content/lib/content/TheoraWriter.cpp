/*
 * Encodes a movie in memory as up to three interleaved Ogg streams: Theora video, Vorbis audio and
 * padding. Packets go into a stream's state, and flushAll() moves them as finished pages to the
 * output, so the order of the flushes is the order of the file. First come the opening pages, then
 * the remaining headers, then the frames with their audio, and last the padding. Pictures and
 * sound come from the option callbacks or from built-in test patterns.
 */
#include "content/TheoraWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

namespace content {

namespace {

// An ogg_page only points into its stream's buffers, so both parts are copied before the stream is
// used again.
void appendPage(std::vector<std::uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// ogg_stream_flush() gives out a page even when it is not full, so no packet stays behind waiting
// for more data.
void flushAll(std::vector<std::uint8_t>& out, ogg_stream_state& stream)
{
    ogg_page page;
    while (ogg_stream_flush(&stream, &page))
        appendPage(out, page);
}

} // namespace

std::vector<std::uint8_t> encodeTheora(const TheoraOptions& o)
{
    std::vector<std::uint8_t> out;
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(o.width);
    info.frame_height = static_cast<ogg_uint32_t>(o.height);
    // The visible picture is the whole coded frame, with no cropping.
    info.pic_width = info.frame_width;
    info.pic_height = info.frame_height;
    info.fps_numerator = static_cast<ogg_uint32_t>(o.fpsNumerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(o.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = o.pixelFormat;
    info.quality = o.quality;
    // Six bits of the granule position count the frames since the last key frame, 0 to 63, which
    // is what limits keyframeInterval to 64.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    // Only info exists at this point, so it is all there is to release.
    if (!encoder) {
        th_info_clear(&info);
        return out;
    }
    ogg_uint32_t keyframe = static_cast<ogg_uint32_t>(o.keyframeInterval);
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframe, sizeof keyframe);
    // The highest speed level trades compression for encoding time; it is set only if the encoder
    // reports one.
    int speed = 0;
    if (th_encode_ctl(encoder, TH_ENCCTL_GET_SPLEVEL_MAX, &speed, sizeof speed) == 0)
        th_encode_ctl(encoder, TH_ENCCTL_SET_SPLEVEL, &speed, sizeof speed);

    ogg_stream_state video, audio, pad;
    // Readers tell streams apart by serial number, so the three must differ. All are initialised
    // even when unused, which lets the clean-up clear them without conditions.
    ogg_stream_init(&video, 0x7e0);
    ogg_stream_init(&audio, 0xa0d);
    ogg_stream_init(&pad, 0x9ad);
    const bool withAudio = o.audioChannels > 0;
    const bool withPad = o.paddingBytes > 0;

    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    if (withAudio) {
        vorbis_info_init(&vi);
        vorbis_encode_init_vbr(&vi, o.audioChannels, o.audioRate, 0.2f);
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
    }

    // Headers: every stream's first page (the beginning-of-stream pages) first.
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    // Each call yields one header packet until none is left. The first is flushed onto a page of
    // its own; the rest wait in the stream, because Ogg wants every stream's opening page before
    // any other page.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&video, &packet);
        if (first) {
            flushAll(out, video);
            first = false;
        }
    }
    ogg_packet vorbisHeader, vorbisComment, vorbisCode;
    if (withAudio) {
        vorbis_analysis_headerout(&vd, &vc, &vorbisHeader, &vorbisComment, &vorbisCode);
        ogg_stream_packetin(&audio, &vorbisHeader);
        flushAll(out, audio);
    }
    // The stream copies the packet's bytes, so the local array may go out of scope after this
    // block.
    if (withPad) {
        unsigned char name[8] = { 'p', 'a', 'd', 'd', 'i', 'n', 'g', 0 };
        ogg_packet p {};
        p.packet = name;
        p.bytes = sizeof name;
        p.b_o_s = 1;
        ogg_stream_packetin(&pad, &p);
        flushAll(out, pad);
    }
    // The remaining headers are flushed before any data, so the first frame and the first audio
    // packet start on fresh pages.
    flushAll(out, video);
    if (withAudio) {
        ogg_stream_packetin(&audio, &vorbisComment);
        ogg_stream_packetin(&audio, &vorbisCode);
        flushAll(out, audio);
    }

    // Pictures.
    const int cw = o.pixelFormat == TH_PF_444 ? o.width : o.width / 2;
    const int ch = o.pixelFormat == TH_PF_420 ? o.height / 2 : o.height;
    std::vector<unsigned char> planes[3];
    planes[0].resize(static_cast<std::size_t>(o.width) * o.height);
    planes[1].resize(static_cast<std::size_t>(cw) * ch);
    planes[2].resize(planes[1].size());
    // Audio frames per picture, often fractional: 22050 Hz gives 735 at 30 fps but 918.75 at 24
    // fps.
    const double samplesPerFrame
        = withAudio ? static_cast<double>(o.audioRate) * o.fpsDenominator / o.fpsNumerator : 0.0;
    long audioWritten = 0;
    for (int f = 0; f < o.frames; ++f) {
        // The default luma stays within 16 to 215: sample (10, 5) is 41 in frame 0 and 46 in frame
        // 1.
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? o.width : cw;
            const int h = p == 0 ? o.height : ch;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    planes[p][static_cast<std::size_t>(y) * w + x] = o.sample
                        ? o.sample(f, p, x, y)
                        : static_cast<std::uint8_t>(p == 0 ? 16 + (x * 2 + y + f * 5) % 200 : 128);
        }
        // The buffer only points at the planes, whose rows are packed, so the stride equals the
        // width.
        th_ycbcr_buffer buffer;
        for (int p = 0; p < 3; ++p) {
            buffer[p].width = p == 0 ? o.width : cw;
            buffer[p].height = p == 0 ? o.height : ch;
            buffer[p].stride = buffer[p].width;
            buffer[p].data = planes[p].data();
        }
        th_encode_ycbcr_in(encoder, buffer);
        // Tells the encoder that no frame follows, so it can mark the final packet as the end of
        // the stream.
        const int last = f + 1 == o.frames;
        while (th_encode_packetout(encoder, last, &packet) > 0)
            ogg_stream_packetin(&video, &packet);
        // With 30 frames and 4 per page the flushes come after frames 4, 8 and so on to 28, then
        // after 30. The max() keeps the remainder from dividing by zero.
        if (last || (f + 1) % std::max(1, o.framesPerPage) == 0)
            flushAll(out, video);

        if (withAudio) {
            // The target is computed from the start rather than summed per frame, so rounding
            // never builds up. At 918.75 the targets are 919, 1838, 2756 and 3675, giving steps of
            // 919, 919, 918 and 919.
            const long until = static_cast<long>(std::lround(samplesPerFrame * (f + 1)));
            const long n = until - audioWritten;
            // A count of 0 means end of stream to vorbis_analysis_wrote(), so an empty step must
            // not reach it.
            if (n > 0) {
                float** pcm = vorbis_analysis_buffer(&vd, static_cast<int>(n));
                for (long i = 0; i < n; ++i)
                    for (int c = 0; c < o.audioChannels; ++c)
                        pcm[c][i] = o.audio ? o.audio(c, audioWritten + i)
                                            : 0.25f
                                * static_cast<float>(std::sin(
                                    2.0 * M_PI * 440.0 * (c + 1) * (audioWritten + i) / o.audioRate));
                vorbis_analysis_wrote(&vd, static_cast<int>(n));
                audioWritten = until;
            }
            if (last)
                vorbis_analysis_wrote(&vd, 0);
            // The encoder cuts blocks of its own size and holds samples back, so a picture may
            // yield no audio packet or several. After the end mark this loop drains the rest.
            while (vorbis_analysis_blockout(&vd, &vb) == 1) {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                ogg_packet ap;
                while (vorbis_bitrate_flushpacket(&vd, &ap))
                    ogg_stream_packetin(&audio, &ap);
            }
            flushAll(out, audio);
        }
    }

    if (withPad) {
        std::vector<unsigned char> bytes(1000, 0x5a);
        int left = o.paddingBytes;
        while (left > 0) {
            // A page has about 28 bytes of header beside its body.
            const int n = std::max(1, std::min(left - 28, 1000));
            ogg_packet p {};
            p.packet = bytes.data();
            p.bytes = n;
            p.granulepos = 0;
            p.e_o_s = left - n - 28 <= 0;
            ogg_stream_packetin(&pad, &p);
            const std::size_t before = out.size();
            flushAll(out, pad);
            // Counts the bytes really written, as the header grows with the body. A request for
            // 2500 gives pages of 1031, 1031 and 439 bytes, 2501 in all.
            left -= static_cast<int>(out.size() - before);
        }
    }

    if (withAudio) {
        // Released in reverse order of set-up, since the block refers to the analysis state and
        // that to the info.
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    ogg_stream_clear(&video);
    ogg_stream_clear(&audio);
    ogg_stream_clear(&pad);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

} // namespace content
