#include "engine/platform/wx/TextRenderer.h"

#include "engine/platform/wx/ToBitmap.h"
#include "engine/render/BitmapOps.h"
#include "engine/text/DefaultTextRenderer.h"
#include "engine/text/TextStyle.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

namespace zek::platform::wx {

namespace {

// The text drawn white at the margins of a bitmap just large enough for it;
// an invalid bitmap when the text has no extent or would be too large.
wxBitmap drawTextToBitmap(const wxString& text, wxPoint margin, const wxFont& font)
{
    wxMemoryDC dc;
    // Measuring needs a target on some platforms; one pixel serves.
    wxBitmap probe(1, 1);
    dc.SelectObject(probe);
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(text);
    dc.SelectObject(wxNullBitmap);
    if (extent.x <= 0 && extent.y <= 0) {
        return {};
    }
    const int64_t width = int64_t { extent.x } + 2 * int64_t { margin.x };
    const int64_t height = int64_t { extent.y } + 2 * int64_t { margin.y };
    if (width <= 0 || height <= 0 || width > render::maxDecodedEdge || height > render::maxDecodedEdge
        || static_cast<uint64_t>(width * height) > render::maxDecodedPixels) {
        return {};
    }
    wxBitmap bitmap(static_cast<int>(width), static_cast<int>(height), wxBITMAP_SCREEN_DEPTH);
    dc.SelectObject(bitmap);
    // A fresh bitmap holds whatever the platform left in it: fill it, so the
    // pixels the text does not cover come out black.
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(text, margin);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

std::shared_ptr<render::Bitmap> TextRenderer::render(const text::TextStyle& style, std::string_view text)
{
    if (wxTheApp == nullptr || style.size <= 0 || style.size > render::maxDecodedEdge || style.marginX < 0
        || style.marginY < 0) {
        return {};
    }
    const wxFont font(wxSize(style.size, style.size), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
        wxFONTWEIGHT_NORMAL, false, wxEmptyString, wxFONTENCODING_DEFAULT);
    const wxString wide = wxString::FromUTF8(text.data(), text.size());
    const wxBitmap bitmap = drawTextToBitmap(wide, wxPoint(style.marginX, style.marginY), font);
    if (!bitmap.IsOk()) {
        return {};
    }
    return toBitmap(bitmap.ConvertToImage());
}

} // namespace zek::platform::wx

namespace zek::text {

std::shared_ptr<TextRenderer> createDefaultTextRenderer(TextManager* manager)
{
    return std::make_shared<platform::wx::TextRenderer>(manager);
}

} // namespace zek::text
