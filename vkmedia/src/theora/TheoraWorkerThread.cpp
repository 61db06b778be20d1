/*
 * Runs the decode loop: each pass claims a clip from the manager, steps it and releases it, all
 * under one hold of the decode mutex.
 */
#include "theora/TheoraWorkerThread.h"

#include "sound/util/ThreadName.h"
#include "theora/TheoraVideoClip.h"
#include "theora/TheoraVideoManager.h"

#include <cstdio>

namespace vk::theora {

namespace {

std::string workerName(int index)
{
    char name[64];
    std::snprintf(name, sizeof name, "Theora Worker Thread %d", index);
    return name;
}

} // namespace

TheoraWorkerThread::TheoraWorkerThread(TheoraVideoManager& manager)
    : TheoraThread(workerName(0))
    , m_manager(manager)
{
}

TheoraWorkerThread::~TheoraWorkerThread()
{
    // Stopped here because run uses m_manager, which belongs to this class and not to the base.
    stop();
}

void TheoraWorkerThread::run()
{
    sound::util::setCurrentThreadName("vkmedia_decode");
    while (isRunning()) {
        bool productive = false;
        {
            std::lock_guard decode(m_manager.decodeMutex());
            if (TheoraVideoClip* clip = m_manager.pickClip(this)) {
                // The seek comes first so that the decode after it continues from the new
                // position.
                if (clip->seekTarget() >= 0.0f)
                    clip->performSeek();
                productive = clip->decodeNextFrame() != 0;
                m_manager.releaseClip(clip);
            }
        }
        // Sleeps outside the lock so the caller can take the decode mutex. No clip or a result of
        // 0 gives 16 ms; 1 and -1 give 1 ms.
        pause(std::chrono::milliseconds(productive ? 1 : 16));
    }
}

} // namespace vk::theora
