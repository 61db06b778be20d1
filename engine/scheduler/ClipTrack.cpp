/*
 * Appends clips to a track, dropping null ones so that a scheduler can dereference each entry.
 */
#include "engine/scheduler/ClipTrack.h"

#include "engine/scheduler/Clip.h"

namespace zek::scheduler {

void ClipTrack::addClip(std::shared_ptr<Clip> clip)
{
    if (clip) {
        m_clips.push_back(std::move(clip));
    }
}

} // namespace zek::scheduler
