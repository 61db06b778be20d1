#pragma once

// The movie side of the library: a reference-counted singleton that opens
// Ogg Theora clips and runs everything asked of them in update, on the
// caller's thread (which must have the GL context current when clips use
// textures):
//   MovieManager::createInstance();              // after the sound manager
//   auto* m = MovieManager::getInstance();
//   m->setDataCallbacks(callbacks);
//   IMovieClip* clip = m->openClip("movie/op.ogv", 0, 30);
//   every frame: m->update(seconds); draw clip->getTexture();
//   m->closeClip(clip);
//   MovieManager::releaseInstance();

#include "vkmedia/Export.h"
#include "vkmedia/MovieDataCallbacks.h"

namespace vk::movie {

class IMovieClip;

class VKMEDIA_API MovieManager {
public:
    // Creates the manager on the first call, else adds one reference.
    static void createInstance();
    // The manager, or null.
    static MovieManager* getInstance();
    // Drops one reference; the last one destroys the manager.
    static void releaseInstance();

    MovieManager(const MovieManager&);
    virtual ~MovieManager();
    MovieManager& operator=(const MovieManager&);

    // Device-specific option bits for a model (empty strings match any row).
    virtual int getDeviceFlags(const char* model, const char* key2, const char* key3) = 0;
    virtual void setDefaultFlags(int flags) = 0;
    virtual int getDefaultFlags() = 0;
    // Opens path (read through the data callbacks); a ".vcd" beside a ".ogv"
    // plays as its sound. Null when the clip cannot be made.
    virtual IMovieClip* openClip(const char* path, int flags, int frameQueueSize) = 0;
    // Plays from a copy of size bytes at data; name is the clip's name.
    virtual IMovieClip* openClipFromMemory(
        const char* name, const void* data, int size, int flags, int frameQueueSize)
        = 0;
    // Closes the clip and sets the caller's pointer to null.
    virtual void closeClip(IMovieClip*& clip) = 0;
    virtual void update(float elapsedSeconds) = 0;
    // Clips opened from now on read through a copy of callbacks.
    virtual void setDataCallbacks(const MovieDataCallbacks& callbacks) = 0;
    virtual void setManagerFlag() = 0;

protected:
    MovieManager();
};

} // namespace vk::movie
