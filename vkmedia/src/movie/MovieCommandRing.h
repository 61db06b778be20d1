#pragma once

// The movie manager's command ring: 30 entries, so at most 29 commands wait
// at once; a command posted to a full ring is dropped. Posted by the clips'
// control calls and drained by MovieManager::update, all on the caller's
// thread, so it has no lock.

#include <bit>
#include <cstdint>

namespace vk::movie {

enum MovieCommandId : int {
    TASK_COMMON_SESSION = 0,
    TASK_LOAD_MOVIE = 1,
    TASK_UPDATE_MOVIE = 2,
    TASK_TEXTURE_UPDATED = 3,
    TASK_TRANSFER_FRAME = 4,
    TASK_POP_FRAME = 5,
    TASK_PLAY_MOVIE = 6,
    TASK_STOP_MOVIE = 7,
    TASK_PAUSE_MOVIE = 8,
    TASK_RESTART_MOVIE = 9,
    TASK_SEEK_TIME = 10,
    TASK_SET_PLAYBACKSPEED = 11,
    TASK_GET_PLAYBACKSPEED = 12,
    TASK_SET_AUDIOGAIN = 13,
    TASK_GET_AUDIOGAIN = 14,
    TASK_SET_AUDIOINTERFACE = 15,
    TASK_GET_AUDIOINTERFACE = 16,
    TASK_SET_FRAMEQUEUESIZE = 17,
    TASK_GET_FRAMEQUEUESIZE = 18,
    TASK_SET_AUTORESTART = 19,
    TASK_GET_FPS = 20,
    TASK_GET_READYFRAMES = 21,
    TASK_GET_PROGRESSRATE = 22,
    TASK_GET_PAUSE = 23,
    TASK_GET_DONE = 24,
    TASK_SWITCH_PRAY_PAUSE = 25,
    TASK_SWITCH_PRAY_STOP = 26,
    TASK_DELETE_THREAD = 27,
};

struct MovieCommand {
    int command = 0;
    int clipIndex = 0;
    int argument = 0; // an int, a bool or the bits of a float

    float floatArgument() const { return std::bit_cast<float>(argument); }
};

class MovieCommandRing {
public:
    static constexpr int kEntries = 30;

    // False when the ring was full and the command was dropped.
    bool post(int command, int clipIndex, int argument = 0);
    bool post(int command, int clipIndex, float argument)
    {
        return post(command, clipIndex, std::bit_cast<int>(argument));
    }
    // The oldest command; false when none waits.
    bool take(MovieCommand& out);
    int count() const { return m_count; }

private:
    MovieCommand m_entries[kEntries];
    std::uint16_t m_read = 0;
    std::uint16_t m_write = 0;
    std::uint16_t m_count = 0;
};

} // namespace vk::movie
