// Runs arbitrary bytes as a sequence image: the first function of the table is started through an
// animation manager (so the animation natives are reached too) and run a few more times.

#include "engine/animation/AnimationManager.h"
#include "engine/util/Duration.h"
#include "engine/vm/Program.h"
#include "engine/vm/Sequencer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto program = zek::vm::Program::create(std::vector<std::uint8_t>(data, data + size));
    if (!program || program->functionCount() == 0) {
        return 0;
    }
    std::uint32_t firstId = 0;
    if (!program->read32(12, firstId)) {
        return 0;
    }
    zek::animation::AnimationManager manager(nullptr);
    manager.setImage(program);
    auto sequencer = manager.start(firstId);
    for (int i = 0; sequencer && i < 3; ++i) {
        sequencer->run();
        sequencer->isExecuting(firstId);
    }
    manager.update(zek::util::Duration{16, 1000});
    return 0;
}
