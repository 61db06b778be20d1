#include "kren/text/TextStyle.h"

namespace kren::text {

void TextStyle::setOutline(int32_t pixels)
{
    outline = pixels;
    updateMargins();
}

void TextStyle::setUnderline(int32_t pixels)
{
    underline = pixels;
    updateMargins();
}

void TextStyle::updateMargins()
{
    // 64-bit sums: the table's values are not trusted to be small.
    const int64_t x = outline > 0 ? int64_t { outline } + 1 : 0;
    const int64_t y = outline > 0 || underline > 0 ? int64_t { outline } + underline + 1 : 0;
    marginX = static_cast<int32_t>(x > INT32_MAX ? INT32_MAX : x);
    marginY = static_cast<int32_t>(y > INT32_MAX ? INT32_MAX : (y < 0 ? 0 : y));
}

} // namespace kren::text
