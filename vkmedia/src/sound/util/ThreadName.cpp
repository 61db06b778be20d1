/*
 * Shortens the name itself, because pthread_setname_np fails on a longer one instead of cutting
 * it; null changes nothing.
 */
#include "sound/util/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace vk::sound::util {

void setCurrentThreadName(const char* name)
{
    if (!name)
        return;
    char cut[16];
    std::strncpy(cut, name, sizeof cut - 1);
    cut[sizeof cut - 1] = 0;
    pthread_setname_np(pthread_self(), cut);
}

} // namespace vk::sound::util
