/*
 * Buffers decoded movie audio between the decoder and a mixer voice. insert converts a block to
 * 16-bit values at the write index; submit applies the volume and pushes blocks from the read
 * index until the mixer refuses one, which then waits for the next call. seek and releaseVoice
 * clear the voice's queue. One mutex guards the indices, the count and the voice number.
 */
#include "movie/MovieAudioRing.h"

#include "sound/SoundMixer.h"
#include "vkmedia/SoundCategory.h"

#include <algorithm>
#include <cmath>

namespace vk::movie {

using sound::SoundMixer;
using sound::WaveBuffer;

MovieAudioRing::MovieAudioRing(int rate, int channels)
    : m_rate(rate)
    , m_channels(channels)
{
    // An entry whose allocation fails keeps capacity 0, so insert allocates again when it reaches
    // that entry.
    for (Entry& e : m_entries) {
        e.buffer = WaveBuffer::create(kInitialValues);
        e.capacity = e.buffer ? kInitialValues : 0;
    }
    if (SoundMixer* mixer = SoundMixer::getInstance())
        m_voice = mixer->allocVoice(rate);
}

MovieAudioRing::~MovieAudioRing()
{
    releaseVoice();
}

void MovieAudioRing::insert(int** pcm, int n)
{
    if (!pcm || n <= 0)
        return;
    std::lock_guard lock(m_mutex);
    if (m_count >= kEntries - 1)
        return;
    Entry& e = m_entries[m_write];
    const bool stereo = m_channels >= 2;
    const int values = stereo ? 2 * n : n;
    // A buffer the mixer still shares is never written: the entry gets a new one.
    if (e.capacity < values || !e.buffer || e.buffer.use_count() > 1) {
        // A larger earlier capacity is kept. 3000 stereo samples need 6000 values, so a 4096-value
        // entry is replaced by one of 6000.
        e.buffer = WaveBuffer::create(e.capacity < values ? values : e.capacity);
        e.capacity = e.buffer ? e.buffer->capacity() : 0;
        if (!e.buffer)
            return;
    }
    std::int16_t* out = e.buffer->samples();
    // Dropping the 9 fraction bits can still leave a value outside 16 bits: 16777216 >> 9 is
    // 32768, which is clamped to 32767.
    auto convert = [](int v) { return static_cast<std::int16_t>(std::clamp(v >> 9, -32768, 32767)); };
    if (stereo) {
        for (int i = 0; i < n; ++i) {
            out[2 * i] = convert(pcm[0][i]);
            out[2 * i + 1] = convert(pcm[1][i]);
        }
    } else {
        for (int i = 0; i < n; ++i)
            out[i] = convert(pcm[0][i]);
    }
    e.buffer->setLength(values);
    e.count = values;
    e.scaled = false;
    const std::uint16_t next = static_cast<std::uint16_t>((m_write + 1) % kEntries);
    if (next != m_read) {
        m_write = next;
        ++m_count;
    }
}

void MovieAudioRing::submit()
{
    std::lock_guard lock(m_mutex);
    SoundMixer* mixer = SoundMixer::getInstance();
    if (m_voice < 0 || !mixer) {
        // Emptying the ring here keeps it from filling up while the clip has no voice.
        m_read = m_write = m_count = 0;
        return;
    }
    m_playedSamples = mixer->getPlayedSamples(m_voice);
    const bool legacy = mixer->legacy.load() != 0;
    const float gain = mixer->categoryVolume[sound::kSoundCategoryMovie].load() * mixer->masterVolume.load();
    while (m_count != 0) {
        Entry& e = m_entries[m_read];
        if (!legacy && !e.scaled) {
            std::int16_t* s = e.buffer->samples();
            // Scaling is done in place, so the flag must survive a refused push: at gain 0.5 a
            // sample of 10000 becomes 5000, and a second pass would make it 2500.
            for (int i = 0; i < e.count; ++i)
                s[i] = static_cast<std::int16_t>(s[i] * gain);
            e.scaled = true;
        }
        if (mixer->pushBlock(m_voice, e.count, std::min(m_channels, 2), 0.0f, e.buffer) <= 0)
            return; // tried again at the next update
        m_submittedSamples += e.count;
        m_read = static_cast<std::uint16_t>((m_read + 1) % kEntries);
        --m_count;
    }
}

void MovieAudioRing::seek(float t)
{
    std::lock_guard lock(m_mutex);
    if (m_voice >= 0) {
        if (SoundMixer* mixer = SoundMixer::getInstance())
            mixer->clearVoiceQueue(m_voice);
        m_read = m_write = m_count = 0;
    }
    // Only whole seconds count: t = 2.7 at 44100 Hz restarts both counters at 88200.
    m_playedSamples = m_submittedSamples = static_cast<std::int64_t>(std::trunc(t)) * m_rate;
}

int MovieAudioRing::releaseVoice()
{
    std::lock_guard lock(m_mutex);
    if (m_voice >= 0) {
        if (SoundMixer* mixer = SoundMixer::getInstance()) {
            mixer->clearVoiceQueue(m_voice);
            mixer->releaseVoice(m_voice);
        }
    }
    // With -1 stored, a second release does nothing and acquireVoice knows to ask the mixer again.
    m_voice = -1;
    return 0;
}

bool MovieAudioRing::acquireVoice()
{
    std::lock_guard lock(m_mutex);
    if (m_voice < 0)
        if (SoundMixer* mixer = SoundMixer::getInstance())
            m_voice = mixer->allocVoice(m_rate);
    return m_voice >= 0;
}

int MovieAudioRing::voice()
{
    std::lock_guard lock(m_mutex);
    return m_voice;
}

int MovieAudioRing::count()
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

std::shared_ptr<WaveBuffer> MovieAudioRing::oldest(int& values)
{
    std::lock_guard lock(m_mutex);
    if (m_count == 0) {
        values = 0;
        return nullptr;
    }
    values = m_entries[m_read].count;
    return m_entries[m_read].buffer;
}

std::int64_t MovieAudioRing::submittedSamples()
{
    std::lock_guard lock(m_mutex);
    return m_submittedSamples;
}

} // namespace vk::movie
