/*
 * Turns an Ogg source into timed video frames and PCM audio. load reads the stream headers,
 * measures the duration and rewinds; after that decodeNextFrame pulls packets through decodePacket
 * and readMoreData, converts a picture into a queue slot and marks it ready. getNextFrame picks
 * the slot that is due by the clock, which update advances, and decodeAudio empties the Vorbis
 * stream into the audio interface under m_audioMutex. Looping and seeking are coordinated by three
 * shared values: m_restarted (decoding is already in the new pass, the clock is not yet),
 * m_endOfData, and m_seekTarget, where 0 or more is a requested time, -1 is no request and -2 is
 * waiting for a keyframe.
 */
#include "theora/TheoraVideoClip.h"

#include "sound/DebugPrint.h"
#include "sound/decoder/Tremor.h"
#include "theora/FrameConversion.h"
#include "theora/ParallelDecode.h"
#include "theora/TheoraAudioInterface.h"
#include "theora/TheoraAudioInterfaceFactory.h"
#include "theora/TheoraDataSource.h"
#include "theora/TremorSynthesis.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace vk::theora {

namespace {

// Bytes asked of the source at a time; also the step by which scanDuration widens its search.
constexpr int kReadChunk = 4096;

// A log line through the library's debug print, "\n" appended.
__attribute__((format(printf, 1, 2))) void logLine(const char* format, ...)
{
    // Tested before formatting, so a silent log costs no more than this call.
    if (!sound::isDebugLogEnabled())
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer line to 1023 characters and still ends it with a null.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    sound::debugPrintLine(buffer);
}

int clampToInt(ogg_int64_t v)
{
    // Frame numbers and rates arrive as 64-bit or unsigned values; one beyond the int range sticks
    // at its limit instead of wrapping to a negative number.
    return static_cast<int>(std::clamp<ogg_int64_t>(v, INT_MIN, INT_MAX));
}

int nextPowerOfTwo(int v)
{
    // Gives the smallest power of two not below v: 640 gives 1024, 512 stays 512, and 1 or less
    // gives 1.
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Header packets have bit 7 set; intra frames have bits 7 and 6 clear.
bool endsKeyframeWait(const ogg_packet& op)
{
    // An empty packet stands for a repeated frame and cannot start decoding. Testing the length
    // first also keeps packet[0] from being read when there is no data.
    return op.bytes > 0 && ((op.packet[0] & 0x80) != 0 || (op.packet[0] & 0xc0) == 0);
}

} // namespace

// The libogg, libtheora and Tremor state of one clip. The flags record which parts were set up, so
// that the destructor clears just those.
struct TheoraVideoClip::Codec {
    ogg_sync_state sync {};
    ogg_page page {};
    ogg_stream_state theoraStream {};
    ogg_stream_state vorbisStream {};
    bool hasTheora = false;
    bool hasVorbis = false; // a Vorbis stream was found (headers may be incomplete)
    bool vorbisReady = false; // synthesis and block are initialised
    th_info info {};
    th_comment comment {};
    // Filled while the headers are read and kept until the destructor, because recreateDecoder
    // builds each new decoder from it.
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    vorbis_info vi {};
    vorbis_comment vc {};
    vorbis_dsp_state vd {};
    vorbis_block vb {};
    // Read-ahead state of the Vorbis pages (see readMoreData).
    float lastVorbisPageTime = -1.0f;
    bool vorbisEndOfStream = false;

    // Page end time in seconds, from the sample count in the granule position: 96000 at 48000 Hz
    // is 2.0 s. -1 means that no packet ends on the page or that the rate is unusable.
    float vorbisPageTime(const ogg_page& p) const
    {
        const ogg_int64_t g = ogg_page_granulepos(&p);
        return g == -1 || vi.rate <= 0 ? -1.0f : static_cast<float>(static_cast<double>(g) / vi.rate);
    }
};

// Without a factory readHeaders accepts no Vorbis stream, so the movie plays silent.
TheoraVideoClip::TheoraVideoClip(ParallelDecode* pool, TheoraAudioInterfaceFactory* factory)
    : m_pool(pool)
    , m_factory(factory)
    , m_queue(this)
{
}

TheoraVideoClip::~TheoraVideoClip()
{
    // A worker step uses the source, the queue and the codec, so it has to be over before the
    // first of them goes.
    waitForNoWorker();
    m_source.reset();
    m_queue.setSize(0, 0);
    if (m_audio) {
        std::lock_guard audio(m_audioMutex);
        if (m_codec && m_codec->hasVorbis) {
            ogg_stream_clear(&m_codec->vorbisStream);
            // Cleared so that the check further down does not clear the same stream a second time.
            m_codec->hasVorbis = false;
        }
        // The audio interface is told of its end while it is still whole, and under the audio
        // mutex, so no decodeAudio call is inside insertData at that moment.
        m_audio->beforeDestroy();
        m_audio.reset();
    }
    // Null when load was never called. After a failed load it exists, and the parts that were set
    // up are freed below.
    if (!m_codec)
        return;
    Codec& c = *m_codec;
    m_decodedAhead = false;
    if (c.decoder)
        th_decode_free(c.decoder);
    th_setup_free(c.setup);
    th_comment_clear(&c.comment);
    th_info_clear(&c.info);
    if (c.hasTheora)
        ogg_stream_clear(&c.theoraStream);
    if (c.hasVorbis)
        ogg_stream_clear(&c.vorbisStream);
    ogg_sync_clear(&c.sync);
    // The Tremor state was created under this clip's allocator, so it is released under the same
    // scope.
    sound::decoder::TremorArenaScope scope(&m_allocator);
    if (c.vorbisReady) {
        // The reverse of the order of creation: the block refers to the synthesis state, and that
        // refers to the info, which therefore goes last.
        vk_tremor_vorbis_block_clear(&c.vb);
        vk_tremor_vorbis_dsp_clear(&c.vd);
    }
    vk_tremor_vorbis_comment_clear(&c.vc);
    vk_tremor_vorbis_info_clear(&c.vi);
}

// Polls once a millisecond until m_worker is clear. It does not keep a new step from starting;
// restart sets m_endOfData first for that.
void TheoraVideoClip::waitForNoWorker() const
{
    while (m_worker.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// 0 until load has set up the synthesis, and for a movie without usable Vorbis headers.
int TheoraVideoClip::audioChannels() const
{
    return m_codec && m_codec->vorbisReady ? m_codec->vi.channels : 0;
}

int TheoraVideoClip::audioRate() const
{
    return m_codec && m_codec->vorbisReady ? static_cast<int>(m_codec->vi.rate) : 0;
}

// Reads straight into the sync state's own buffer and then commits the bytes received. A result of
// 0 covers the end of the source, a negative read result and a missing buffer alike; callers take
// it as the end of the data.
int TheoraVideoClip::readChunk(int bytes)
{
    char* buffer = ogg_sync_buffer(&m_codec->sync, bytes);
    if (!buffer)
        return 0;
    // A source never gets to write more than it was given room for.
    const int n = std::clamp(m_source->read(buffer, bytes), 0, bytes);
    ogg_sync_wrote(&m_codec->sync, n);
    return n;
}

// Offers the current page to the chosen streams without comparing serial numbers, since libogg
// refuses a page that belongs to another stream. The Vorbis side takes the mutex because
// decodeAudio takes packets from that stream.
void TheoraVideoClip::feedPage(bool toTheora, bool toVorbis)
{
    Codec& c = *m_codec;
    if (toTheora && c.hasTheora)
        ogg_stream_pagein(&c.theoraStream, &c.page);
    if (toVorbis && c.hasVorbis) {
        std::lock_guard audio(m_audioMutex);
        ogg_stream_pagein(&c.vorbisStream, &c.page);
    }
}

// Prepares the clip in a fixed order: headers, size checks, decoder, frame slots, duration,
// rewind, audio. It returns false at the first step that fails and leaves m_loaded unset, which
// makes the playing methods do nothing.
bool TheoraVideoClip::load(
    std::unique_ptr<TheoraDataSource> source, int outputMode, int precachedFrames, bool powerOfTwoStride)
{
    // The codec state is initialised before the first failing return, so the destructor can clear
    // it whatever happens afterwards.
    m_codec = std::make_unique<Codec>();
    Codec& c = *m_codec;
    ogg_sync_init(&c.sync);
    th_info_init(&c.info);
    th_comment_init(&c.comment);
    {
        sound::decoder::TremorArenaScope scope(&m_allocator);
        vk_tremor_vorbis_info_init(&c.vi);
        vk_tremor_vorbis_comment_init(&c.vc);
    }
    m_source = std::move(source);
    if (!m_source)
        return false;
    m_name = m_source->repr();
    m_requestedOutputMode = outputMode;
    m_outputMode = outputMode;
    m_precachedFrames = precachedFrames;
    m_timer.seek(0.0f);
    m_timer.setSpeed(1.0f);
    m_timer.play();
    m_clock = &m_timer;

    // 0 bytes per pixel marks a mode that the conversion does not know.
    const int bpp = bytesPerPixel(outputMode);
    if (bpp == 0) {
        logLine("%s: unknown output mode %d", m_name.c_str(), outputMode);
        return false;
    }
    if (!readHeaders()) {
        logLine("%s: no Theora stream", m_name.c_str());
        return false;
    }
    // The size is checked before the decoder allocates its planes for it.
    if (c.info.frame_width == 0 || c.info.frame_height == 0 || c.info.frame_width > kMaxFrameDimension
        || c.info.frame_height > kMaxFrameDimension || c.info.fps_numerator == 0
        || c.info.fps_denominator == 0) {
        logLine("%s: frame %ux%u at %u/%u fps refused", m_name.c_str(), c.info.frame_width,
            c.info.frame_height, c.info.fps_numerator, c.info.fps_denominator);
        return false;
    }
    c.decoder = th_decode_alloc(&c.info, c.setup);
    if (!c.decoder) {
        logLine("%s: the Theora headers were refused", m_name.c_str());
        return false;
    }
    // Only the three layouts the conversion knows; a reserved one is refused.
    if (c.info.pixel_fmt != TH_PF_420 && c.info.pixel_fmt != TH_PF_422 && c.info.pixel_fmt != TH_PF_444) {
        logLine("%s: unsupported pixel format %d", m_name.c_str(), static_cast<int>(c.info.pixel_fmt));
        return false;
    }
    // The coded frame size, which Theora rounds up to multiples of 16. The pic values below
    // describe the visible part inside it, while slots hold the whole coded frame.
    m_width = static_cast<int>(c.info.frame_width);
    m_height = static_cast<int>(c.info.frame_height);
    // Counted in pixels: a 640 pixel wide frame gets rows of 1024 with powerOfTwoStride, else 640.
    m_stride = powerOfTwoStride ? nextPowerOfTwo(m_width) : m_width;
    m_picWidth = static_cast<int>(c.info.pic_width);
    m_picHeight = static_cast<int>(c.info.pic_height);
    m_picX = static_cast<int>(c.info.pic_x);
    m_picY = static_cast<int>(c.info.pic_y);
    m_fpsNumerator = clampToInt(c.info.fps_numerator);
    m_fpsDenominator = clampToInt(c.info.fps_denominator);

    // Each factor is widened before multiplying, so the product is not formed in int. With 4 bytes
    // per pixel, a stride of 1024 and 480 rows, a slot takes 1966080 bytes.
    const std::size_t bufferSize = static_cast<std::size_t>(bpp) * static_cast<std::size_t>(m_stride)
        * static_cast<std::size_t>(m_height);
    if (!m_queue.setSize(precachedFrames, bufferSize)) {
        logLine("%s: no memory for %d frames of %zu bytes", m_name.c_str(), precachedFrames, bufferSize);
        return false;
    }

    // Needs the decoder, which translates granule positions to frames, and leaves the source near
    // its end; hence the reset and the seek to 0 that follow.
    scanDuration();
    ogg_sync_reset(&c.sync);
    m_source->seek(0);
    // Decoding starts again from the first byte: packets the header reading
    // already took from the streams would otherwise come twice.
    ogg_stream_reset(&c.theoraStream);
    if (c.hasVorbis)
        ogg_stream_reset(&c.vorbisStream);

    // Vorbis has three header packets, and the synthesis can be set up only from a complete set.
    if (c.hasVorbis && m_vorbisHeaders >= 3) {
        sound::decoder::TremorArenaScope scope(&m_allocator);
        if (vk_tremor_vorbis_synthesis_init(&c.vd, &c.vi) == 0) {
            vk_tremor_vorbis_block_init(&c.vd, &c.vb);
            c.vorbisReady = true;
        }
    }
    if (c.hasVorbis && !c.vorbisReady) {
        // Incomplete or refused Vorbis headers: the movie plays without sound.
        ogg_stream_clear(&c.vorbisStream);
        c.hasVorbis = false;
    }
    // When m_audio stays null, readMoreData passes over the Vorbis pages and does not read ahead
    // for sound.
    if (c.vorbisReady && m_factory)
        m_audio.reset(m_factory->createAudioInterface(this, c.vi.channels, static_cast<int>(c.vi.rate)));
    m_theoraHeaders = 0;
    m_vorbisHeaders = 0;
    // Set last, because the other methods take it as proof that the decoder, the sizes and the
    // queue are in place.
    m_loaded = true;
    return true;
}

// Works in two phases: it sorts out the streams from their opening pages, then collects headers
// until both streams have three. Only the Theora count decides the result, so a movie with broken
// sound headers can still load.
bool TheoraVideoClip::readHeaders()
{
    Codec& c = *m_codec;
    ogg_packet op;
    // First the beginning-of-stream pages: find the Theora and Vorbis streams.
    for (bool beginnings = true; beginnings;) {
        if (readChunk(kReadChunk) == 0)
            break;
        while (ogg_sync_pageout(&c.sync, &c.page) > 0) {
            // In Ogg the opening pages of all streams come before any other page, so the first
            // ordinary page ends the search. It is fed at once because the next pageout would
            // overwrite c.page.
            if (!ogg_page_bos(&c.page)) {
                feedPage(true, true);
                beginnings = false;
                break;
            }
            // A page does not tell its codec, so its first packet is taken out through a trial
            // stream and offered to Theora, then to Vorbis.
            ogg_stream_state trial;
            ogg_stream_init(&trial, ogg_page_serialno(&c.page));
            ogg_stream_pagein(&trial, &c.page);
            bool kept = false;
            if (ogg_stream_packetout(&trial, &op) == 1) {
                if (!c.hasTheora && th_decode_headerin(&c.info, &c.comment, &c.setup, &op) > 0) {
                    // The struct copy takes over the trial's buffers. For this reason the trial is
                    // cleared below only when no one kept it.
                    c.theoraStream = trial;
                    c.hasTheora = true;
                    m_theoraHeaders = 1;
                    kept = true;
                } else if (!c.hasVorbis && m_factory) {
                    sound::decoder::TremorArenaScope scope(&m_allocator);
                    if (vk_tremor_vorbis_synthesis_headerin(&c.vi, &c.vc, &op) == 0) {
                        c.vorbisStream = trial;
                        c.hasVorbis = true;
                        m_vorbisHeaders = 1;
                        kept = true;
                    } else {
                        // A refused packet may leave these partly filled, so they are emptied and
                        // initialised again for the next candidate.
                        vk_tremor_vorbis_info_clear(&c.vi);
                        vk_tremor_vorbis_comment_clear(&c.vc);
                        vk_tremor_vorbis_info_init(&c.vi);
                        vk_tremor_vorbis_comment_init(&c.vc);
                    }
                }
            }
            if (!kept)
                ogg_stream_clear(&trial);
        }
    }
    // Then the remaining header packets of both streams.
    while ((c.hasTheora && m_theoraHeaders < 3) || (c.hasVorbis && m_vorbisHeaders < 3)) {
        bool failed = false;
        while (c.hasTheora && m_theoraHeaders < 3) {
            const int r = ogg_stream_packetout(&c.theoraStream, &op);
            if (r == 0)
                break;
            // A gap is fatal here because headers cannot be skipped. A result of 0 means that
            // video data began before all three headers had come.
            if (r < 0 || th_decode_headerin(&c.info, &c.comment, &c.setup, &op) <= 0) {
                failed = true;
                break;
            }
            ++m_theoraHeaders;
        }
        while (!failed && c.hasVorbis && m_vorbisHeaders < 3) {
            const int r = ogg_stream_packetout(&c.vorbisStream, &op);
            if (r == 0)
                break;
            sound::decoder::TremorArenaScope scope(&m_allocator);
            if (r < 0 || vk_tremor_vorbis_synthesis_headerin(&c.vi, &c.vc, &op) != 0) {
                failed = true;
                break;
            }
            ++m_vorbisHeaders;
        }
        // A failure in either stream ends the reading. If it was Vorbis and Theora already has its
        // three headers, the load goes on and the sound is dropped.
        if (failed)
            break;
        if (ogg_sync_pageout(&c.sync, &c.page) > 0)
            feedPage(true, true);
        else if (readChunk(kReadChunk) == 0)
            break;
    }
    return c.hasTheora && m_theoraHeaders >= 3;
}

// Finds the last Theora page with a frame position by reading the final 4096 bytes, then 8192, and
// so on up to 40960. This avoids walking through the whole file.
void TheoraVideoClip::scanDuration()
{
    Codec& c = *m_codec;
    const int serial = c.theoraStream.serialno;
    const int size = std::max(0, m_source->size());
    for (int window = kReadChunk; window <= 10 * kReadChunk; window += kReadChunk) {
        ogg_sync_reset(&c.sync);
        const int start = std::max(0, size - window);
        m_source->seek(start);
        // A source may return less than asked, so reading goes on until the window is full or
        // nothing more comes.
        for (int got = 0; got < window;) {
            const int n = readChunk(window - got);
            if (n == 0)
                break;
            got += n;
        }
        float found = -1.0f;
        for (int r; (r = ogg_sync_pageout(&c.sync, &c.page)) != 0;) {
            // The window usually starts in the middle of a page. libogg reports the skipped bytes
            // with a negative result, which is no reason to stop.
            if (r < 0 || ogg_page_serialno(&c.page) != serial)
                continue;
            const ogg_int64_t granule = ogg_page_granulepos(&c.page);
            if (granule < 0)
                continue;
            const ogg_int64_t frame = th_granule_frame(c.decoder, granule);
            if (frame < 0)
                continue;
            // Later pages overwrite earlier ones, so the last page wins. Frames count from 0,
            // hence the + 1: frame 749 at 25/1 fps gives 750 frames and 30.0 s.
            found = static_cast<float>(
                static_cast<double>(frame + 1) * c.info.fps_denominator / c.info.fps_numerator);
            m_frameCount = clampToInt(frame + 1);
        }
        if (found > 0.0f) {
            m_duration.store(found);
            break;
        }
        if (start == 0)
            break; // the whole file was read: a larger window finds nothing more
    }
    if (m_duration.load() < 0.0f)
        logLine("%s: unable to determine file duration!", m_name.c_str());
    else
        logLine("%s: file duration is %.3f seconds", m_name.c_str(), m_duration.load());
}

// Feeds pages to the streams until the sound is far enough ahead, or for one chunk when there is
// no sound to wait for. True means that pages may have been added and the caller should try for a
// packet again; false means that nothing more can be had in this step.
bool TheoraVideoClip::readMoreData(bool ahead)
{
    if (!m_loaded)
        return false;
    Codec& c = *m_codec;
    // After a loop the clock still shows the end of the old pass while the pages already belong to
    // the new one, so the audio lead is measured from 0.
    const float t = m_restarted.load() ? 0.0f : m_clock->getTime();
    // With sound and a clock at 5.0 s, chunks are read until a Vorbis page ends at 6.0 s or later,
    // or the Vorbis stream ends.
    for (;;) {
        if (readChunk(kReadChunk) == 0) {
            // Reading ahead leaves the end to the next step, which reads again.
            if (ahead)
                return false;
            // A looping clip rewinds here and still returns false; the next decoding step then
            // reads from the start.
            if (m_autoRestart.load())
                restartDecoding();
            else
                m_endOfData.store(true);
            return false;
        }
        while (ogg_sync_pageout(&c.sync, &c.page) > 0) {
            // The Theora stream ignores pages of other serial numbers.
            ogg_stream_pagein(&c.theoraStream, &c.page);
            if (!m_audio || !c.hasVorbis || ogg_page_serialno(&c.page) != c.vorbisStream.serialno)
                continue;
            c.lastVorbisPageTime = c.vorbisPageTime(c.page);
            // After the last audio page the lead can no longer grow, so without this flag the loop
            // would read the rest of the file at once.
            if (ogg_page_eos(&c.page))
                c.vorbisEndOfStream = true;
            // While a seek waits for its keyframe, Vorbis pages are thrown away up to and
            // including the first one with a known position; that page sets m_audioSkip and later
            // ones are fed.
            if (m_seekTarget.load() == -2.0f && !m_audioSkip) {
                if (ogg_page_granulepos(&c.page) >= 0)
                    m_audioSkip = true;
                continue;
            }
            std::lock_guard audio(m_audioMutex);
            ogg_stream_pagein(&c.vorbisStream, &c.page);
        }
        // Audio runs at least 1 s ahead of the clock.
        if (!m_audio || c.vorbisEndOfStream || c.lastVorbisPageTime >= t + 1.0f || m_endOfData.load())
            return true;
    }
}

namespace {

// Copies the planes of a picture into `store` with rows packed top to bottom
// and makes `copy` describe them.
void copyPlanes(const th_ycbcr_buffer& image, std::vector<unsigned char>& store, th_ycbcr_buffer& copy)
{
    std::size_t total = 0;
    for (int p = 0; p < 3; ++p)
        total += static_cast<std::size_t>(std::max(0, image[p].width))
            * static_cast<std::size_t>(std::max(0, image[p].height));
    // The store only grows, so frames of the same size reuse it without a new allocation.
    if (store.size() < total)
        store.resize(total);
    unsigned char* at = store.data();
    for (int p = 0; p < 3; ++p) {
        const th_img_plane& from = image[p];
        const std::size_t rowBytes = static_cast<std::size_t>(std::max(0, from.width));
        copy[p] = from;
        copy[p].stride = static_cast<int>(rowBytes);
        copy[p].data = at;
        // The decoder's rows may be further apart than their width, so they are copied one by one.
        // The signed offset type works for a stride of either sign.
        for (int y = 0; y < from.height; ++y, at += rowBytes)
            std::memcpy(at, from.data + static_cast<std::ptrdiff_t>(y) * from.stride, rowBytes);
    }
}

} // namespace

// Decodes packets until one yields a new picture and returns 1 with its granule position, or
// returns 0 when the data runs out. With ahead set it leaves the end of the data untouched, so no
// restart can replace the decoder while a frame is still being converted.
int TheoraVideoClip::decodePacket(bool ahead, int& passedOver, std::int64_t& granule)
{
    Codec& c = *m_codec;
    if (ahead && m_seekTarget.load() == -2.0f)
        return 0;
    for (;;) {
        ogg_packet op;
        const int r = ogg_stream_packetout(&c.theoraStream, &op);
        if (r < 0)
            continue; // a gap in the data; the next call gives the next packet
        if (r == 0) {
            if (!readMoreData(ahead))
                return 0;
            continue;
        }
        if (m_seekTarget.load() == -2.0f) {
            // Frames before the keyframe depend on pictures that the new decoder never saw, so
            // they are counted and skipped.
            if (!endsKeyframeWait(op)) {
                ++passedOver;
                continue;
            }
            m_seekTarget.store(-1.0f);
            // Has to come before th_decode_packetin, because the position it sets applies to the
            // next keyframe decoded.
            labelKeyframe(op, passedOver);
            if (passedOver > 0)
                logLine(
                    "%s[seek]: skipped %d frames while searching for keyframe", m_name.c_str(), passedOver);
        }
        ogg_int64_t decodedGranule = -1;
        // Header packets met again after a rewind, damaged packets and empty ones that repeat a
        // frame all return nonzero. None of them gives a new picture, so the next packet is tried.
        if (th_decode_packetin(c.decoder, &op, &decodedGranule) != 0)
            continue;
        granule = decodedGranule;
        return 1;
    }
}

// One decoding step. -1 means there is nothing to decode, 0 that no slot is free, and 1 that a
// step was made, even if it produced no frame. Each path after the slot is acquired either marks
// it ready or releases it; otherwise the queue would lose a slot for good.
int TheoraVideoClip::decodeNextFrame()
{
    if (!m_loaded || m_endOfData.load() || !m_codec->decoder)
        return -1;
    Codec& c = *m_codec;
    TheoraVideoFrame* slot = m_queue.acquireFreeSlot();
    if (!slot)
        return 0;
    int passedOver = 0;
    for (;;) {
        std::int64_t granule = -1;
        // The last call may already have decoded this picture while its own was being converted.
        // The decoder still holds it, so just the granule position has to be picked up.
        if (m_decodedAhead) {
            m_decodedAhead = false;
            granule = m_aheadGranule;
        } else if (decodePacket(false, passedOver, granule) == 0) {
            m_queue.releaseSlot(slot);
            return 1;
        }
        // libtheora gives the time at which the frame ends: frame 749 at 25 fps yields 30.0 s,
        // which matches the way scanDuration computes the duration.
        const double time = th_granule_time(c.decoder, granule);
        const int number = clampToInt(th_granule_frame(c.decoder, granule));
        // Corrects a duration that was unknown or too short as soon as a later frame turns up.
        if (time > m_duration.load())
            m_duration.store(static_cast<float>(time));
        // A late frame is dropped before the costly conversion, and its slot serves the next one.
        // After a loop the test is off: a new frame at 0.04 s would look late to a clock still at
        // 29.9 s.
        if (m_clock->getTime() > time && !m_restarted.load()) {
            logLine("%s: pre-dropped frame %d", m_name.c_str(), number);
            countDropped();
            continue;
        }
        slot->time = static_cast<float>(time);
        slot->iteration = m_iteration.load();
        slot->number = number;
        th_ycbcr_buffer image;
        const bool decoded = th_decode_ycbcr_out(c.decoder, image) == 0;
        // With pool threads at work, the next packet is decoded during the conversion and may
        // change the decoder's planes, so the threads get a copy of them. Otherwise just the plane
        // descriptions are copied.
        const bool onThreads = decoded && m_pool && m_requestedOutputMode <= 3 && parallelConversionEnabled();
        th_ycbcr_buffer planes;
        if (onThreads)
            copyPlanes(image, m_planeCopy, planes);
        else
            std::memcpy(planes, image, sizeof planes);
        std::uint64_t ticket = 0;
        if (!decoded
            || !startConversion(m_requestedOutputMode, planes, slot->pixels(), slot->bufferSize(), m_stride,
                m_pool, ticket)) {
            logLine("%s: frame %d could not be converted", m_name.c_str(), number);
            m_queue.releaseSlot(slot);
            return 1;
        }
        // A ticket other than 0 means that the pool still has work on this slot; with 0 there is
        // nothing to wait for.
        if (ticket != 0) {
            // The next picture is decoded while the conversion threads write this one.
            std::int64_t next = -1;
            m_decodedAhead = decodePacket(true, passedOver, next) == 1;
            m_aheadGranule = next;
            // Waits for the pool before the slot is marked ready, so the caller does not see a
            // half-written picture.
            m_pool->finish(ticket);
        }
        m_queue.markReady(slot);
        return 1;
    }
}

// A dropped frame counts as consumed too, so the consumed total includes the dropped one.
void TheoraVideoClip::countDropped()
{
    m_consumedFrames.fetch_add(1);
    m_droppedFrames.fetch_add(1);
}

// Picks the frame to show for the current clock, or null when none is due. The result is held, so
// its pixels stay valid until the next call.
TheoraVideoFrame* TheoraVideoClip::getNextFrame()
{
    if (!m_loaded)
        return nullptr;
    const float t = m_clock->getTime();
    TheoraVideoFrame* result = nullptr;
    for (;;) {
        TheoraVideoFrame* frame = m_queue.frontReady();
        // Slots are in display order, so if the front one is not due, none behind it is.
        if (!frame || frame->time > t)
            break;
        if (t >= m_duration.load()) {
            // At the end: everything due goes, the last one is shown.
            while (TheoraVideoFrame* f = m_queue.frontReady()) {
                // Held before it is popped: popping frees the slot, and without the hold the
                // decode thread could overwrite it while it is shown.
                m_queue.hold(f);
                m_queue.pop();
                countDropped();
                result = f;
            }
            break;
        }
        // More than 0.1 s late is too late: at 5.00 s a frame for 4.85 s is dropped, while one for
        // 4.95 s is still shown.
        if (static_cast<double>(t) - 0.1 > frame->time) {
            // Frames of the new pass are not late before the clock wraps.
            if (m_restarted.load() && frame->time < 2.0f)
                break;
            m_queue.pop();
            countDropped();
            continue;
        }
        // The frame is not popped here, so it stays at the front and ready.
        result = frame;
        break;
    }
    // Also called with null, which lets go of the frame handed out before.
    m_queue.hold(result);
    if (result)
        m_lastIteration = result->iteration;
    return result;
}

// Moves the clock and, for a looping clip, wraps it once decoding has already started the new
// pass. It flips the pass number and gives leftover frames of the old pass times in the new one.
void TheoraVideoClip::update(float dt)
{
    // Counts even while paused or not loaded, because isDone uses it to time out a clip that never
    // loaded.
    m_elapsed.store(m_elapsed.load() + dt);
    if (!m_loaded || m_clock->isPaused())
        return;
    m_clock->update(dt);
    const float t = m_clock->getTime();
    const float duration = m_duration.load();
    if (t >= duration && m_autoRestart.load() && m_restarted.load()) {
        sound::debugPrint("mAutoRestart && mRestarted");
        m_iteration.fetch_xor(1);
        // The overshoot is kept so that the loop does not lose time: at 30.02 s with a duration of
        // 30.0 s the clock goes on from 0.02 s.
        m_clock->seek(t - duration);
        m_endOfData.store(false);
        m_restarted.store(false);
        m_seekTarget.store(t - duration);
        // Frames of the old pass still waiting: the newest is shown now, the
        // others go.
        TheoraVideoFrame* front = m_queue.frontReady();
        // Frames of the new pass start near 0, so a time above 0.5 s marks one left from the old
        // pass.
        if (front && front->time > 0.5f) {
            front->iteration ^= 1;
            front->time = t - duration;
            // As long as the second frame is old too, it gets the new time and the first is
            // popped. This leaves the newest old frame in front, due at once, with the new pass
            // behind it.
            while (TheoraVideoFrame* next = m_queue.secondReady()) {
                if (next->time <= 0.5f)
                    break;
                next->iteration ^= 1;
                next->time = t - duration;
                sound::debugPrint("popFrame0.5 ");
                m_consumedFrames.fetch_add(1);
                m_queue.pop();
            }
        }
    }
}

// Alternates between handing out finished samples and decoding one more packet, until the stream
// has no packet left. The mutex is held throughout, so pages and seeks wait meanwhile.
void TheoraVideoClip::decodeAudio()
{
    if (!m_audio || !m_codec->vorbisReady || m_clock->isPaused())
        return;
    Codec& c = *m_codec;
    std::lock_guard audio(m_audioMutex);
    sound::decoder::TremorArenaScope scope(&m_allocator);
    for (;;) {
        // Position of the synthesis in seconds, or -1 when Tremor does not know it yet.
        const float audioTime = c.vd.granulepos == -1
            ? -1.0f
            : static_cast<float>(static_cast<double>(c.vd.granulepos) / c.vi.rate);
        ogg_int32_t** pcm = nullptr;
        const int n = vk_tremor_vorbis_synthesis_pcmout(&c.vd, &pcm);
        if (n > 0) {
            const float gain = m_audioGain.load();
            // A gain of 1 or more leaves the samples as they are, so it cannot amplify. The
            // scaling is done in place, in Tremor's own buffer.
            if (gain < 1.0f)
                for (int ch = 0; ch < c.vi.channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        pcm[ch][i] = static_cast<ogg_int32_t>(pcm[ch][i] * gain);
            m_audio->insertData(reinterpret_cast<int**>(pcm), n, audioTime);
            // pcmout does not consume anything; without this call the same samples would come back
            // forever.
            vk_tremor_vorbis_synthesis_read(&c.vd, n);
            continue;
        }
        // After a loop, packets in the stream belong to the new pass. Samples already decoded are
        // still handed out, but new packets wait until update has wrapped the clock.
        if (m_restarted.load())
            break;
        ogg_packet op;
        const int r = ogg_stream_packetout(&c.vorbisStream, &op);
        if (r == 0)
            break;
        // Gaps and packets that are not audio, such as headers read again, are skipped. A good
        // block becomes samples for the next round.
        if (r > 0 && vk_tremor_vorbis_synthesis(&c.vb, &op) == 0)
            vk_tremor_vorbis_synthesis_blockin(&c.vd, &c.vb);
    }
}

// Starts with a fresh decoder made from the stored headers. A picture decoded ahead lived in the
// old decoder, so its flag is cleared. The allocation can fail, which is why decodeNextFrame and
// performSeek test for null.
void TheoraVideoClip::recreateDecoder()
{
    Codec& c = *m_codec;
    m_decodedAhead = false;
    if (c.decoder)
        th_decode_free(c.decoder);
    c.decoder = th_decode_alloc(&c.info, c.setup);
}

// Rewinds the source and both streams to the first byte. It leaves m_restarted set, since the
// clock still runs in the old pass; update clears the flag at the wrap, while restart and
// performSeek clear it after setting the clock themselves.
void TheoraVideoClip::restartDecoding()
{
    if (!m_loaded)
        return;
    Codec& c = *m_codec;
    m_restarted.store(true);
    recreateDecoder();
    ogg_stream_reset(&c.theoraStream);
    if (m_audio && c.vorbisReady) {
        std::lock_guard audio(m_audioMutex);
        sound::decoder::TremorArenaScope scope(&m_allocator);
        ogg_packet op;
        // The packets still waiting are run through the synthesis first, because the stream reset
        // below would discard them.
        for (int r; (r = ogg_stream_packetout(&c.vorbisStream, &op)) != 0;)
            if (r > 0 && vk_tremor_vorbis_synthesis(&c.vb, &op) == 0)
                vk_tremor_vorbis_synthesis_blockin(&c.vd, &c.vb);
        ogg_stream_reset(&c.vorbisStream);
    }
    // With the old page time left in place, readMoreData would think the audio was already far
    // ahead and read too little.
    c.lastVorbisPageTime = -1.0f;
    c.vorbisEndOfStream = false;
    ogg_sync_reset(&c.sync);
    m_source->seek(0);
    m_endOfData.store(false);
}

// Plays again from the beginning, starting with pass 0. It does nothing for a clip that is not
// loaded or has reached the end of its data.
void TheoraVideoClip::restart()
{
    if (!m_loaded || m_endOfData.load())
        return;
    m_endOfData.store(true); // holds the decode thread off
    waitForNoWorker();
    restartDecoding();
    m_clock->seek(0.0f);
    m_queue.clear();
    m_endOfData.store(false);
    // The clock is already at 0, so there is no wrap left to wait for.
    m_restarted.store(false);
    m_iteration.store(0);
    m_seekTarget.store(-1.0f);
}

// Replaces all slots, so frames waiting to be shown are lost. The slot size is worked out as in
// load.
bool TheoraVideoClip::setFrameQueueSize(int n)
{
    if (!m_loaded)
        return false;
    const std::size_t bufferSize = static_cast<std::size_t>(bytesPerPixel(m_requestedOutputMode))
        * static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height);
    m_precachedFrames = n;
    return m_queue.setSize(n, bufferSize);
}

// Carries out a seek requested through m_seekTarget. It finds the keyframe that the target frame
// depends on, positions the source shortly before it and sets the clock to the target.
// decodePacket then skips to the keyframe, and decodeNextFrame drops the frames between it and the
// clock.
void TheoraVideoClip::performSeek()
{
    // During a loop the request stays stored until update has wrapped the clock.
    if (!m_loaded || m_restarted.load() || !m_codec->decoder)
        return;
    const float seekTo = m_seekTarget.load();
    if (seekTo < 0.0f)
        return;
    Codec& c = *m_codec;
    const float duration = m_duration.load();
    int target = 0;
    if (duration > 0.0f && m_frameCount > 0) {
        // With 750 frames in 30.0 s, a seek to 12.5 s gives 312.5 and so frame 312; one to 40 s
        // gives 1000, which is clamped to 749.
        const double f = std::trunc(static_cast<double>(m_frameCount) * seekTo / duration);
        // A time past the end lands on the last frame.
        target = static_cast<int>(std::clamp(f, 0.0, static_cast<double>(m_frameCount - 1)));
    }
    // The first frame needs no search. An unknown duration or frame count ends here as well.
    if (target == 0) {
        restartDecoding();
        m_clock->seek(0.0f);
        m_queue.clear();
        m_endOfData.store(false);
        m_restarted.store(false);
        m_seekTarget.store(-1.0f);
        return;
    }
    m_endOfData.store(false);
    m_restarted.store(false);
    m_queue.clear();
    ogg_stream_reset(&c.theoraStream);
    recreateDecoder();
    if (!c.decoder)
        return;
    // Locked only when there is sound, and then kept to the end of the function, so decodeAudio
    // cannot take packets from a stream that is being repositioned.
    std::unique_lock audio(m_audioMutex, std::defer_lock);
    const bool withAudio = m_audio && c.vorbisReady;
    if (withAudio) {
        audio.lock();
        sound::decoder::TremorArenaScope scope(&m_allocator);
        ogg_stream_reset(&c.vorbisStream);
        vk_tremor_vorbis_synthesis_restart(&c.vd);
    }
    c.lastVorbisPageTime = -1.0f;
    c.vorbisEndOfStream = false;
    // The first pass learns which keyframe the target depends on; the second lands a few frames
    // before that keyframe. The result is -1 when the last page seen carried no position, and then
    // the second pass is left out.
    const int keyframe = seekPage(target, true);
    if (keyframe != -1)
        seekPage(keyframe < 1 ? 0 : keyframe, false);
    // Computed from the whole frame number, not from the requested time: frame 312 of 750 in 30.0
    // s gives 12.48 s.
    float time = static_cast<float>(target) / static_cast<float>(m_frameCount) * duration;
    if (withAudio) {
        // Audio pages up to the new time are dropped; the first one after it
        // gives the time the clock starts from.
        bool done = false;
        while (!done) {
            while (!done && ogg_sync_pageout(&c.sync, &c.page) > 0) {
                const int serial = ogg_page_serialno(&c.page);
                if (serial == c.theoraStream.serialno) {
                    // Theora pages met during the audio search are kept, as the keyframe may be
                    // among them.
                    ogg_stream_pagein(&c.theoraStream, &c.page);
                } else if (serial == c.vorbisStream.serialno) {
                    const float pageTime = c.vorbisPageTime(c.page);
                    if (pageTime > time) {
                        sound::decoder::TremorArenaScope scope(&m_allocator);
                        // The page time replaces the frame time if the synthesis has no samples
                        // waiting. The page itself is not fed, so the sound continues with the
                        // page after it.
                        if (vk_tremor_vorbis_synthesis_pcmout(&c.vd, nullptr) <= 0)
                            time = pageTime;
                        done = true;
                    }
                }
            }
            if (!done && readChunk(kReadChunk) == 0)
                break;
        }
    }
    m_clock->seek(time);
    // Tells decodePacket to skip packets until a keyframe comes.
    m_seekTarget.store(-2.0f);
}

// Bisects the file by byte position until it meets a Theora page whose last frame lies 2 to 9
// frames before the target. The keyframe pass reads on from there and returns a keyframe number;
// the other pass feeds the page to the stream and returns -1.
int TheoraVideoClip::seekPage(int targetFrame, bool keyframePass)
{
    Codec& c = *m_codec;
    const int serial = c.theoraStream.serialno;
    ogg_int64_t low = 0;
    ogg_int64_t high = std::max(0, m_source->size());
    ogg_int64_t lastGranule = -1;
    bool anyGranule = false;
    bool hit = false;
    bool pageValid = false; // c.page still points at the last Theora page read

    // The next Theora page from the sync state, reading on as needed; false
    // at the end of the data. Pages with granule -1 are passed over, but their
    // granule is remembered all the same.
    auto nextTheoraPage = [&](ogg_int64_t& granule) {
        for (;;) {
            const int r = ogg_sync_pageout(&c.sync, &c.page);
            if (r == 0) {
                // Reading more data may move the sync buffer that c.page points into, so the page
                // must not be used after this.
                pageValid = false;
                if (readChunk(kReadChunk) == 0)
                    return false;
                continue;
            }
            if (r < 0 || ogg_page_serialno(&c.page) != serial)
                continue;
            granule = ogg_page_granulepos(&c.page);
            lastGranule = granule;
            anyGranule = true;
            pageValid = true;
            if (granule >= 0)
                return true;
        }
    };

    // The limit ends a search that can never hit, for instance when a single page spans the whole
    // range of wanted frames.
    for (int probe = 0; probe < 100 && !hit; ++probe) {
        const ogg_int64_t middle = (low + high) / 2;
        m_source->seek(static_cast<int>(middle));
        // Bytes buffered from the previous position must not be joined to those from the new one.
        ogg_sync_reset(&c.sync);
        pageValid = false;
        ogg_int64_t granule = -1;
        if (!nextTheoraPage(granule)) {
            // No Theora frame starts past the middle: the target lies before it.
            high = middle;
            continue;
        }
        const ogg_int64_t f = th_granule_frame(c.decoder, granule);
        // For target 312, a page ending with frame 303 to 310 is a hit. Frame 250 moves the lower
        // bound up, and frame 311 moves the upper bound down.
        if (f >= targetFrame - 9 && f <= targetFrame - 2)
            hit = true;
        else if (f < targetFrame - 9)
            low = middle;
        else
            high = middle;
    }

    if (keyframePass) {
        if (hit) {
            ogg_int64_t granule = -1;
            // Reads forward to the first page that reaches the target, because its granule
            // position names the keyframe in force there.
            while (nextTheoraPage(granule))
                if (th_granule_frame(c.decoder, granule) >= targetFrame)
                    break;
        }
        if (!anyGranule)
            return 0;
        // The upper bits of a granule position hold the keyframe's number, the lower ones the
        // frames since: with a shift of 6, 19212 is keyframe 300 plus 12.
        return clampToInt(lastGranule >> c.info.keyframe_granule_shift);
    }
    if (pageValid) {
        ogg_stream_pagein(&c.theoraStream, &c.page);
        if (lastGranule >= 0 && c.decoder) {
            th_decode_ctl(c.decoder, TH_DECCTL_SET_GRANPOS, &lastGranule, sizeof lastGranule);
            // The first packet the stream gives now: the oldest complete one
            // ending on this page.
            const ogg_int64_t last = th_granule_frame(c.decoder, lastGranule);
            // Counted back from the last frame of the page: if that is 298 and 5 packets end here,
            // the first is 294. On a continued page the first of them began earlier and its start
            // is lost, so counting begins at 295.
            m_seekFirstFrame = last - ogg_page_packets(&c.page) + 1 + (ogg_page_continued(&c.page) ? 1 : 0);
        }
    }
    return -1;
}

void TheoraVideoClip::labelKeyframe(const ogg_packet& op, int passedOver)
{
    // The decoder numbers frames by counting the packets it decodes, and the
    // ones passed over while waiting for the keyframe were not decoded: tell
    // it the keyframe's own number, from the packet's granule position when
    // it ends a page, else by counting from the page the seek landed on.
    Codec& c = *m_codec;
    // Taken once and cleared, so a later keyframe wait cannot count from an old page.
    const ogg_int64_t firstFrame = m_seekFirstFrame;
    m_seekFirstFrame = -1;
    // A header packet also ends the wait but has no frame number.
    if ((op.packet[0] & 0x80) != 0)
        return;
    // If the landing page began with frame 294 and 6 packets were passed over, the keyframe is
    // frame 300.
    ogg_int64_t frame = -1;
    if (op.granulepos >= 0)
        frame = th_granule_frame(c.decoder, op.granulepos);
    else if (firstFrame >= 0)
        frame = firstFrame + passedOver;
    if (frame < 0)
        return;
    // Granule positions of this stream count frames from bias (0 or 1).
    const int shift = c.info.keyframe_granule_shift;
    // Asks the library for the frame at keyframe number 1 with no frames after it. An answer of 0
    // means that the stream counts from 1, so the bias is 1; an answer of 1 means a bias of 0.
    const ogg_int64_t bias = 1 - th_granule_frame(c.decoder, ogg_int64_t { 1 } << shift);
    // After SET_GRANPOS the next intra frame decoded carries that number.
    ogg_int64_t granule = (frame + bias) << shift;
    if (frame + bias >= 0)
        th_decode_ctl(c.decoder, TH_DECCTL_SET_GRANPOS, &granule, sizeof granule);
}

// A clip that is not loaded counts as done after 3 s of update time, so a caller waiting for it
// gets on. A loaded one is done when the data has ended and no ready frame is at the front.
bool TheoraVideoClip::isDone()
{
    if (!m_loaded)
        return m_elapsed.load() > 3.0f;
    return m_endOfData.load() && !m_queue.frontReady();
}

} // namespace vk::theora
