#pragma once

// One Ogg Theora movie: read from its data source, demultiplexed with libogg,
// its video decoded with libtheora into the frame queue (converted into the
// clip's output mode) ahead of the clip's clock, and its optional Vorbis track
// decoded with Tremor and handed to the audio interface.
//
// Threads: load runs on the caller's thread before the clip is listed. A
// decode step (seek and decodeNextFrame, with readMoreData) runs on the decode
// thread under the manager's decode mutex. update, decodeAudio, restart and
// frame-queue resizing run on the caller's thread under the same mutex;
// getNextFrame runs on the caller's thread without it. Fields that both sides
// touch are atomics; the Vorbis stream and DSP state are guarded by the audio
// mutex.

#include "theora/TheoraClipAllocator.h"
#include "theora/TheoraFrameQueue.h"
#include "theora/TheoraTimer.h"

#include <ogg/ogg.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vk::theora {

class ParallelDecode;
class TheoraAudioInterface;
class TheoraAudioInterfaceFactory;
class TheoraDataSource;
class TheoraWorkerThread;

// Frames wider or higher than this are refused: it keeps every buffer size
// far inside size_t and int arithmetic, and no movie texture is larger.
constexpr int kMaxFrameDimension = 4096;

class TheoraVideoClip {
public:
    // pool: the conversion threads (may be null); factory: makes the audio
    // interface of a file with a Vorbis track (may be null: no audio).
    TheoraVideoClip(ParallelDecode* pool, TheoraAudioInterfaceFactory* factory);
    // Waits until no decode thread works on the clip, then frees everything.
    ~TheoraVideoClip();
    TheoraVideoClip(const TheoraVideoClip&) = delete;
    TheoraVideoClip& operator=(const TheoraVideoClip&) = delete;

    // Takes the source (owned from now on, also on failure), reads the
    // headers, scans for the duration and rewinds. False when the file has no
    // usable Theora stream; the clip then stays not loaded.
    bool load(
        std::unique_ptr<TheoraDataSource> source, int outputMode, int precachedFrames, bool powerOfTwoStride);

    // Decode thread, one step: -1 not loaded or at the end of the data, 0 no
    // free slot, 1 otherwise.
    int decodeNextFrame();
    // Decode thread: performs a pending seek (seek target 0 or more).
    void performSeek();
    // Caller: the frame due now, or none. The frame stays untouched by the
    // decode thread until the next call.
    TheoraVideoFrame* getNextFrame();
    // Caller, under the decode mutex: advances the clock.
    void update(float dt);
    // Caller, under the decode mutex: hands decoded Vorbis samples to the
    // audio interface.
    void decodeAudio();
    // Caller, under the decode mutex: rewinds to the first frame.
    void restart();
    bool isDone();
    // Caller, under the decode mutex: rebuilds the queue with n slots.
    bool setFrameQueueSize(int n);

    bool isLoaded() const { return m_loaded; }
    const std::string& name() const { return m_name; }
    TheoraFrameQueue& frameQueue() { return m_queue; }
    TheoraTimer* clock() const { return m_clock; }
    TheoraTimer& ownTimer() { return m_timer; }
    // The audio interface makes itself the clock with this.
    void setClock(TheoraTimer* clock) { m_clock = clock ? clock : &m_timer; }
    TheoraAudioInterface* audioInterface() const { return m_audio.get(); }

    float audioGain() const { return m_audioGain.load(); }
    void setAudioGain(float gain) { m_audioGain.store(gain); }
    float seekTarget() const { return m_seekTarget.load(); }
    void setSeekTarget(float t) { m_seekTarget.store(t); }
    bool endOfData() const { return m_endOfData.load(); }
    void setEndOfData(bool v) { m_endOfData.store(v); }
    bool autoRestart() const { return m_autoRestart.load(); }
    void setAutoRestart(bool v) { m_autoRestart.store(v); }
    bool restarted() const { return m_restarted.load(); }

    float duration() const { return m_duration.load(); }
    int frameCount() const { return m_frameCount; }
    float elapsed() const { return m_elapsed.load(); }
    int fpsNumerator() const { return m_fpsNumerator; }
    int fpsDenominator() const { return m_fpsDenominator; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int stride() const { return m_stride; }
    int picWidth() const { return m_picWidth; }
    int picHeight() const { return m_picHeight; }
    int picX() const { return m_picX; }
    int picY() const { return m_picY; }
    int requestedOutputMode() const { return m_requestedOutputMode; }
    int outputMode() const { return m_outputMode; }
    int iteration() const { return m_iteration.load(); }
    int lastIteration() const { return m_lastIteration; }
    int droppedFrames() const { return m_droppedFrames.load(); }
    int consumedFrames() const { return m_consumedFrames.load(); }
    // Audio channels and rate of the Vorbis track; 0 without one.
    int audioChannels() const;
    int audioRate() const;

    // The decode thread working on the clip (set and cleared by the manager).
    TheoraWorkerThread* worker() const { return m_worker.load(); }
    void setWorker(TheoraWorkerThread* w) { m_worker.store(w); }

private:
    struct Codec; // the Ogg, Theora and Vorbis state (private to the .cpp)

    bool readHeaders();
    void scanDuration();
    // Reads until the Theora stream has a page more (and audio is ahead);
    // false at the end of the data, which `ahead` leaves unhandled (no
    // restart, no end flag) for the next decode step.
    bool readMoreData(bool ahead = false);
    int readChunk(int bytes);
    void feedPage(bool toTheora, bool toVorbis);
    void restartDecoding();
    void recreateDecoder();
    int seekPage(int targetFrame, bool keyframePass);
    void countDropped();
    void labelKeyframe(const ogg_packet& op, int passedOver);
    void waitForNoWorker() const;
    // Decode thread: takes packets until one decodes (1, granule set) or none
    // is left (0). `ahead` takes none while a seek waits for its keyframe and
    // leaves the end of the data to the next step.
    int decodePacket(bool ahead, int& passedOver, std::int64_t& granule);

    TheoraClipAllocator m_allocator;
    ParallelDecode* m_pool;
    TheoraAudioInterfaceFactory* m_factory;
    std::unique_ptr<Codec> m_codec;
    std::unique_ptr<TheoraDataSource> m_source;
    TheoraFrameQueue m_queue;
    std::unique_ptr<TheoraAudioInterface> m_audio;
    TheoraTimer m_timer;
    TheoraTimer* m_clock = &m_timer;
    std::mutex m_audioMutex; // the Vorbis stream and DSP state
    std::atomic<TheoraWorkerThread*> m_worker { nullptr };
    // A picture decoded while the conversion threads wrote the one before:
    // the decoder holds it and the next step takes it first. Dropped with
    // the decoder.
    bool m_decodedAhead = false;
    std::int64_t m_aheadGranule = -1;
    // The planes the conversion threads read, copied out of the decoder,
    // which reuses its own buffers for the next picture.
    std::vector<unsigned char> m_planeCopy;

    std::atomic<int> m_droppedFrames { 0 };
    std::atomic<int> m_consumedFrames { 0 };
    int m_theoraHeaders = 0;
    int m_vorbisHeaders = 0;
    int m_precachedFrames = 0;
    bool m_audioSkip = false;
    std::int64_t m_seekFirstFrame = -1; // first frame the stream gives after a seek; -1 unknown
    std::atomic<float> m_seekTarget { -1.0f };
    std::atomic<float> m_duration { -1.0f };
    std::atomic<float> m_elapsed { 0.0f }; // caller writes, decode thread reads (isDone)
    std::string m_name = "error";
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    int m_picWidth = 0;
    int m_picHeight = 0;
    int m_picX = 0;
    int m_picY = 0;
    int m_fpsNumerator = 0;
    int m_fpsDenominator = 1;
    int m_frameCount = 0;
    std::atomic<float> m_audioGain { 1.0f };
    int m_requestedOutputMode = 0;
    int m_outputMode = 0;
    std::atomic<bool> m_autoRestart { false };
    std::atomic<bool> m_endOfData { false };
    std::atomic<bool> m_restarted { false };
    bool m_loaded = false;
    std::atomic<int> m_iteration { 0 };
    int m_lastIteration = 0;
};

} // namespace vk::theora
