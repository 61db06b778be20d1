// Preloaded into a program under measurement: counts its buffer swaps and
// notes the monotonic time of the first one in a small file that the
// measuring process maps (path in QV_SWAP_PROBE). The program itself is not
// changed; its swaps go on to the real glXSwapBuffers.

#define _GNU_SOURCE
#include "SwapProbe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFunction)(void* display, unsigned long drawable);

static struct SwapRecord* record(void)
{
    static struct SwapRecord* mapped = NULL;
    static int tried = 0;
    if (!tried) {
        tried = 1;
        const char* path = getenv("QV_SWAP_PROBE");
        const int fd = path ? open(path, O_RDWR) : -1;
        if (fd >= 0) {
            void* at = mmap(NULL, sizeof(struct SwapRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            close(fd);
            if (at != MAP_FAILED)
                mapped = (struct SwapRecord*)at;
        }
    }
    return mapped;
}

void glXSwapBuffers(void* display, unsigned long drawable)
{
    static SwapFunction real = NULL;
    if (!real)
        real = (SwapFunction)dlsym(RTLD_NEXT, "glXSwapBuffers");
    struct SwapRecord* r = record();
    if (r && __atomic_load_n(&r->firstSwapNs, __ATOMIC_RELAXED) == 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        __atomic_store_n(
            &r->firstSwapNs, (unsigned long long)now.tv_sec * 1000000000ull + now.tv_nsec, __ATOMIC_RELEASE);
    }
    if (real)
        real(display, drawable);
    if (r)
        __atomic_add_fetch(&r->swaps, 1, __ATOMIC_RELEASE);
}
