/*
 * Renders text through the engine's font face and keeps only the alpha of the resulting pixels as
 * coverage.
 */
#include "content/TextPainter.h"

#include "engine/render/Bitmap.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextStyle.h"

namespace content {

TextPainter::TextPainter(std::vector<std::uint8_t> fontBytes)
    : m_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(fontBytes)))
{
    // The shared pointer goes along with the view of its bytes, so the face can hold on to the
    // data it reads.
    m_face = zek::text::FontFace::create(*m_bytes, 0, m_bytes);
}

TextPainter::~TextPainter() = default;

Coverage TextPainter::draw(std::string_view text, int pixels) const
{
    Coverage out;
    if (!m_face || text.empty())
        return out;
    zek::text::TextStyle style;
    style.size = pixels;
    // Without margins the box holds no border around the text.
    style.marginX = 0;
    style.marginY = 0;
    const auto bitmap = m_face->render(style, text);
    // An empty Coverage, 0 by 0, stands for a refused font, an empty text and a failed rendering
    // alike.
    if (!bitmap)
        return out;
    out.width = bitmap->width();
    out.height = bitmap->height();
    out.values.resize(bitmap->pixelCount());
    for (std::size_t i = 0; i < bitmap->pixelCount(); ++i)
        out.values[i] = bitmap->pixels()[i].a;
    return out;
}

} // namespace content
