#pragma once
// A plain pixel buffer in main memory: rows top to bottom, each row left to right,
// no gaps. `Bitmap` holds RGBA pixels; the 8-bit instance holds glyph coverage.
// Bitmaps may be made and filled on any thread; once handed over they are not
// shared between threads.

#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>

namespace zek::render {

// R, G, B, A in this byte order; as a little-endian u32 the alpha is the top byte.
struct Pixel {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    friend bool operator==(const Pixel&, const Pixel&) = default;
};
static_assert(sizeof(Pixel) == 4);

namespace detail {

template <typename Element>
class Bitmap {
public:
    // Pixels are not initialised. Callers bound the size first (makeBitmap does).
    Bitmap(int32_t width, int32_t height)
        : m_width(width), m_height(height),
          m_pixels(new Element[static_cast<size_t>(width) * static_cast<size_t>(height)])
    {
    }
    virtual ~Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    glm::ivec2 size() const { return { m_width, m_height }; }
    size_t pixelCount() const { return static_cast<size_t>(m_width) * static_cast<size_t>(m_height); }
    Element* pixels() { return m_pixels.get(); }
    const Element* pixels() const { return m_pixels.get(); }
    Element& at(int32_t x, int32_t y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    const Element& at(int32_t x, int32_t y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

private:
    int32_t m_width;
    int32_t m_height;
    std::unique_ptr<Element[]> m_pixels;
};

} // namespace detail

class Bitmap : public detail::Bitmap<Pixel> {
public:
    using detail::Bitmap<Pixel>::Bitmap;
};

using CoverageBitmap = detail::Bitmap<unsigned char>;

} // namespace zek::render
