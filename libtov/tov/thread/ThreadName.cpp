/*
 * Copies the name into a fixed 16-byte buffer first, since pthread_setname_np refuses a longer
 * name rather than cutting it.
 */
#include "tov/thread/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace tov::thread {

void nameCurrentThread(const char* name)
{
    if (name == nullptr)
        return;
    char cut[16];
    std::strncpy(cut, name, sizeof cut - 1);
    cut[sizeof cut - 1] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

} // namespace tov::thread
