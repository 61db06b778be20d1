#pragma once

// Names the calling thread after its job, so that top -H, ps -L and debuggers
// tell the threads apart. Linux keeps at most 15 characters; longer names are
// cut.

namespace tov::thread {

void nameCurrentThread(const char* name);

} // namespace tov::thread
