/*
 * Runs one movie clip as a split between requests and handlers. The public calls post a command to
 * the manager and answer a cached value; the on... handlers carry the commands out on the video
 * and refresh those values. update drives playback: it creates the texture and frame buffer, posts
 * the movie update, waits until enough frames are ready and then delivers the picture.
 * onUpdateMovie decodes and copies the next frame into that buffer, which transfer and delivery
 * share under one lock. update makes OpenGL calls, so it needs a current context.
 */
#include "movie/MovieClip.h"

#include "movie/MovieDataSource.h"
#include "movie/MovieManagerImpl.h"
#include "sound/DebugPrint.h"
#include "sound/SoundObjectBase.h"
#include "theora/SpinLock.h"
#include "theora/TheoraAudioInterface.h"
#include "theora/TheoraVideoClip.h"
#include "vkmedia/MovieFrameCallback.h"
#include "vkmedia/SoundManager.h"
#include "vkmedia/SoundObject.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vk::movie {

namespace {

// Differs from 0, which means "not created yet", so update does not repeat the setup for a clip
// that works without a texture.
constexpr unsigned kNoTexture = ~0u;

// One lock word for every clip's frame buffer: transfer and delivery.
theora::SpinLock& frameBufferLock()
{
    static theora::SpinLock lock;
    return lock;
}

// 720 gives 1024, 512 stays 512, and 0 gives 1.
int powerOfTwoAtLeast(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

} // namespace

// Opens nothing: the clip has no video until onLoadMovie runs. A request without a queue size is
// held as -1, which onLoadMovie turns into 0 slots.
MovieClip::MovieClip(MovieManagerImpl& manager, int index, const LoadMovieOption& option,
    std::shared_ptr<const MovieDataCallbacks> callbacks)
    : m_manager(manager)
    , m_index(index)
    , m_option(option)
    , m_callbacks(std::move(callbacks))
    , m_frameQueueSize(option.frameQueueSize != 0 ? option.frameQueueSize : -1)
{
}

MovieClip::~MovieClip()
{
    if (m_sound)
        m_sound->stop(0.0f);
    // The video was created by the manager's video manager and has to be destroyed there, not
    // deleted here.
    if (m_video)
        m_manager.videoManager().destroyVideoClip(m_video);
    m_video = nullptr;
    m_texture.reset();
}

bool MovieClip::loaded() const
{
    return m_video && m_video->isLoaded();
}

void MovieClip::post(int command, int argument)
{
    m_manager.post(command, m_index, argument);
}

void MovieClip::postFloat(int command, float argument)
{
    // Commands carry one int, so the float travels as its bit pattern and the receiver has to cast
    // it back; a plain conversion would turn 0.5 into 0.
    m_manager.post(command, m_index, std::bit_cast<int>(argument));
}

// ---- control calls: post, answer the cached value

float MovieClip::getAudioGain()
{
    m_manager.requestGetAudioGain(m_index);
    return m_audioGain;
}
void MovieClip::setAudioGain(float gain)
{
    m_manager.requestSetAudioGain(m_index, gain);
}
float MovieClip::getPlaybackSpeed()
{
    m_manager.requestGetPlaybackSpeed(m_index);
    return m_playbackSpeed;
}
void MovieClip::setPlaybackSpeed(float speed)
{
    m_manager.requestSetPlaybackSpeed(m_index, speed);
}
int MovieClip::getFrameQueueSize()
{
    m_manager.requestGetFrameQueueSize(m_index);
    return m_frameQueueSize;
}
void MovieClip::setFrameQueueSize(int n)
{
    m_manager.requestSetFrameQueueSize(m_index, n);
}
float MovieClip::getProgressRate()
{
    m_manager.requestGetProgressRate(m_index);
    return m_progressRate;
}
int MovieClip::getReadyFrames()
{
    m_manager.requestGetReadyFrames(m_index);
    return m_readyFrames;
}
int MovieClip::getFps()
{
    m_manager.requestGetFps(m_index);
    return m_fps;
}
void MovieClip::setAutoRestart(bool on)
{
    m_manager.requestSetAutoRestart(m_index, on);
}
void MovieClip::switchPause()
{
    m_manager.requestSwitchPause(m_index);
}
void MovieClip::switchStop()
{
    m_manager.requestSwitchStop(m_index);
}
void MovieClip::play()
{
    m_manager.requestPlay(m_index);
}
void MovieClip::stop()
{
    m_manager.requestStop(m_index);
}
void MovieClip::pause()
{
    m_manager.requestPause(m_index);
}
void MovieClip::restart()
{
    m_manager.requestRestart(m_index);
}
bool MovieClip::isPaused()
{
    m_manager.requestGetPause(m_index);
    return m_paused;
}
bool MovieClip::isDone()
{
    m_manager.requestGetDone(m_index);
    return m_done;
}
void MovieClip::seek(float seconds)
{
    m_manager.requestSeek(m_index, seconds);
}

// With a DefaultAudioInterface the clip's clock keeps running after this, and the blocks still
// waiting are discarded at its next update.
void MovieClip::releaseAudioVoice()
{
    if (m_video && m_video->audioInterface())
        m_video->audioInterface()->releaseStreamVoice();
}

// A clip without a video answers true, as there is nothing to acquire; a video without an audio
// interface answers false.
bool MovieClip::acquireAudioVoice()
{
    if (!m_video)
        return true;
    if (!m_video->audioInterface())
        return false;
    return m_video->audioInterface()->acquireStreamVoice();
}

// Once true, the answer stays true even if the frame queue runs empty later. It needs the frame
// buffer, so it cannot become true before update has created one.
bool MovieClip::hasFirstFrame()
{
    if (!m_firstFrame && m_video && m_frameBuffer.data() && m_video->getNextFrame())
        m_firstFrame = true;
    return m_firstFrame;
}

// ---- commands

void MovieClip::onGetReadyFrames()
{
    // Without a video the value is -2, and with one that is still loading it is 0, so callers can
    // tell the two apart.
    m_readyFrames = loaded() ? m_video->frameQueue().readyCount() : m_video ? 0 : -2;
}

void MovieClip::onGetProgressRate()
{
    // 30 s into a movie of 120 s gives 0.25.
    m_progressRate = loaded() ? m_video->clock()->getTime() / m_video->duration() : 0.0f;
}

void MovieClip::onGetPlaybackSpeed()
{
    m_playbackSpeed = m_video ? m_video->clock()->getSpeed() : 0.0f;
}

void MovieClip::onSetPlaybackSpeed(float speed)
{
    if (!m_video)
        return;
    m_video->clock()->setSpeed(speed);
    m_playbackSpeed = speed;
}

void MovieClip::onGetAudioGain()
{
    m_audioGain = m_video ? m_video->audioGain() : 0.0f;
}

void MovieClip::onSetAudioGain(float gain)
{
    if (!m_video)
        return;
    m_video->setAudioGain(std::clamp(gain, 0.0f, 1.0f));
    m_audioGain = gain;
}

void MovieClip::onGetFrameQueueSize()
{
    m_frameQueueSize = loaded() ? m_video->frameQueue().size() : m_video ? 0 : -1;
}

void MovieClip::onSetFrameQueueSize(int n)
{
    if (!m_video)
        return;
    if (loaded() && n != m_video->frameQueue().size()) {
        // The resize takes the same mutex as the decoding in onUpdateMovie, so the queue does not
        // change size in the middle of that work.
        std::lock_guard decode(m_manager.videoManager().decodeMutex());
        m_video->setFrameQueueSize(n);
    }
    m_frameQueueSize = n;
}

void MovieClip::onGetFps()
{
    // Integer division drops the fraction: 30000/1001 gives 29. The sync check in onUpdateMovie
    // divides in double precision instead.
    m_fps = loaded() && m_video->fpsDenominator() != 0 ? m_video->fpsNumerator() / m_video->fpsDenominator()
                                                       : 0;
}

void MovieClip::onSetAutoRestart(bool on)
{
    m_autoRestart = on;
    if (!m_video)
        return;
    m_video->setAutoRestart(on);
    // Clears the end mark, so a clip that has already read all its data can go on once restarting
    // is enabled.
    if (on)
        m_video->setEndOfData(false);
}

void MovieClip::onSwitchPause()
{
    if (!loaded())
        return;
    if (m_video->clock()->isPaused())
        m_video->clock()->play();
    else
        m_video->clock()->pause();
}

void MovieClip::onSwitchStop()
{
    if (!loaded())
        return;
    if (m_video->clock()->isPaused()) {
        m_video->clock()->play();
    } else {
        // Unlike onSwitchPause, the running case also goes back to the start, so the next switch
        // plays from 0.
        m_video->clock()->pause();
        m_video->setSeekTarget(0.0f);
        m_video->setEndOfData(false);
    }
}

void MovieClip::onPlay()
{
    // The sound starts even while the video is still loading; onUpdateMovie later moves the
    // picture forward if the sound has got too far ahead.
    if (m_sound) {
        sound::SoundPlayInfo info;
        info.flags = sound::SoundPlayInfo::kReleaseWhenDone;
        m_sound->play(info);
    }
    if (loaded())
        m_video->clock()->play();
}

void MovieClip::onStop()
{
    if (m_sound)
        m_sound->stop(0.0f);
    if (!loaded())
        return;
    m_video->clock()->pause();
    // The end mark is cleared along with the seek, as in onSeek, because a clip stopped at its end
    // would otherwise still count as fully read.
    m_video->setSeekTarget(0.0f);
    m_video->setEndOfData(false);
}

void MovieClip::onPause()
{
    if (loaded())
        m_video->clock()->pause();
}

void MovieClip::onRestart()
{
    if (!m_video)
        return;
    std::lock_guard decode(m_manager.videoManager().decodeMutex());
    m_video->restart();
}

void MovieClip::onGetPause()
{
    // No video counts as paused, and a video still loading as not paused; only a loaded one asks
    // its clock.
    m_paused = !m_video ? true : !m_video->isLoaded() ? false : m_video->clock()->isPaused();
}

void MovieClip::onGetDone()
{
    // A clip whose video could not be created counts as done, so a caller waiting for the end is
    // not held up.
    m_done = !m_video || m_video->isDone();
}

void MovieClip::onSeek(float seconds)
{
    if (!m_video)
        return;
    m_video->setSeekTarget(seconds);
    m_video->setEndOfData(false);
}

void MovieClip::onLoadMovie()
{
    // A repeated load request must not replace an open video. After a failed creation m_video is
    // null, so another request tries again.
    if (m_video)
        return;
    // RGBA wins over the alternate output when both are set; deliver and the texture format follow
    // the same precedence.
    const int mode = m_rgba ? 2 : m_alternate ? 5 : 1;
    // A queue size of 0 (only possible in legacy mode) takes the player's default.
    const int slots = m_frameQueueSize > 0 ? m_frameQueueSize : 0;
    m_video = m_manager.videoManager().createVideoClip(
        MovieDataSource::createMovieDataSource(m_option, m_callbacks), mode, slots, false);
    if (!m_video)
        m_loadError = 2;
    if (!m_option.soundPath.empty() && sound::SoundManager::getInstance()) {
        m_provider = std::make_shared<VcdProvider>(m_option.soundPath, *m_callbacks);
        m_sound = sound::SoundManager::getInstance()->create(m_provider, sound::kSoundCategoryMovie);
    }
}

void MovieClip::onUpdateMovie(float dt)
{
    // update posts this command before the clip is ready too; returning here keeps the clock at
    // its place while the frame queue fills.
    if (!m_ready || !m_video)
        return;
    {
        // The mutex covers the update, the sync check and the audio decoding, and is released
        // before transferFrame takes the frame buffer lock, so the two are not nested here.
        std::lock_guard decode(m_manager.videoManager().decodeMutex());
        m_video->update(dt);
        if (m_sound) {
            // The picture follows its sound when the sound leads by more than 0.3 s.
            const float s = m_sound->getBase()->positionSeconds();
            const double fps = m_video->fpsDenominator() != 0
                ? static_cast<double>(m_video->fpsNumerator()) / m_video->fpsDenominator()
                : 0.0;
            // The picture's time comes from the frame last copied, not from the clock: with the
            // sound at 5.0 s and the picture at 4.5 s, the lead of 0.5 s makes the video seek to
            // 5.0.
            const float m = movieSeconds(loaded(), fps, m_frameInBuffer);
            if (needsResync(s, m, m_noFrame)) {
                sound::debugPrint("[%.3f] sound: %.3f movie %.3f adjust\n", static_cast<double>(s - m),
                    static_cast<double>(s), static_cast<double>(m));
                m_video->setSeekTarget(s);
                m_video->setEndOfData(false);
            }
        }
        m_video->decodeAudio();
    }
    transferFrame();
}

void MovieClip::onPopFrame()
{
    if (!m_video)
        return;
    // A request that finds no ready frame at the front is ignored, so surplus requests do no harm.
    if (m_video->frameQueue().frontReady())
        m_video->frameQueue().pop();
}

void MovieClip::copyFrame(const unsigned char* pixels, std::size_t available)
{
    const int w = m_video->width();
    const int h = m_video->height();
    const int bpp = bytesPerPixel();
    // The smallest of the three sizes limits the copy, so it neither reads past the source nor
    // writes past the frame buffer, whose texture-sized area may be larger than the picture.
    const std::size_t bytes
        = std::min({ static_cast<std::size_t>(w) * h * bpp, available, m_frameBuffer.size() });
    unsigned char* out = m_frameBuffer.data();
    if (!m_blur) {
        std::memcpy(out, pixels, bytes);
        return;
    }
    // 3x3 blur with weights 1 2 1 / 2 4 2 / 1 2 1 over 16; neighbours outside
    // the frame add nothing. 4-byte layouts blur their first three bytes.
    if (bytes < static_cast<std::size_t>(w) * h * bpp)
        return;
    static constexpr int kWeights[3][3] = { { 1, 2, 1 }, { 2, 4, 2 }, { 1, 2, 1 } };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int sx = x + dx;
                        const int sy = y + dy;
                        // Skipped neighbours still count in the divisor of 16, so borders darken:
                        // in an even area of 200 an inner pixel stays 200, while a corner keeps
                        // weights 4, 2, 2 and 1 and becomes 9 * 200 / 16 = 112.
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                            continue;
                        sum += kWeights[dy + 1][dx + 1]
                            * pixels[(static_cast<std::size_t>(sy) * w + sx) * bpp + c];
                    }
                }
                out[(static_cast<std::size_t>(y) * w + x) * bpp + c] = static_cast<unsigned char>(sum / 16);
            }
        }
    }
}

void MovieClip::transferFrame()
{
    theora::TheoraVideoFrame* frame = m_video ? m_video->getNextFrame() : nullptr;
    if (!frame) {
        m_noFrame = true;
        return;
    }
    m_noFrame = false;
    frameBufferLock().lockSleeping();
    // The frame number shows whether this picture was copied already, which saves copying and
    // blurring it again when updates come faster than frames.
    if (m_frameBuffer.data() && frame->pixels() && frame->number != m_frameInBuffer) {
        m_frameInBuffer = frame->number;
        copyFrame(frame->pixels(), frame->bufferSize());
    }
    frameBufferLock().unlock();
}

void MovieClip::createTextureAndBuffer()
{
    const int w = m_video->width();
    const int h = m_video->height();
    // A 1280x720 video gets a 2048x1024 texture, and the uv values, kept in pixels, mark the part
    // that holds the picture.
    int tw = powerOfTwoAtLeast(w);
    int th = powerOfTwoAtLeast(h);
    // Must come before the same-size test: a video of width 512 or less loses the EGLImage here
    // and so keeps the power-of-two size, while 513 keeps the EGLImage.
    if (m_eglImageAbove512 && w <= 512.1)
        m_eglImage = false;
    if (m_eglImage && m_sameSizeTexture) {
        tw = w;
        th = h;
        sound::debugPrintLine("****** use EGLImage same size texture");
    }
    // If the allocation fails, m_textureName is still 0 and the next update tries again.
    theora::AlignedBuffer buffer(static_cast<std::size_t>(tw) * th * bytesPerPixel());
    if (!buffer.data())
        return;
    m_videoWidth = static_cast<float>(w);
    m_videoHeight = static_cast<float>(h);
    m_uvLeft = static_cast<float>(m_video->picX());
    m_uvRight = static_cast<float>(m_video->picX() + m_video->picWidth());
    m_uvBottom = static_cast<float>(m_video->picY());
    m_uvTop = static_cast<float>(m_video->picY() + m_video->picHeight());
    if (m_useTexture) {
        auto texture = std::make_unique<MovieTexture>();
        const auto format = m_rgba ? MovieTexture::Format::Rgba
            : m_alternate          ? MovieTexture::Format::NoImage
                                   : MovieTexture::Format::Rgb;
        if (!texture->create(tw, th, format, buffer.data()))
            return; // tried again at the next update
        m_texture = std::move(texture);
        m_textureName = m_texture->name();
    } else {
        m_textureName = kNoTexture;
    }
    m_textureWidth = tw;
    m_textureHeight = th;
    sound::debugPrint("****** videoWidth:%f videoHeight:%f powW:%d powH:%d uvLeft:%f uvRight:%f uvTop:%f "
                      "uvBottom:%f\n",
        static_cast<double>(m_videoWidth), static_cast<double>(m_videoHeight), tw, th,
        static_cast<double>(m_uvLeft), static_cast<double>(m_uvRight), static_cast<double>(m_uvTop),
        static_cast<double>(m_uvBottom));
    sound::debugPrint("****** videoPicWidth:%f videoPicHeight:%f videoPicX:%f videoPicY:%f\n",
        static_cast<double>(m_video->picWidth()), static_cast<double>(m_video->picHeight()),
        static_cast<double>(m_video->picX()), static_cast<double>(m_video->picY()));
    // Stored last, because hasFirstFrame, transferFrame and deliver take a non-null buffer as the
    // sign that the setup is complete.
    m_frameBuffer = std::move(buffer);
}

void MovieClip::deliver()
{
    if (m_useTexture)
        glFlush();
    std::lock_guard lock(frameBufferLock());
    // A frame is delivered once; calls that find the same number again leave the callback and the
    // texture alone.
    if (!m_frameBuffer.data() || m_frameInBuffer == m_frameDelivered)
        return;
    m_frameDelivered = m_frameInBuffer;
    const int w = m_video->width();
    const int h = m_video->height();
    // The callback runs with the lock held, so the pixels cannot change under it, but transfers
    // and deliveries of other clips wait until it returns. It should be brief and must not lead
    // back into deliver.
    if (m_frameCallback)
        m_frameCallback->onFrame(m_rgba ? 1 : m_alternate ? 2 : 0, m_frameBuffer.data(), w, h);
    if (m_useTexture && m_texture) {
        m_texture->bind();
        // The texture is bound in either case, but pixels are uploaded only for a plain RGB or
        // RGBA texture, not for an EGLImage or the alternate output.
        if (!m_eglImage && !(m_alternate && !m_rgba))
            m_texture->upload(
                w, h, m_rgba ? MovieTexture::Format::Rgba : MovieTexture::Format::Rgb, m_frameBuffer.data());
    }
}

// With 8 of 16 slots filled, a clip of up to 0.8 * 8 / 16 = 0.4 s is ready; a longer one needs 13
// frames, as 12 is below 12.8. If the decoder has read everything, a single frame is enough.
bool MovieClip::readyRule(double duration, int r, int q, bool decodedAll)
{
    // In double precision; a queue of 0 slots divides to infinity, not a fault. A clip too short to fill the
    // queue's share is ready once the decoder has read all of it, or it would never play.
    return duration <= 0.8 * r / q || r >= 0.8 * q || (decodedAll && r > 0);
}

// Frame 60 at 30 fps is 2.0 s. A rate near 0 would make the division useless, and a negative frame
// number means no frame yet; both give 0.
float MovieClip::movieSeconds(bool loaded, double fps, int frameInBuffer)
{
    return loaded && fps > 0.001 && frameInBuffer >= 0 ? static_cast<float>(frameInBuffer / fps) : 0.0f;
}

void MovieClip::update(float dt)
{
    if (!m_video)
        return;
    if (m_textureName == 0)
        createTextureAndBuffer();
    // A finished clip with a paused clock has nothing left to advance, so no further commands are
    // posted for it.
    if (loaded() && m_video->clock()->isPaused() && m_video->isDone())
        return;
    postFloat(TASK_UPDATE_MOVIE, dt);
    if (!m_ready) {
        // Both calls post a request and answer what the last handled one stored, so readiness may
        // be noticed some updates late. Once m_ready is set, the rule is not checked again here.
        const int r = getReadyFrames();
        const int q = getFrameQueueSize();
        m_ready = readyRule(m_video->duration(), r, q, m_video->endOfData());
        if (!m_ready)
            return;
    }
    deliver();
}

} // namespace vk::movie
