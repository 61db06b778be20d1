#pragma once

// The decode thread ("vkmedia_decode"): one decode step at a time under the
// manager's decode mutex - pick the neediest clip, perform its pending seek,
// decode one frame - then a 1 ms pause after a productive step, 16 ms
// otherwise.

#include "theora/TheoraThread.h"

namespace vk::theora {

class TheoraVideoManager;

class TheoraWorkerThread : public TheoraThread {
public:
    explicit TheoraWorkerThread(TheoraVideoManager& manager);
    ~TheoraWorkerThread() override;

protected:
    void run() override;

private:
    TheoraVideoManager& m_manager;
};

} // namespace vk::theora
