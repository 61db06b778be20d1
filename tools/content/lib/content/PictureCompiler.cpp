// The picture kinds, each a ".bin" payload of a BMP keyed by its name stem.
// "piece-mask": the album's cover for a picture of which `pieces` of 8 are
// held: the picture is cut into 8 pieces (2 rows of 4) and every piece not
// held is covered with the cover colour, the held ones left clear. "frame":
// a border of a colour around a clear middle, with rounded corners.

#include "content/Canvas.h"
#include "content/CompilerKinds.h"
#include "content/PayloadWriter.h"
#include "content/PictureWriter.h"

#include <algorithm>
#include <cmath>

namespace content::kinds {

namespace {

std::string writePayloadPicture(const CompileJob& job, const Canvas& canvas)
{
    const auto encoded
        = encodePayload(job.outputStem, writeBmp(canvas.width(), canvas.height(), canvas.pixels()));
    if (!encoded)
        return "cannot encode the picture";
    return writeBytes(job.output, *encoded);
}

bool sizeInRange(int width, int height)
{
    return width >= 4 && height >= 4 && width <= 1024 && height <= 1024;
}

} // namespace

std::string compilePieceMask(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a piece mask takes one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    const int width = document->value("width", 64);
    const int height = document->value("height", 64);
    const int pieces = document->value("pieces", 1);
    const auto cover = parseColour(document->value("cover", std::string("#202028e0")));
    if (!sizeInRange(width, height) || pieces < 0 || pieces > 8 || !cover)
        return "size, piece count or cover colour out of range";
    Canvas canvas(width, height, Colour { 0, 0, 0, 0 });
    // Pieces are taken in reading order; a thin seam between covered pieces
    // shows the cut.
    for (int piece = pieces; piece < 8; ++piece) {
        const double x0 = (piece % 4) * width / 4.0;
        const double y0 = (piece / 4) * height / 2.0;
        canvas.fillRect(x0 + 0.5, y0 + 0.5, x0 + width / 4.0 - 0.5, y0 + height / 2.0 - 0.5, *cover);
    }
    return writePayloadPicture(job, canvas);
}

std::string compileFrame(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "a frame takes one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    const int width = document->value("width", 128);
    const int height = document->value("height", 128);
    const double border = document->value("border", 6.0);
    const double corner = document->value("corner", 12.0);
    const auto colour = parseColour(document->value("colour", std::string("#ffffff")));
    if (!sizeInRange(width, height) || !(border > 0.0) || border * 2 >= std::min(width, height)
        || corner < 0.0 || !colour)
        return "size, border, corner or colour out of range";
    Canvas canvas(width, height, Colour { 0, 0, 0, 0 });
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Distance to the rounded outline, inside positive.
            const double px = x + 0.5, py = y + 0.5;
            const double dx = std::max({ corner - px, px - (width - corner), 0.0 });
            const double dy = std::max({ corner - py, py - (height - corner), 0.0 });
            const double inside = corner - std::hypot(dx, dy);
            const double edge = std::min({ px, py, width - px, height - py });
            const double depth = dx > 0.0 && dy > 0.0 ? inside : edge;
            if (depth > 0.0 && depth < border)
                canvas.fillRect(x, y, x + 1, y + 1, *colour);
        }
    return writePayloadPicture(job, canvas);
}

} // namespace content::kinds
