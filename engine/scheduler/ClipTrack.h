// A track: an ordered list of clips that a scheduler drives together.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace zek::scheduler {

class Clip;

class ClipTrack {
public:
    void addClip(std::shared_ptr<Clip> clip);

    std::size_t clipCount() const { return m_clips.size(); }
    const std::shared_ptr<Clip>& clip(std::size_t index) const { return m_clips[index]; }

private:
    std::vector<std::shared_ptr<Clip>> m_clips; // in the order they are driven
};

} // namespace zek::scheduler
