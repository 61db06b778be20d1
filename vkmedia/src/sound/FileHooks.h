#pragma once

// The replaceable file functions of the file provider. A host may install its
// own open, read, close and seek; a null hook means the system call. Hooks
// keep the values of the interface they were written against: open gets
// flags 0x8000 and mode 511.

namespace vk::sound {

using OpenHook = int (*)(const char* path, int flags, int mode);
using ReadHook = int (*)(int fd, char* buffer, int length);
using CloseHook = void (*)(int fd);
using SeekHook = long long (*)(int fd, long long offset, int whence);

void setOpenHook(OpenHook hook);
void setReadHook(ReadHook hook);
void setCloseHook(CloseHook hook);
void setSeekHook(SeekHook hook);

// The normalised form of a UTF-8 path: '\' becomes '/', a separator directly
// after another is dropped except at the first character. False for invalid
// UTF-8 or a path longer than 512 bytes.
bool normaliseSoundPath(const char* path, char (&out)[513]);

// Opens path for reading; a descriptor or a negative error.
int openSoundFile(const char* path);
// Reads up to length bytes; 0 at the end, negative on error.
int readSoundFile(int fd, char* buffer, int length);
void closeSoundFile(int fd);
long long seekSoundFile(int fd, long long offset, int whence);

} // namespace vk::sound
