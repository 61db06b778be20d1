#pragma once

// What the task pool runs: one update of a work item (a sound object).

namespace vk::sound::util {

class ISoundTaskExecutable {
public:
    // Answers 1 when the item has finished its life, else 0.
    virtual int update() = 0;
    virtual ~ISoundTaskExecutable() = default;
};

// One entry of a batch: the item and the result of its update.
struct SoundTaskItem {
    ISoundTaskExecutable* executable = nullptr;
    int result = 0;
};

} // namespace vk::sound::util
