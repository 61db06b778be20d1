/*
 * Routes open, read, close and seek to an installed hook or else to the system call. Each call
 * looks up its own hook, so a host whose open hook returns something other than a real descriptor
 * must install the other three too. Only the system open path checks and normalises the name.
 */
#include "sound/FileHooks.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vk::sound {

namespace {

constexpr int kHookOpenFlags = 0x8000; // binary, as the hooks' interface knows it
constexpr int kHookOpenMode = 511;
constexpr std::size_t kMaxPath = 512;

std::atomic<OpenHook> g_open { nullptr };
std::atomic<ReadHook> g_read { nullptr };
std::atomic<CloseHook> g_close { nullptr };
std::atomic<SeekHook> g_seek { nullptr };

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const unsigned char* s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A lead byte promises extra continuation bytes; a sequence cut off by the end of the
        // string fails here before anything past n is read.
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= n || (s[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // Smallest code point that needs each length, indexed by extra. The bytes C0 AF decode to
        // 0x2F with extra 1, below 0x80, so this overlong slash is refused.
        static constexpr std::uint32_t kMin[4] = { 0, 0x80, 0x800, 0x10000 };
        if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

void setOpenHook(OpenHook hook)
{
    g_open.store(hook);
}
void setReadHook(ReadHook hook)
{
    g_read.store(hook);
}
void setCloseHook(CloseHook hook)
{
    g_close.store(hook);
}
void setSeekHook(SeekHook hook)
{
    g_seek.store(hook);
}

// The output is never longer than the input, so 512 bytes and the terminator fit. On failure out
// is an empty string.
bool normaliseSoundPath(const char* path, char (&out)[513])
{
    out[0] = 0;
    if (!path)
        return false;
    const std::size_t n = std::strlen(path);
    if (n > kMaxPath || !validUtf8(reinterpret_cast<const unsigned char*>(path), n))
        return false;
    std::size_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool separator = isSeparator(path[i]);
        // Starting at index 2 keeps a leading pair: "//a//b" becomes "//a/b", and "///a" becomes
        // "//a".
        if (separator && i > 1 && isSeparator(path[i - 1]))
            continue;
        out[w++] = separator ? '/' : path[i];
    }
    out[w] = 0;
    return true;
}

int openSoundFile(const char* path)
{
    // The hook receives the caller's path as it is, neither checked for null nor normalised.
    if (OpenHook hook = g_open.load())
        return hook(path, kHookOpenFlags, kHookOpenMode);
    char normalised[513];
    if (!normaliseSoundPath(path, normalised))
        return -1;
    int fd;
    do {
        fd = ::open(normalised, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -1 : fd;
}

int readSoundFile(int fd, char* buffer, int length)
{
    if (ReadHook hook = g_read.load())
        return hook(fd, buffer, length);
    ssize_t n;
    do {
        n = ::read(fd, buffer, static_cast<std::size_t>(length));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

// Unlike open and read, close is not retried on EINTR: Linux has already released the descriptor,
// and a second close could hit one that another thread has just opened.
void closeSoundFile(int fd)
{
    if (CloseHook hook = g_close.load()) {
        hook(fd);
        return;
    }
    ::close(fd);
}

long long seekSoundFile(int fd, long long offset, int whence)
{
    if (SeekHook hook = g_seek.load())
        return hook(fd, offset, whence);
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<long long>(at);
}

} // namespace vk::sound
