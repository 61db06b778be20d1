// Owns the sequencers started from one sequence image and starts new ones by function id.
// Nothing runs until an image is attached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zek::vm {

class Program;
class Sequencer;

class SequencerManager {
public:
    // Scripts start scripts through a native, so starts nest; deeper nesting is refused rather
    // than recursing without end.
    static constexpr int kMaxStartDepth = 8;
    // Live sequencers per manager; each holds a 16 KiB stack, so a script that keeps starting
    // yielding scripts is refused beyond this.
    static constexpr std::size_t kMaxSequencers = 256;

    SequencerManager() = default;
    // The sequencers that outlive the manager (held elsewhere) forget it.
    virtual ~SequencerManager();

    SequencerManager(const SequencerManager&) = delete;
    SequencerManager& operator=(const SequencerManager&) = delete;

    // The decimal digits of the id.
    virtual std::string idName(int id) const;
    // A new sequencer of this manager, started at the function.
    virtual std::shared_ptr<Sequencer> createSequencer(std::shared_ptr<const Program> image,
                                                       std::uint32_t functionId);

    void setImage(std::shared_ptr<const Program> image) { m_image = std::move(image); }
    const std::shared_ptr<const Program>& image() const { return m_image; }

    // Makes a sequencer and runs it once. One still running afterwards cancels every listed
    // sequencer whose mask shares a bit with its own, is appended and returned; otherwise empty.
    std::shared_ptr<Sequencer> start(std::uint32_t functionId);
    bool isExecuting(std::uint32_t functionId) const;
    // Erases the cancelled sequencers, keeping the order of the others.
    void removeCancelled();

    std::size_t sequencerCount() const { return m_sequencers.size(); }
    const std::shared_ptr<Sequencer>& sequencer(std::size_t index) const { return m_sequencers[index]; }

private:
    std::shared_ptr<const Program> m_image;            // none until attached
    std::vector<std::shared_ptr<Sequencer>> m_sequencers; // in the order started
    int m_startDepth = 0;
};

} // namespace zek::vm
