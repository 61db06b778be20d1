/*
 * Starts sequencers, lists those still running after their first run, and lets a new one cancel
 * others through shared mask bits. Cancelling only sets a flag, so a cancelled entry counts
 * towards the limit until removeCancelled erases it.
 */
#include "engine/vm/SequencerManager.h"

#include "engine/vm/Sequencer.h"

#include <algorithm>
#include <sstream>

namespace zek::vm {

SequencerManager::~SequencerManager()
{
    for (const auto& sequencer : m_sequencers) {
        sequencer->detachManager();
    }
}

std::string SequencerManager::idName(int id) const
{
    std::ostringstream text;
    text << id;
    return text.str();
}

std::shared_ptr<Sequencer> SequencerManager::createSequencer(std::shared_ptr<const Program> image,
                                                             std::uint32_t functionId)
{
    return std::make_shared<Sequencer>(std::move(image), functionId, this);
}

std::shared_ptr<Sequencer> SequencerManager::start(std::uint32_t functionId)
{
    if (!m_image || m_startDepth >= kMaxStartDepth || m_sequencers.size() >= kMaxSequencers) {
        return {};
    }
    std::shared_ptr<Sequencer> sequencer = createSequencer(m_image, functionId);
    if (!sequencer) {
        return {};
    }
    ++m_startDepth;
    sequencer->run();
    --m_startDepth;
    // Scripts started from inside this run may have filled the list, so its size is checked again.
    if (!sequencer->isRunning() || m_sequencers.size() >= kMaxSequencers) {
        // An unlisted sequencer is out of the destructor's reach, so it must forget the manager
        // here.
        sequencer->detachManager();
        return {};
    }
    // Done before the append, so the newcomer cannot cancel itself. Masks 6 and 3 share a bit; 4
    // and 3 do not.
    for (const auto& other : m_sequencers) {
        if ((other->mask() & sequencer->mask()) != 0) {
            other->cancel();
        }
    }
    m_sequencers.push_back(sequencer);
    return sequencer;
}

bool SequencerManager::isExecuting(std::uint32_t functionId) const
{
    return std::any_of(m_sequencers.begin(), m_sequencers.end(),
                       [&](const auto& sequencer) { return sequencer->isExecuting(functionId); });
}

void SequencerManager::removeCancelled()
{
    std::erase_if(m_sequencers, [](const auto& sequencer) { return sequencer->isCancelled(); });
}

} // namespace zek::vm
