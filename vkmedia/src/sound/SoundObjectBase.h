#pragma once

// The engine side of one sound object: finds its data, picks a decoder, waits
// for play, decodes block by block, runs each block through the gain chain
// onto a mixer voice, follows loop points and fades, and tears itself down.
//   caller's thread: the request setters (play, stop, volume, ...) and status
//   a task thread: update, one object by one thread at a time
//   the work thread: the object clock, the voice limit, reset
// Request fields are guarded by a small mutex or are atomics; everything the
// state machine alone uses belongs to the task thread running update.

#include "sound/SoundResource.h"
#include "sound/decoder/ISoundDecoder.h"
#include "sound/util/ISoundTaskExecutable.h"
#include "sound/vcd/VcdContainer.h"
#include "vkmedia/ISoundResourceProvider.h"
#include "vkmedia/SoundCategory.h"
#include "vkmedia/SoundPlayInfo.h"
#include "vkmedia/SoundStatus.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vk::sound {

class SoundObjectBase final : public util::ISoundTaskExecutable {
public:
    enum Command : std::int32_t { kNone = 0, kPlay = 1, kStop = 2 };
    // The state that waits for the next play.
    static constexpr int kWaitingForPlay = 19;
    // A voice that stops draining is given up after this long without progress.
    static constexpr float kDrainGiveUpSeconds = 2.0f;
    // State changes one update may make: a data stream that decodes nothing
    // while looping would otherwise never leave the update.
    static constexpr int kMaxStepsPerUpdate = 64;

    SoundObjectBase(SoundResourceId id, SoundCategory category);
    // Reads its whole data from provider; the id is generated ("sndid_%08x").
    SoundObjectBase(std::shared_ptr<ISoundResourceProvider> provider, SoundCategory category);
    ~SoundObjectBase() override;
    SoundObjectBase(const SoundObjectBase&) = delete;
    SoundObjectBase& operator=(const SoundObjectBase&) = delete;

    // One step of the state machine; 1 once the object has finished.
    int update() override;
    // Object-clock time from which the object has work without an event (a
    // command, room on its voice, a free voice, a load): its clock for a state
    // that moves on at the next update or a running fade, the end of a delay,
    // tail, linger or drain wait, infinity when only an event moves it. Set by update.
    float updateDue() const { return m_updateDue.load(); }

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    // Requests (caller's thread).
    void play(const SoundPlayInfo& info);
    void stop(float fade);
    void setVolume(float volume, float fade);
    void setSpeed(float speed);
    void setPan(float pan) { m_pan.store(pan); }
    void setPosition(const SoundVector& position);
    void enable3d(bool on) { m_3dEnabled.store(on); }
    void setLayer(unsigned char layer);
    unsigned char getLayer() const { return m_layer.load(); }
    void setTag(unsigned int tag) { m_tag.store(tag); }
    unsigned int getTag() const { return m_tag.load(); }
    const SoundResourceId& getId() const { return m_id; }
    void release();
    void suspend();
    void resume();

    // Status (any thread).
    bool isActive() const { return m_active.load(); }
    bool isPlaying() const { return m_voice.load() >= 0; }
    bool hasResource() const;
    void getStatus(SoundStatus* out) const;
    void dump() const;
    int state() const { return m_state.load(); }
    float volume() const;
    float effectiveVolume() const;
    int voice() const { return m_voice.load(); }
    // Seconds of data queued on the voice so far (the playback position).
    float positionSeconds() const { return m_positionSeconds.load(); }
    std::int32_t serial() const { return m_serial; }
    std::int32_t category() const { return m_category; }

    // Work thread.
    void advanceClock(float dt) { m_clock.store(m_clock.load() + dt); }
    float clock() const { return m_clock.load(); }
    bool loopsByHeader() const { return m_loopsByHeader.load(); }
    bool fadeRunning() const;
    void postStop() { m_command.store(kStop); }
    // A play posted and not yet taken by update.
    bool playPending() const { return m_command.load() == kPlay; }
    std::uint32_t flags() const { return m_flags.load(); }
    float startTime() const { return m_startTime.load(); }
    bool limited() const { return m_limited.load(); }
    // Fades to 0 over 0.1 s and stops: the voice limit's hand.
    void limit();
    // Reset: gives the voice back and marks the object as needing one.
    void dropVoiceForReset();
    bool needsVoice() const { return m_needsVoice.load(); }
    // Takes a voice at the decoder's rate for an object that needs one; false when none is free.
    bool retakeVoice();

private:
    struct PlayRequest {
        std::uint32_t flags = 0;
        float delay = 0.0f;
        float tail = 0.0f;
        float startOffset = 0.0f;
    };

    // The latest play request, with its flags.
    PlayRequest currentRequest() const;
    // info: the request the update works with; a play taken here renews it.
    void step(PlayRequest& info);
    void runGainChain(const PlayRequest& info);
    // State 12: 1 queued, 0 voice full, negative error.
    int queueBlock();
    bool loopPointsApply(const PlayRequest& info) const;
    // States 17 and 22: true once the voice has drained (or was given up) and is back.
    bool giveBackVoiceWhenDrained();
    void leaveVoice();
    // updateDue for the state update left the object in.
    float dueAfter(bool startedPlaying, bool stepsLeft) const;
    void dropBlock() { m_block = decoder::SoundBlock {}; }
    float duckFor() const;

    const SoundResourceId m_id;
    const std::int32_t m_category;
    const std::int32_t m_serial;

    std::shared_ptr<SoundResource> m_resource;
    std::shared_ptr<ISoundResourceProvider> m_provider;
    std::vector<std::uint8_t> m_privateData;
    std::unique_ptr<decoder::ISoundDecoder> m_decoder;
    decoder::SoundBlock m_block;
    const std::uint8_t* m_payload = nullptr;
    int m_payloadSize = 0;
    bool m_hasHeader = false;
    vcd::VcdHeader m_header;
    int m_sampleRate = 0;

    // Requests, guarded by m_requestMutex.
    mutable std::mutex m_requestMutex;
    PlayRequest m_request;
    float m_volume = 0.5f;
    float m_fadeFrom = 0.0f, m_fadeTo = 0.0f, m_fadeStart = 0.0f, m_fadeEnd = 0.0f;
    bool m_stopAtFadeEnd = false;
    SoundVector m_position3d;

    std::atomic<std::uint32_t> m_flags { 0 };
    std::atomic<std::int32_t> m_command { kNone };
    std::atomic<std::int32_t> m_state { 0 };
    std::atomic<std::int32_t> m_voice { -1 };
    std::atomic<unsigned int> m_tag { 0 };
    std::atomic<unsigned char> m_layer { 0 };
    std::atomic<unsigned char> m_channelCount { 0 };
    std::atomic<std::int32_t> m_codecKind { -1 };
    std::atomic<float> m_speed { 1.0f };
    std::atomic<float> m_pan { 0.0f };
    std::atomic<float> m_volume3d { 1.0f };
    std::atomic<float> m_duplicate { 1.0f };
    std::atomic<float> m_suspendFade { 1.0f };
    std::atomic<float> m_layerFade { 1.0f };
    std::atomic<float> m_clock { 0.0f };
    std::atomic<float> m_updateDue { 0.0f };
    std::atomic<float> m_startTime { 0.0f };
    std::atomic<float> m_rate { 0.0f };
    std::atomic<bool> m_released { false };
    std::atomic<bool> m_loopsByHeader { false };
    std::atomic<bool> m_active { true };
    std::atomic<bool> m_limited { false };
    std::atomic<bool> m_3dEnabled { false };
    std::atomic<bool> m_suspended { false };
    std::atomic<bool> m_needsVoice { false };
    std::atomic<bool> m_holdsResource { false };

    // The state machine's own.
    bool m_requestedLoad = false;
    bool m_opened = false;
    float m_seekTarget = 0.0f;
    float m_delayEnd = 0.0f;
    float m_tailEnd = 0.0f;
    float m_endTime = 0.0f;
    std::int32_t m_loopEnd = -1;
    std::int32_t m_positionFrames = 0;
    std::atomic<float> m_positionSeconds { 0.0f }; // read by a movie clip's resynchronisation
    float m_drainSince = -1.0f;
    float m_fadeClock = -1.0f; // object clock at the last fade step; below 0 before the first
    int m_drainPlayed = 0;
};

} // namespace vk::sound
