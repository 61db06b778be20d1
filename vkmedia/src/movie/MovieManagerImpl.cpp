/*
 * Opens, closes and drives movie clips behind a reference-counted singleton. openClip and
 * openClipFromMemory fill a LoadMovieOption and pass it to open, which builds the clip, gives it a
 * slot and queues its load command. update first runs each clip's own update, then drains the
 * ring; run turns a command's slot index back into a clip and calls the matching handler. The
 * request methods just queue commands. Because commands carry an index and not a pointer, a clip
 * must keep its slot for as long as it is open.
 */
#include "movie/MovieManagerImpl.h"

#include "movie/MovieFileRead.h"

#include "movie/DefaultAudioInterfaceFactory.h"
#include "movie/MovieDeviceTable.h"
#include "sound/DebugPrint.h"
#include "sound/SoundMixer.h"
#include "theora/FrameConversion.h"
#include "vkmedia/SoundManager.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace vk::movie {

namespace {

// The library's single manager and its reference count (caller's thread only).
MovieManagerImpl* g_instance = nullptr;
// Counts the createInstance calls not yet matched by a releaseInstance.
int g_references = 0;

// The readers pass a size of 1, so the item count from fread is a byte count. An I/O error shows
// up as a short count, not as the negative value that readWholeFile reports as ReadFailed.
int stdioRead(void* buffer, int size, int count, void* handle)
{
    return static_cast<int>(std::fread(buffer, static_cast<std::size_t>(size),
        static_cast<std::size_t>(count), static_cast<std::FILE*>(handle)));
}
// The origin goes to fseek unchanged, so the readers' 0 and 2 act as SEEK_SET and SEEK_END.
int stdioSeek(void* handle, int offset, int origin)
{
    return std::fseek(static_cast<std::FILE*>(handle), offset, origin);
}
void* stdioOpen(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}
int stdioClose(void* handle)
{
    return std::fclose(static_cast<std::FILE*>(handle));
}
int stdioTell(void* handle)
{
    return static_cast<int>(std::ftell(static_cast<std::FILE*>(handle)));
}

MovieDataCallbacks stdioCallbacks()
{
    MovieDataCallbacks c;
    c.read = stdioRead;
    c.seek = stdioSeek;
    c.open = stdioOpen;
    c.close = stdioClose;
    c.tell = stdioTell;
    return c;
}

// Without a mixer the answer is false, so open then applies its non-legacy defaults.
bool legacyMode()
{
    const sound::SoundMixer* mixer = sound::SoundMixer::getInstance();
    return mixer && mixer->legacy.load() != 0;
}

} // namespace

// ---- the exported singleton

MovieManager::MovieManager() = default;
MovieManager::MovieManager(const MovieManager&)
{
}
MovieManager::~MovieManager() = default;

// Copies nothing: the target stays as it was.
MovieManager& MovieManager::operator=(const MovieManager&)
{
    return *this;
}

// A missing sound manager is only logged, and the movie manager is created all the same. Each call
// needs its own releaseInstance: after two creates, the first release keeps the manager and the
// second deletes it.
void MovieManager::createInstance()
{
    if (!sound::SoundManager::getInstance())
        sound::debugPrint("sound manager is not created!\n");
    if (g_references == 0) {
        g_instance = new (std::nothrow) MovieManagerImpl();
        g_references = 1;
    } else {
        ++g_references;
    }
}

// Null before the first createInstance and after the last release. The call takes no reference, so
// the pointer is good only while some createInstance is still unmatched.
MovieManager* MovieManager::getInstance()
{
    return g_instance;
}

void MovieManager::releaseInstance()
{
    --g_references;
    if (g_references == 0) {
        delete g_instance;
        g_instance = nullptr;
    }
}

// ---- the manager

MovieManagerImpl::MovieManagerImpl()
    : m_callbacks(std::make_shared<const MovieDataCallbacks>(stdioCallbacks()))
    , m_video(std::make_unique<theora::TheoraVideoManager>())
{
    // Set during construction, so the factory is in place before any clip can be opened.
    m_video->setAudioInterfaceFactory(std::make_unique<DefaultAudioInterfaceFactory>());
}

MovieManagerImpl::~MovieManagerImpl()
{
    // Each clip destroys its video clip through the video manager, which then goes.
    m_clips.clear();
    m_video.reset();
}

int MovieManagerImpl::getDeviceFlags(const char* model, const char* key2, const char* key3)
{
    return deviceFlags(model, key2, key3);
}

// Null for an index outside the list and for the empty slot of a closed clip, so callers must
// check the result.
MovieClip* MovieManagerImpl::clipAt(int index) const
{
    return index >= 0 && index < static_cast<int>(m_clips.size()) ? m_clips[index].get() : nullptr;
}

void MovieManagerImpl::setDataCallbacks(const MovieDataCallbacks& callbacks)
{
    // Open clips keep the record they took.
    m_callbacks = std::make_shared<const MovieDataCallbacks>(callbacks);
}

// Answers null for a null path, an incomplete callbacks record or a failed preload. Otherwise the
// clip comes back before its load command has run, so its load error can be known only after a
// later update.
IMovieClip* MovieManagerImpl::openClip(const char* path, int flags, int frameQueueSize)
{
    if (!path)
        return nullptr;
    LoadMovieOption option;
    option.path = path;
    option.flags = flags;
    option.frameQueueSize = frameQueueSize;
    const MovieDataCallbacks& io = *m_callbacks;
    if (!callbacksComplete(io)) {
        sound::debugPrint("openClip %s: the movie data callbacks lack an entry\n", path);
        return nullptr;
    }

    // A companion sound: the same path with ".vcd" in place of the first ".ogv".
    if (const std::size_t at = option.path.find(".ogv"); at != std::string::npos) {
        std::string companion = option.path;
        companion.replace(at, 4, ".vcd");
        // Opened just to learn whether the file exists; only its path is kept. For "op.ogv" this
        // tries "op.vcd".
        if (void* handle = io.open(companion.c_str(), "rb")) {
            io.close(handle);
            option.soundPath = companion;
        }
    }

    if (flags & movie_flags::kPreload) {
        option.sourceKind = MovieSourceKind::Memory;
        option.data = std::make_shared<std::vector<std::uint8_t>>();
        // The whole flag is not asked for, so a file whose reads end early still opens, with the
        // bytes that arrived. After Missing the vector is empty but not null, which is what the
        // memory source needs.
        const WholeFileRead result = readWholeFile(io, path, kMaxPreloadBytes, *option.data);
        // A missing file opens as a broken movie, as it does unpreloaded.
        if (result != WholeFileRead::Read && result != WholeFileRead::Missing) {
            sound::debugPrint("openClip %s: cannot preload (%s)\n", path, describe(result));
            return nullptr;
        }
    }
    return open(std::move(option));
}

// Copies the bytes, so the caller may free its buffer once this returns. Null data or a size of 0
// or less still opens a clip, over an empty vector. No companion sound is looked for on this path.
IMovieClip* MovieManagerImpl::openClipFromMemory(
    const char* name, const void* data, int size, int flags, int frameQueueSize)
{
    LoadMovieOption option;
    option.sourceKind = MovieSourceKind::Memory;
    option.path = name ? name : "";
    option.data = std::make_shared<std::vector<std::uint8_t>>();
    if (data && size > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        option.data->assign(bytes, bytes + size);
    }
    option.flags = flags;
    option.frameQueueSize = frameQueueSize;
    return open(std::move(option));
}

IMovieClip* MovieManagerImpl::open(LoadMovieOption option)
{
    // The defaults go in before the test for 0 below, so default flags of 0 also end up as kRgba.
    if (option.flags == movie_flags::kUseDefaults)
        option.flags = m_defaultFlags;
    if (!legacyMode()) {
        if (option.flags == 0)
            option.flags = movie_flags::kRgba;
        // Outside legacy mode a queue of 12 is raised to 30, while one of 45 stays as asked.
        if (option.frameQueueSize < 30)
            option.frameQueueSize = 30;
    }
    // Takes the first empty slot, or the end of the list when there is none: with slots 0 and 2 in
    // use, the new clip gets 1. The clip is built with this index, so it must be stored in that
    // very slot below.
    int index = 0;
    while (index < static_cast<int>(m_clips.size()) && m_clips[index])
        ++index;
    auto clip = std::make_unique<MovieClip>(*this, index, option, m_callbacks);

    const int flags = option.flags;
    if (flags & movie_flags::kRgba)
        clip->setRgbaOutput();
    if (flags & movie_flags::kAlternateOutput)
        clip->setAlternateOutput();
    // Unlike the calls around it, this one names no clip, and nothing here switches it off again.
    if (flags & movie_flags::kParallelConversion)
        theora::enableParallelConversion();
    if (flags & movie_flags::kEglImage)
        clip->setEglImageMode();
    if (flags & movie_flags::kSameSizeTexture)
        clip->setSameSizeTexture();
    if (flags & movie_flags::kUnused2)
        clip->setUnusedOption2();
    if (flags & movie_flags::kUnused3)
        clip->setUnusedOption3();
    if (flags & movie_flags::kUnused4)
        clip->setUnusedOption4();
    if (flags & movie_flags::kEglImageAbove512)
        clip->setEglImageAbove512();
    if (flags & movie_flags::kNoTexture)
        clip->disableTexture();

    // Taken before the move, which leaves clip null.
    MovieClip* raw = clip.get();
    if (index < static_cast<int>(m_clips.size()))
        m_clips[index] = std::move(clip);
    else
        m_clips.push_back(std::move(clip));
    // %X takes an unsigned int, so where pointers are wider the log shows only the low bits of the
    // address.
    sound::debugPrint("mcs = %d / mcc = %d  add = %X\n", static_cast<int>(m_clips.size()), 1,
        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(raw)));
    // Posting just queues the load, so it runs in a later update, when the option setters above
    // have been applied and the clip is in its slot.
    m_ring.post(TASK_LOAD_MOVIE, index);
    return raw;
}

// Clears the caller's pointer and destroys the clip at once, without going through the ring. Any
// other pointer to the same clip dangles afterwards.
void MovieManagerImpl::closeClip(IMovieClip*& clip)
{
    if (!clip)
        return;
    // The sweep below finds clips by this mark and not by pointer, so it also frees any other clip
    // already marked closed.
    clip->markClosed();
    clip = nullptr;
    // Closed clips leave their slot empty, so the clips behind them keep the
    // index their commands name; empty slots at the end are dropped.
    for (auto& slot : m_clips)
        if (slot && slot->isClosed())
            slot.reset();
    // With slots 0 and 2 in use, closing the clip in 2 also drops the empty slot 1 and leaves a
    // list of one.
    while (!m_clips.empty() && !m_clips.back())
        m_clips.pop_back();
}

void MovieManagerImpl::update(float elapsedSeconds)
{
    for (std::size_t i = 0; i < m_clips.size(); ++i)
        if (m_clips[i])
            m_clips[i]->update(elapsedSeconds);
    MovieCommand command;
    // Runs until the ring is empty, so a command posted by a handler during the drain is still run
    // in this same update.
    while (m_ring.take(command))
        run(command);
}

void MovieManagerImpl::run(const MovieCommand& c)
{
    MovieClip* clip = clipAt(c.clipIndex);
    // Handled before the clip check, so it is logged even when its index names no clip.
    if (c.command == TASK_DELETE_THREAD) {
        sound::debugPrint("end THREAD\n");
        return;
    }
    // Commands whose slot is empty by now are dropped without a log line.
    if (!clip)
        return;
    switch (c.command) {
    case TASK_LOAD_MOVIE:
        clip->onLoadMovie();
        break;
    case TASK_UPDATE_MOVIE:
        // The argument holds the bits of a float here, as it does for seek, speed and gain;
        // reading it as an int would give a meaningless number.
        clip->onUpdateMovie(c.floatArgument());
        break;
    case TASK_TRANSFER_FRAME:
        clip->transferFrame();
        break;
    case TASK_POP_FRAME:
        clip->onPopFrame();
        break;
    case TASK_PLAY_MOVIE:
        clip->onPlay();
        break;
    case TASK_STOP_MOVIE:
        clip->onStop();
        break;
    case TASK_PAUSE_MOVIE:
        clip->onPause();
        break;
    case TASK_RESTART_MOVIE:
        clip->onRestart();
        break;
    case TASK_SEEK_TIME:
        clip->onSeek(c.floatArgument());
        break;
    case TASK_SET_PLAYBACKSPEED:
        clip->onSetPlaybackSpeed(c.floatArgument());
        break;
    case TASK_GET_PLAYBACKSPEED:
        clip->onGetPlaybackSpeed();
        break;
    case TASK_SET_AUDIOGAIN:
        clip->onSetAudioGain(c.floatArgument());
        break;
    case TASK_GET_AUDIOGAIN:
        clip->onGetAudioGain();
        break;
    case TASK_SET_FRAMEQUEUESIZE:
        clip->onSetFrameQueueSize(c.argument);
        break;
    case TASK_GET_FRAMEQUEUESIZE:
        clip->onGetFrameQueueSize();
        break;
    case TASK_SET_AUTORESTART:
        // Only the low byte counts: 0x100 would mean off. requestSetAutoRestart sends 1 or 0.
        clip->onSetAutoRestart((c.argument & 0xff) != 0);
        break;
    case TASK_GET_FPS:
        clip->onGetFps();
        break;
    case TASK_GET_READYFRAMES:
        clip->onGetReadyFrames();
        break;
    case TASK_GET_PROGRESSRATE:
        clip->onGetProgressRate();
        break;
    case TASK_GET_PAUSE:
        clip->onGetPause();
        break;
    case TASK_GET_DONE:
        clip->onGetDone();
        break;
    case TASK_SWITCH_PRAY_PAUSE:
        clip->onSwitchPause();
        break;
    case TASK_SWITCH_PRAY_STOP:
        clip->onSwitchStop();
        break;
    // Reached by ids without a case above, such as TASK_TEXTURE_UPDATED or the two audio interface
    // commands, provided the index names an open clip.
    default:
        sound::debugPrint("unk task command (%d)\n", c.command);
        break;
    }
}

void MovieManagerImpl::requestSetPlaybackSpeed(int i, float v)
{
    // The float argument selects the overload that stores its bits: 1.5 travels as 0x3fc00000, and
    // floatArgument turns it back in run.
    m_ring.post(TASK_SET_PLAYBACKSPEED, i, v);
}
void MovieManagerImpl::requestGetPlaybackSpeed(int i)
{
    // No answer comes back from here; the clip's handler runs when update reaches the command.
    m_ring.post(TASK_GET_PLAYBACKSPEED, i);
}
void MovieManagerImpl::requestSetAudioGain(int i, float v)
{
    m_ring.post(TASK_SET_AUDIOGAIN, i, v);
}
void MovieManagerImpl::requestGetAudioGain(int i)
{
    m_ring.post(TASK_GET_AUDIOGAIN, i);
}
// Sends n as given; the minimum of 30 that open sets is not applied here.
void MovieManagerImpl::requestSetFrameQueueSize(int i, int n)
{
    m_ring.post(TASK_SET_FRAMEQUEUESIZE, i, n);
}
void MovieManagerImpl::requestGetFrameQueueSize(int i)
{
    m_ring.post(TASK_GET_FRAMEQUEUESIZE, i);
}
void MovieManagerImpl::requestGetFps(int i)
{
    m_ring.post(TASK_GET_FPS, i);
}
void MovieManagerImpl::requestGetReadyFrames(int i)
{
    m_ring.post(TASK_GET_READYFRAMES, i);
}
void MovieManagerImpl::requestGetProgressRate(int i)
{
    m_ring.post(TASK_GET_PROGRESSRATE, i);
}
void MovieManagerImpl::requestSetAutoRestart(int i, bool on)
{
    m_ring.post(TASK_SET_AUTORESTART, i, on ? 1 : 0);
}
void MovieManagerImpl::requestSwitchPause(int i)
{
    m_ring.post(TASK_SWITCH_PRAY_PAUSE, i);
}
void MovieManagerImpl::requestSwitchStop(int i)
{
    m_ring.post(TASK_SWITCH_PRAY_STOP, i);
}
void MovieManagerImpl::requestPlay(int i)
{
    m_ring.post(TASK_PLAY_MOVIE, i);
}
void MovieManagerImpl::requestStop(int i)
{
    m_ring.post(TASK_STOP_MOVIE, i);
}
void MovieManagerImpl::requestPause(int i)
{
    m_ring.post(TASK_PAUSE_MOVIE, i);
}
void MovieManagerImpl::requestRestart(int i)
{
    m_ring.post(TASK_RESTART_MOVIE, i);
}
void MovieManagerImpl::requestGetPause(int i)
{
    m_ring.post(TASK_GET_PAUSE, i);
}
void MovieManagerImpl::requestGetDone(int i)
{
    m_ring.post(TASK_GET_DONE, i);
}
void MovieManagerImpl::requestSeek(int i, float seconds)
{
    // Commands run in the order they were posted, so a seek requested after a play is handled
    // after it.
    m_ring.post(TASK_SEEK_TIME, i, seconds);
}

} // namespace vk::movie
