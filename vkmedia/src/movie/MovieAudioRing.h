#pragma once

// The blocks of a movie's Vorbis track on their way to a mixer stream voice:
// 256 entries of 16-bit sample blocks, filled by insert and handed to the
// voice by submit, volume-scaled once just before they leave the ring.
//   insert: the thread that decodes the clip's audio (the movie manager's
//   update); submit and seek: that thread or the decode thread. The ring's
//   mutex serialises them; the mixer threads read queued blocks through their
//   own shares, and a block is never written while the mixer shares it.

#include "sound/WaveBuffer.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace vk::movie {

class MovieAudioRing {
public:
    static constexpr int kEntries = 256;
    static constexpr int kInitialValues = 4096;

    // Takes a mixer voice at rate when one is free.
    MovieAudioRing(int rate, int channels);
    // Drops the voice's queue and gives the voice back.
    ~MovieAudioRing();
    MovieAudioRing(const MovieAudioRing&) = delete;
    MovieAudioRing& operator=(const MovieAudioRing&) = delete;

    // One block of n samples per channel, fixed point with 9 fraction bits;
    // dropped while 255 blocks wait.
    void insert(int** pcm, int n);
    // Hands waiting blocks to the voice until it takes no more; without a
    // voice the waiting blocks are discarded.
    void submit();
    // Drops what the voice and the ring hold; the counters restart at t.
    void seek(float t);
    int releaseVoice();
    bool acquireVoice();

    int voice();
    int count();
    // The oldest waiting block and its value count (null when none waits).
    std::shared_ptr<sound::WaveBuffer> oldest(int& values);
    std::int64_t submittedSamples();

private:
    struct Entry {
        std::shared_ptr<sound::WaveBuffer> buffer;
        int count = 0;
        int capacity = 0;
        bool scaled = false;
    };

    std::mutex m_mutex;
    int m_voice = -1;
    int m_rate;
    int m_channels;
    std::int64_t m_playedSamples = 0; // statistics
    std::int64_t m_submittedSamples = 0;
    std::uint16_t m_read = 0;
    std::uint16_t m_write = 0;
    std::uint16_t m_count = 0;
    Entry m_entries[kEntries];
};

} // namespace vk::movie
