#pragma once

// Names the calling thread for debuggers and for ps/top. Linux keeps at most
// 15 characters; longer names are cut.

namespace vk::sound::util {

void setCurrentThreadName(const char* name);

} // namespace vk::sound::util
