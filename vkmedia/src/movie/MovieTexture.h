#pragma once

// The GL texture a clip's frames are drawn from: power-of-two sized (or the
// frame size), created, filled and deleted on the thread that has the GL
// context current (the caller of MovieManager::update). Owns its name.

namespace vk::movie {

class MovieTexture {
public:
    enum class Format { Rgb, Rgba, NoImage };

    MovieTexture() = default;
    ~MovieTexture();
    MovieTexture(const MovieTexture&) = delete;
    MovieTexture& operator=(const MovieTexture&) = delete;

    // Generates the name and, unless NoImage, allocates the image from
    // pixels; linear filtering. False when GL gives no name.
    bool create(int width, int height, Format format, const void* pixels);
    // Replaces the top-left width x height pixels with pixels.
    void upload(int width, int height, Format format, const void* pixels);
    void bind();
    unsigned name() const { return m_name; }

private:
    unsigned m_name = 0;
};

} // namespace vk::movie
