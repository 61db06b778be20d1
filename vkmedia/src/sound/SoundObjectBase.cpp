/*
 * Carries one sound from its resource to a mixer voice as a numbered state machine. Requests such
 * as play, stop and suspend just record what is wanted and post the WorkSignal; update then moves
 * a running fade and calls step until the state stays put or the step limit is reached. States 0
 * to 4 fetch the data and open the decoder, 18 and 19 wait for the delay and a play, and 7 and 8
 * take a voice. Playback then cycles through 9 (decode), 10 (gain) and 12 (queue), with 6 seeking
 * back for loops. State 17 drains the voice and returns to 19, or 20 to 26 tear the object down.
 */
#include "sound/SoundObjectBase.h"

#include "sound/FadeStep.h"

#include "platform/SampleLoops.h"

#include "sound/DebugPrint.h"
#include "sound/SoundIdRegistry.h"
#include "sound/SoundListener.h"
#include "sound/SoundMixer.h"
#include "sound/SoundResourceManager.h"
#include "sound/TimeStretch.h"
#include "sound/WorkSignal.h"
#include "vkmedia/SoundMemoryAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace vk::sound {

namespace {

std::atomic<std::uint32_t> g_serial { 1 };
std::atomic<std::uint32_t> g_generatedId { 0 };
// Several objects may share one loaded buffer; its ".vcd" header is converted
// and its payload descrambled in place by one of them at a time.
std::mutex g_vcdLock;

// The mask keeps serials from turning negative when the counter passes 0x7fffffff: 0x80000000
// becomes 0.
std::int32_t nextSerial()
{
    return static_cast<std::int32_t>(g_serial.fetch_add(1) & 0x7fffffffu);
}

// fetch_add returns the old count, so the first id is "sndid_00000001".
SoundResourceId generatedId()
{
    char text[32];
    std::snprintf(text, sizeof text, "sndid_%08x", g_generatedId.fetch_add(1) + 1);
    return SoundResourceId(text);
}

} // namespace

void* SoundObjectBase::operator new(std::size_t size)
{
    void* p = size > 0x7fffffff ? nullptr : SoundMemoryAllocator::allocMem(static_cast<int>(size));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void SoundObjectBase::operator delete(void* p) noexcept
{
    SoundMemoryAllocator::freeMem(p);
}

SoundObjectBase::SoundObjectBase(SoundResourceId id, SoundCategory category)
    : m_id(std::move(id))
    , m_category(category)
    , m_serial(nextSerial())
{
}

// The generated id keeps provider-backed sounds apart in SoundIdRegistry, so the same-id fades in
// runGainChain do not take two of them for duplicates.
SoundObjectBase::SoundObjectBase(std::shared_ptr<ISoundResourceProvider> provider, SoundCategory category)
    : m_id(generatedId())
    , m_category(category)
    , m_serial(nextSerial())
    , m_provider(std::move(provider))
{
}

SoundObjectBase::~SoundObjectBase()
{
    // An object that ends outside its tear-down (never listed, or the engine
    // went first) still gives back what it holds.
    leaveVoice();
    if (m_decoder)
        m_decoder->close();
}

// The exchange hands the voice index to one caller only, so a second call cannot release a voice
// that may by then belong to another sound. The registry entry is left even when no voice was
// held.
void SoundObjectBase::leaveVoice()
{
    const int voice = m_voice.exchange(-1);
    if (voice >= 0) {
        if (SoundMixer* mixer = SoundMixer::getInstance())
            mixer->releaseVoice(voice);
    }
    SoundIdRegistry::instance().leave(this);
}

// ---- requests

void SoundObjectBase::play(const SoundPlayInfo& info)
{
    {
        // The details are stored before the command: state 19 reads the request again after taking
        // kPlay, and so finds the details of that play or of a newer one.
        std::lock_guard lock(m_requestMutex);
        m_request = PlayRequest { info.flags, info.delay, info.tail, info.startOffset };
    }
    m_flags.store(info.flags);
    m_command.store(kPlay);
    WorkSignal::instance().post();
}

void SoundObjectBase::stop(float fade)
{
    // A zero fade sets the stop command at once. Any other value starts a fade to 0, and update
    // sets the command when that fade ends: at clock 10 with a fade of 2, the stop comes at the
    // first update from 12 on.
    if (fade == 0.0f) {
        m_command.store(kStop);
    } else {
        std::lock_guard lock(m_requestMutex);
        m_fadeFrom = m_volume;
        m_fadeTo = 0.0f;
        m_fadeStart = m_clock.load();
        m_fadeEnd = m_fadeStart + fade;
        m_stopAtFadeEnd = true;
    }
    WorkSignal::instance().post();
}

void SoundObjectBase::release()
{
    m_released.store(true);
    WorkSignal::instance().post();
}

void SoundObjectBase::suspend()
{
    m_suspended.store(true);
    WorkSignal::instance().post();
}

void SoundObjectBase::resume()
{
    m_suspended.store(false);
    WorkSignal::instance().post();
}

void SoundObjectBase::limit()
{
    m_limited.store(true);
    stop(0.1f);
}

void SoundObjectBase::setVolume(float volume, float fade)
{
    // NaN is tested first because std::clamp would let it through, and it would then spread into
    // every gain computed from this volume.
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    {
        std::lock_guard lock(m_requestMutex);
        if (fade == 0.0f) {
            m_volume = volume;
            return;
        }
        m_fadeFrom = m_volume;
        m_fadeTo = volume;
        m_fadeStart = m_clock.load();
        m_fadeEnd = m_fadeStart + fade;
        // There is one set of fade fields, so a volume fade replaces a fading stop still under
        // way, and the sound then plays on.
        m_stopAtFadeEnd = false;
    }
    WorkSignal::instance().post();
}

void SoundObjectBase::setSpeed(float speed)
{
    // The lower bound of 0.2 matches the clamp in runGainChain; std::max alone would pass NaN on.
    m_speed.store(std::isnan(speed) ? 1.0f : std::max(speed, 0.2f));
}

void SoundObjectBase::setPosition(const SoundVector& position)
{
    std::lock_guard lock(m_requestMutex);
    m_position3d = position;
}

void SoundObjectBase::setLayer(unsigned char layer)
{
    if (layer == 0) {
        debugPrint("*** error sound layer value 0 is reserved by soundsystem.\n");
        return;
    }
    // The layer indexes the mixer's 64-entry volume and speed arrays, so 63 is the highest value
    // let through.
    if (layer >= SoundMixer::kLayerCount) {
        debugPrint("*** error sound layer value %d over max (must be < 64)\n", layer);
        return;
    }
    m_layer.store(layer);
    SoundMixer* mixer = SoundMixer::getInstance();
    // The layer fade jumps to its end value here, so a sound put on an inaudible layer starts
    // silent instead of fading out; later changes of audibility move it block by block in
    // runGainChain.
    m_layerFade.store(!mixer || mixer->isLayerAudible(layer) ? 1.0f : 0.0f);
}

bool SoundObjectBase::fadeRunning() const
{
    std::lock_guard lock(m_requestMutex);
    return m_fadeEnd != 0.0f;
}

float SoundObjectBase::volume() const
{
    std::lock_guard lock(m_requestMutex);
    return m_volume;
}

bool SoundObjectBase::hasResource() const
{
    return m_provider != nullptr || m_holdsResource.load();
}

// ---- status

float SoundObjectBase::duckFor() const
{
    SoundMixer* mixer = SoundMixer::getInstance();
    if (!mixer || !mixer->ducking.load() || m_category == kSoundCategoryVoice)
        return 1.0f;
    return mixer->duckFactor.load();
}

// The gain is a plain product, so one factor at 0 mutes the sound: volume 0.5 with category volume
// 0.8 and the rest at 1 gives 0.4. The volume is read under m_requestMutex, and the callers here
// do not hold that mutex.
float SoundObjectBase::effectiveVolume() const
{
    float gain
        = m_layerFade.load() * m_suspendFade.load() * m_volume3d.load() * m_duplicate.load() * volume();
    if (SoundMixer* mixer = SoundMixer::getInstance()) {
        const int c = std::clamp<int>(m_category, 0, SoundMixer::kCategoryCount - 1);
        gain *= mixer->categoryVolume[static_cast<std::size_t>(c)].load() * mixer->masterVolume.load()
            * mixer->layerVolume[m_layer.load()].load() * duckFor();
    }
    return gain;
}

void SoundObjectBase::getStatus(SoundStatus* out) const
{
    if (!out)
        return;
    out->serial = m_serial;
    out->id = m_id;
    out->channelCount = m_channelCount.load();
    out->codecKind = m_codecKind.load();
    out->sampleRate = m_rate.load();
    out->pan = m_pan.load();
    out->volume = effectiveVolume();
    {
        std::lock_guard lock(m_requestMutex);
        out->position = m_position3d;
    }
    out->category = m_category;
}

void SoundObjectBase::dump() const
{
    debugPrint("id <%s> state <%d>\n", m_id.c_str(), m_state.load());
    debugPrint("channelcount <%d> pan <%.3f> 3dvol <%.3f>\n", m_channelCount.load(),
        static_cast<double>(m_pan.load()), static_cast<double>(m_volume3d.load()));
}

// ---- reset

void SoundObjectBase::dropVoiceForReset()
{
    if (m_voice.load() < 0)
        return;
    leaveVoice();
    m_needsVoice.store(true);
}

// True means that queueing can go on, also when no voice had to be replaced. On false the state
// stays 12 with the block kept for another try.
bool SoundObjectBase::retakeVoice()
{
    if (!m_needsVoice.load())
        return true;
    SoundMixer* mixer = SoundMixer::getInstance();
    const int voice = mixer ? mixer->allocVoice(m_sampleRate) : -1;
    if (voice < 0)
        return false;
    m_voice.store(voice);
    SoundIdRegistry::instance().enter(this, m_id);
    m_needsVoice.store(false);
    return true;
}

// ---- the state machine

SoundObjectBase::PlayRequest SoundObjectBase::currentRequest() const
{
    // The flags come from m_flags, not from the stored request, so the current value of m_flags
    // decides.
    std::lock_guard lock(m_requestMutex);
    PlayRequest info = m_request;
    info.flags = m_flags.load();
    return info;
}

// Returns 1 once the object has reached state 26 and is no longer active, 0 before that. A release
// is taken once and moves the object to the tear-down from whatever state it is in, ahead of any
// other step.
int SoundObjectBase::update()
{
    PlayRequest info = currentRequest();
    if (m_released.exchange(false))
        m_state.store(20);
    {
        std::lock_guard lock(m_requestMutex);
        if (m_fadeEnd != 0.0f) {
            const float span = m_fadeEnd - m_fadeStart;
            float progress = span != 0.0f ? (m_clock.load() - m_fadeStart) / span : 1.0f;
            // Spans under a millisecond, negative ones included, end at once, and so does a NaN
            // progress. Otherwise a fade from 1.0 to 0.5 set at clock 10 to end at 12 gives 0.75
            // at clock 11. An end time of 0 means that no fade runs.
            if (span < 0.001f || progress >= 1.0f || std::isnan(progress)) {
                if (m_stopAtFadeEnd)
                    m_command.store(kStop);
                m_fadeEnd = 0.0f;
                progress = 1.0f;
            } else {
                progress = std::max(progress, 0.0f);
            }
            // The end of a fade is its target exactly, not the rounding of the sum.
            m_volume = progress >= 1.0f ? m_fadeTo : m_fadeFrom + (m_fadeTo - m_fadeFrom) * progress;
        }
    }
    bool startedPlaying = false;
    bool stepsLeft = true;
    // An unchanged state means that the object waits for something. If the limit ends the loop
    // first, stepsLeft stays true and dueAfter asks for another update at once, so one object
    // cannot hold up the others for long.
    for (int n = 0; n < kMaxStepsPerUpdate; ++n) {
        const int before = m_state.load();
        if (before == 26) {
            stepsLeft = false;
            break;
        }
        startedPlaying |= before == 7;
        step(info);
        if (m_state.load() == before) {
            stepsLeft = false;
            break;
        }
    }
    m_updateDue.store(dueAfter(startedPlaying, stepsLeft));
    return m_state.load() == 26 && !m_active.load() ? 1 : 0;
}

// Gives the clock time from which update has something to do. Infinity leaves the wake-up to a
// posted event, so a state may return it only if whatever ends its wait posts the WorkSignal;
// otherwise the sound would hang there.
float SoundObjectBase::dueAfter(bool startedPlaying, bool stepsLeft) const
{
    constexpr float kOnEvent = std::numeric_limits<float>::infinity();
    const float now = m_clock.load();
    // A sound that started playing counts toward the voice limit of the next pass.
    if (startedPlaying || stepsLeft)
        return now;
    {
        std::lock_guard lock(m_requestMutex);
        if (m_fadeEnd != 0.0f)
            return now; // the volume moves, and shows in the status, at every update
    }
    // The clock tests of the timed states are strict (>) in 13 and 25: due just past the end.
    const auto past = [](float end) { return std::nextafter(end, kOnEvent); };
    switch (m_state.load()) {
    case 2: // the file thread posts each request it has served
    case 8: // a voice given back or played out posts
    case 11: // resume and stop post
    case 12: // room on the voice, or a free voice after a reset, posts
    case 19: // play and stop post
    case 26:
        return kOnEvent;
    case 13:
        return past(m_tailEnd);
    case 17:
    case 22:
        // The mixer posts when the voice drains; a voice that stopped draining is given up later.
        return m_drainSince < 0.0f ? now : m_drainSince + kDrainGiveUpSeconds;
    // State 18 tests with >=, so the end of the delay is itself due and needs no step past it.
    case 18:
        return m_delayEnd;
    case 25:
        return past(m_endTime + 1.0f);
    // Here belong states that nobody posts for, such as 3 waiting for the header lock and 4
    // waiting for the decoder to open; they are polled.
    default:
        return now;
    }
}

bool SoundObjectBase::loopPointsApply(const PlayRequest& info) const
{
    return !(info.flags & SoundPlayInfo::kIgnoreLoopPoints) && m_hasHeader && m_header.hasLoop
        && m_header.loopEnd >= 1;
}

// Returns true once the object no longer holds a voice. Each change in the played count restarts
// the give-up time, so a long queue that still plays is left alone, and only kDrainGiveUpSeconds
// without progress forces a flush.
bool SoundObjectBase::giveBackVoiceWhenDrained()
{
    const int voice = m_voice.load();
    SoundMixer* mixer = SoundMixer::getInstance();
    if (voice >= 0 && mixer && !mixer->isVoiceIdle(voice)) {
        // A stream that stopped playing never drains: give up after a while without progress.
        const int played = mixer->getPlayedSamples(voice);
        if (m_drainSince < 0.0f || played != m_drainPlayed) {
            m_drainSince = m_clock.load();
            m_drainPlayed = played;
            return false;
        }
        if (m_clock.load() - m_drainSince < kDrainGiveUpSeconds)
            return false;
        mixer->flushVoice(voice);
    }
    // Cleared for the next drain, as the object may play again from state 19. A voice still owed
    // after a reset is no longer wanted either.
    m_drainSince = -1.0f;
    leaveVoice();
    m_needsVoice.store(false);
    return true;
}

void SoundObjectBase::step(PlayRequest& info)
{
    SoundMixer* mixer = SoundMixer::getInstance();
    const int state = m_state.load();
    auto go = [this](int next) { m_state.store(next); };
    switch (state) {
    case 0: {
        if (!m_provider) {
            go(1);
            break;
        }
        const int size = m_provider->getSize(m_id);
        if (size <= 0) {
            go(26);
            break;
        }
        // A failed allocation ends this sound in state 26 instead of throwing out of update.
        // Nothing needs tearing down yet, as neither decoder nor voice exists.
        try {
            m_privateData.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            go(26);
            break;
        }
        const int got = readWholeResource(*m_provider, m_id, m_privateData.data(), size);
        if (got < 0) {
            go(26);
            break;
        }
        // The read may return fewer bytes than announced, and the decoder must not see the unread
        // rest.
        m_privateData.resize(static_cast<std::size_t>(got));
        go(3);
        break;
    }
    // State 1 asks for the load if the resource is not there, and state 2 looks again at each
    // update until it is. m_requestedLoad records that this object asked, so that state 24 takes
    // back only a request of its own.
    case 1:
    case 2: {
        SoundResourceManager* resources = SoundResourceManager::getInstance();
        if (resources)
            m_resource = resources->find(m_id);
        if (m_resource) {
            m_holdsResource.store(true);
            if (state == 1)
                m_requestedLoad = false;
            go(3);
        } else if (state == 1) {
            if (resources)
                resources->requestLoad(m_id);
            m_requestedLoad = true;
            go(2);
        }
        break;
    }
    case 3: {
        // With the lock taken by another object the state stays 3 and is polled, so the update
        // never blocks on someone else's conversion.
        std::unique_lock lock(g_vcdLock, std::try_to_lock);
        if (!lock.owns_lock())
            break;
        std::uint8_t* data = m_resource ? m_resource->data() : m_privateData.data();
        const int size = m_resource ? m_resource->size() : static_cast<int>(m_privateData.size());
        m_payload = data;
        m_payloadSize = size;
        m_hasHeader = false;
        if (vcd::isHeaded(data, size)) {
            // Holding the shared pointer keeps these settings alive through the descrambling, even
            // if the current ones are replaced meanwhile.
            const std::shared_ptr<const vcd::VcdSettings> keys = vcd::VcdSettings::current();
            if (vcd::convertHeader(data, size) != 0 || vcd::descramblePayload(data, size, *keys) != 0
                || !vcd::readHeader(data, size, m_header)) {
                go(24);
                break;
            }
            m_hasHeader = true;
            // The decoder sees only what follows the header: 1000 bytes with a 96-byte header
            // leave a payload of 904.
            m_payload = data + m_header.headerSize;
            m_payloadSize = size - m_header.headerSize;
        }
        m_decoder = decoder::createDecoder(m_payload, m_payloadSize);
        if (!m_decoder) {
            m_hasHeader = false;
            go(24);
            break;
        }
        go(4);
        break;
    }
    case 4: {
        // Opening is polled: negative is an error, 0 means still in progress, positive means
        // ready. An error goes to 20, not 24, so that state 23 closes the decoder.
        const int r = m_decoder->open(m_payload, m_payloadSize);
        if (r < 0) {
            go(20);
            break;
        }
        if (r == 0)
            break;
        m_sampleRate = m_decoder->getSampleRate();
        m_rate.store(static_cast<float>(m_sampleRate));
        m_codecKind.store(m_decoder->getCodecKind());
        m_loopEnd = !(info.flags & SoundPlayInfo::kIgnoreLoopPoints) && m_hasHeader && m_header.hasLoop
            ? m_header.loopEnd
            : -1;
        m_opened = true;
        m_loopsByHeader.store(m_loopEnd > 0);
        // The delay counts from the moment the decoder is open, so loading time comes on top of
        // it.
        m_delayEnd = m_clock.load() + info.delay;
        go(18);
        break;
    }
    case 6:
        m_decoder->seek(m_seekTarget);
        go(9);
        break;
    case 7:
        m_startTime.store(m_clock.load());
        go(8);
        break;
    case 8: {
        if (m_command.load() == kStop) {
            dropBlock();
            go(15);
            break;
        }
        const int voice = mixer ? mixer->allocVoice(m_sampleRate) : -1;
        // The registry is entered only with a voice in hand and left together with it, so a sound
        // still waiting here does not make others of the same id yield.
        if (voice >= 0) {
            m_voice.store(voice);
            m_needsVoice.store(false);
            SoundIdRegistry::instance().enter(this, m_id);
            go(9);
        }
        break;
    }
    case 9: {
        if (m_command.load() == kStop) {
            dropBlock();
            m_command.store(kNone);
            go(15);
            break;
        }
        dropBlock();
        const int r = m_decoder->decode(m_block);
        if (r >= 0) {
            go(10);
        } else if (r == decoder::kEndOfStream) {
            // This loop restarts the whole stream at the end of the data; loop points from the
            // header are handled in state 12, before the stream ends.
            if (info.flags & SoundPlayInfo::kLoop) {
                m_seekTarget = 0.0f;
                m_positionFrames = 0;
                go(6);
            } else if (info.tail > 0.0f) {
                m_tailEnd = m_clock.load() + info.tail;
                go(13);
            } else {
                go(14);
            }
        } else {
            go(20);
        }
        break;
    }
    case 10:
        runGainChain(info);
        // A suspended sound parks only when its fade has reached 0, so it fades out first. The
        // block held in state 11 was scaled with that 0 and is silent when it is queued after the
        // resume.
        go(m_suspended.load() && m_suspendFade.load() <= 0.0f ? 11 : 12);
        break;
    case 11:
        if (m_command.load() == kStop) {
            dropBlock();
            go(15);
        } else if (!m_suspended.load()) {
            if (mixer)
                mixer->flushVoice(m_voice.load());
            go(12);
        }
        break;
    case 12: {
        if (m_needsVoice.load() && !retakeVoice())
            break; // after a reset with too few voices: try again next update
        // A full voice returns 0 and the state stays 12, so the same block is offered again
        // without passing state 10; a second pass there would apply the gain twice.
        const int r = queueBlock();
        if (r < 0) {
            go(20);
        } else if (r > 0) {
            // The position has already moved past the queued block, which runGainChain cut at the
            // loop end. With a loop start of 22050 at 44100 Hz the target is 22050.5 / 44100,
            // about 0.50001 s, which truncates back to frame 22050.
            if (loopPointsApply(info) && m_positionFrames >= m_header.loopEnd) {
                m_positionFrames = m_header.loopStart;
                // Half a frame in, so that the decoder's truncation lands on the loop start itself.
                m_seekTarget
                    = m_sampleRate > 0 ? static_cast<float>((m_header.loopStart + 0.5) / m_sampleRate) : 0.0f;
                go(6);
            } else {
                go(9);
            }
        }
        break;
    }
    case 13:
        if (m_command.load() == kStop || m_clock.load() > m_tailEnd)
            go(14);
        break;
    case 14:
    case 15:
        go(16);
        break;
    case 16:
        m_startTime.store(0.0f);
        go(17);
        break;
    case 17:
        // Without kReleaseWhenDone the decoder stays open and state 19 waits for another play.
        if (giveBackVoiceWhenDrained())
            go(info.flags & SoundPlayInfo::kReleaseWhenDone ? 20 : 19);
        break;
    case 18:
        if (m_clock.load() >= m_delayEnd)
            go(19);
        break;
    case 19: {
        std::int32_t command = kPlay;
        // Each exchange clears the command only if it is still the one expected; a failed one
        // loads the actual value into command. A play that arrives between the two is therefore
        // not wiped out by the stop branch.
        if (m_command.compare_exchange_strong(command, kNone)) {
            // The request of the play just taken: the one read when this update
            // began may be older, as play can come while the update runs.
            info = currentRequest();
            // A negative or NaN offset fails the comparison and starts at 0; 1.5 s at 48000 Hz
            // starts at frame 72000. The position is capped because converting a double beyond the
            // int range is undefined.
            const float offset = info.startOffset > 0.0f ? info.startOffset : 0.0f;
            const double frames = std::trunc(static_cast<double>(m_sampleRate) * offset);
            m_positionFrames = frames < 2147483647.0 ? static_cast<std::int32_t>(frames) : 2147483647;
            m_decoder->seek(offset);
            go(7);
        } else if (command == kStop && m_command.compare_exchange_strong(command, kNone)) {
            go(14);
        }
        break;
    }
    case 20:
    case 21:
        go(22);
        break;
    case 22:
        if (giveBackVoiceWhenDrained())
            go(23);
        break;
    case 23:
        // Closing is polled as well: while close returns 0 the state stays 23, and the resource
        // the decoder reads from is not let go until 24.
        if (!m_decoder || m_decoder->close() != 0)
            go(24);
        break;
    case 24: {
        m_resource.reset();
        m_holdsResource.store(false);
        if (m_requestedLoad) {
            if (SoundResourceManager* resources = SoundResourceManager::getInstance())
                resources->requestUnload(m_id);
            m_requestedLoad = false;
        }
        m_endTime = m_clock.load();
        go(25);
        break;
    }
    case 25:
        // With kLinger the object stays for one more second after its end before it turns
        // inactive.
        if (!(info.flags & SoundPlayInfo::kLinger) || m_clock.load() > m_endTime + 1.0f)
            go(26);
        break;
    case 26:
    default:
        break;
    }
    if (m_state.load() == 26)
        m_active.store(false);
}

// Prepares the decoded block in place, and the order matters: the loop cut counts source frames
// and so comes before the speed change, and the fades move before the volume is taken from them.
// Without a mixer or a buffer the block is left as it is.
void SoundObjectBase::runGainChain(const PlayRequest& info)
{
    SoundMixer* mixer = SoundMixer::getInstance();
    if (!mixer || !m_block.buffer)
        return;
    const int channels = m_block.channelCode == decoder::kChannelMono ? 1 : 2;

    // 1. 3D placement.
    SoundListener& listener = SoundListener::instance();
    if (listener.enabled() && m_3dEnabled.load()) {
        SoundVector position;
        {
            std::lock_guard lock(m_requestMutex);
            position = m_position3d;
        }
        float pan = 0.0f, volume = 1.0f;
        listener.place(position, pan, volume);
        m_pan.store(pan);
        m_volume3d.store(volume);
    }

    // 2. Cut the block at the loop end.
    if (loopPointsApply(info)) {
        const int frames = m_block.sourceSampleCount / channels;
        // At position 1000, a stereo block of 512 frames with the loop end at 1200 keeps 200
        // frames, or 400 values. The 64-bit sum cannot overflow near the end of the int range. A
        // start offset past the loop end keeps 0 frames, and state 12 then jumps to the loop
        // start.
        if (static_cast<std::int64_t>(m_positionFrames) + frames >= m_header.loopEnd) {
            const int keep = std::clamp(m_header.loopEnd - m_positionFrames, 0, frames);
            m_block.sampleCount = m_block.sourceSampleCount = keep * channels;
            m_block.buffer->setLength(m_block.sampleCount);
        }
    }

    // 3. Speed.
    const int layer = m_layer.load();
    const int voice = m_voice.load();
    const int category = std::clamp<int>(m_category, 0, SoundMixer::kCategoryCount - 1);
    const float unaffected = mixer->speedUnaffectedTime.load();
    const int sourceRate = voice >= 0 ? mixer->getVoiceSourceRate(voice) : 0;
    // Until the values queued on the voice, divided by its source rate, reach speedUnaffectedTime,
    // the start of the sound plays unstretched.
    const bool early = voice >= 0 && sourceRate > 0
        && static_cast<double>(mixer->getQueuedSamples(voice)) / sourceRate < unaffected;
    if (!early && m_block.sampleCount > 0) {
        float s = mixer->categorySpeed[static_cast<std::size_t>(category)].load() * m_speed.load()
            * mixer->layerSpeed[static_cast<std::size_t>(layer)].load();
        s = std::isnan(s) ? 1.0f : std::clamp(s, 0.2f, 5.0f);
        if (s != 1.0f) {
            // The output shrinks or grows by 1 / s, with 64 values to spare: 1000 values at speed
            // 2 get room for 564. The clamp above rules out a division by zero.
            const int capacity = static_cast<int>(m_block.sampleCount / s) + 64;
            if (auto stretched = WaveBuffer::create(capacity)) {
                const int n = timeStretch(stretched->samples(), capacity, m_block.buffer->samples(), s,
                    m_block.sampleCount, m_block.channelCode);
                // If stretching fails, the block goes on at its original speed. On success only
                // sampleCount changes; sourceSampleCount still holds the decoded length, from
                // which queueBlock advances the position.
                if (n > 0) {
                    stretched->setLength(n);
                    m_block.buffer = std::move(stretched);
                    m_block.sampleCount = n;
                }
            }
        }
    }

    // 4. Same-id, suspend and layer fades.
    const std::uint32_t flags = info.flags;
    float duplicate = m_duplicate.load();
    SoundIdRegistry& registry = SoundIdRegistry::instance();
    // Yielding to an earlier sound mutes this one at once, while yielding to a later one takes 0.1
    // off per block, about ten blocks to silence. When neither applies, it comes back at the same
    // rate.
    if ((flags & SoundPlayInfo::kYieldToEarlier) && registry.hasEarlier(this, m_id))
        duplicate = 0.0f;
    else if ((flags & SoundPlayInfo::kYieldToLater) && registry.hasLater(this, m_id))
        duplicate -= 0.1f;
    else
        duplicate += 0.1f;
    m_duplicate.store(std::clamp(duplicate, 0.0f, 1.0f));
    // By the object clock since the last block; the first block moves a nominal block's worth.
    const float now = m_clock.load();
    const float elapsed = m_fadeClock < 0.0f ? 0.06f / kFadePerSecond : now - m_fadeClock;
    m_fadeClock = now;
    m_suspendFade.store(
        std::clamp(fadeToward(m_suspendFade.load(), m_suspended.load() ? 0.0f : 1.0f, elapsed), 0.0f, 1.0f));
    m_layerFade.store(std::clamp(
        fadeToward(m_layerFade.load(), mixer->isLayerAudible(layer) ? 1.0f : 0.0f, elapsed), 0.0f, 1.0f));

    // 5. Volume.
    const float gain = effectiveVolume();
    std::int16_t* samples = m_block.buffer->samples();
    const int count = std::min(m_block.sampleCount, m_block.buffer->capacity());
    // Clamped before the conversion, which truncates: the same as truncating
    // first, as the bounds are whole.
    platform::loops::scale(samples, count, gain);
}

// Returns 1 when the block is queued or holds nothing to play, 0 when the voice has no room, and a
// negative error otherwise. An unknown channel code passes only with an empty block that has no
// buffer.
int SoundObjectBase::queueBlock()
{
    int channels;
    if (m_block.channelCode == decoder::kChannelStereo)
        channels = 2;
    else if (m_block.channelCode == decoder::kChannelMono)
        channels = 1;
    else
        return m_block.sampleCount == 0 && !m_block.buffer ? 1 : -14;
    m_channelCount.store(static_cast<unsigned char>(channels));
    if (m_block.sampleCount <= 0 || !m_block.buffer)
        return 1;
    SoundMixer* mixer = SoundMixer::getInstance();
    if (!mixer)
        return -2;
    const int r
        = mixer->pushBlock(m_voice.load(), m_block.sampleCount, channels, m_pan.load(), m_block.buffer);
    if (r <= 0)
        return r;
    // The position moves only after the mixer has accepted the block, so a retry does not count it
    // twice. It counts source frames: 1024 decoded stereo values add 512, whatever the speed.
    m_positionFrames += m_block.sourceSampleCount / channels;
    m_positionSeconds.store(m_sampleRate > 0 ? static_cast<float>(m_positionFrames) / m_sampleRate : 0.0f);
    return 1;
}

} // namespace vk::sound
