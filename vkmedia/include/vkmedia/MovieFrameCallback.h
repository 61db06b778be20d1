#pragma once

// Receives a clip's frames on the thread that calls MovieManager::update.
// format 0: R, G, B, 3 bytes a pixel; 1: R, G, B, x; 2: B, G, R, x (the
// fourth byte is 0). pixels are rows of width pixels without gaps, in the
// decoder's row order; width and height are the coded frame size.

namespace vk::movie {

class MovieFrameCallback {
public:
    virtual void onFrame(int format, unsigned char* pixels, int width, int height) = 0;
    virtual ~MovieFrameCallback() = default;
};

} // namespace vk::movie
