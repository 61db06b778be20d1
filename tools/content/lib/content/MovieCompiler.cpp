// The "movie" kind: sources are a JSON description and the font. The movie
// shows a text drawn with the font, fading in and out over a dark background
// with a slow light sweep, and carries a soft chord as its sound track.

#include "content/CompilerKinds.h"
#include "content/SoundSynth.h"
#include "content/TextPainter.h"
#include "content/TheoraWriter.h"

#include <algorithm>
#include <cmath>

namespace content::kinds {

std::string compileMovie(const CompileJob& job)
{
    if (job.sources.size() != 2)
        return "a movie takes its description and a font";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    std::vector<std::uint8_t> font;
    if (error = readBytes(job.sources[1], font); !error.empty())
        return error;
    const TextPainter painter(std::move(font));
    if (!painter.ok())
        return "the font is refused: " + job.sources[1].string();

    const int width = document->value("width", 320);
    const int height = document->value("height", 176);
    const int fps = document->value("fps", 15);
    const double seconds = document->value("seconds", 3.0);
    const std::string text = document->value("text", std::string());
    const int textSize = document->value("textSize", 48);
    // Theora codes whole 16 x 16 blocks; a few seconds keep the build fast.
    if (width < 16 || height < 16 || width > 1280 || height > 720 || width % 16 || height % 16 || fps < 1
        || fps > 60 || !(seconds > 0.0 && seconds <= 10.0) || text.empty() || textSize < 8
        || textSize > height)
        return "size, rate, length or text out of range";
    const Coverage title = painter.draw(text, textSize);
    if (title.width == 0 || title.width > width)
        return "the text does not fit the movie";

    TheoraOptions options;
    options.width = width;
    options.height = height;
    options.frames = static_cast<int>(std::lround(seconds * fps));
    options.fpsNumerator = fps;
    options.keyframeInterval = std::min(64, fps * 2);
    options.quality = 40;
    options.audioChannels = 1;
    options.audioRate = 22050;
    const int left = (width - title.width) / 2;
    const int top = (height - title.height) / 2;
    const double fadeIn = 0.8;
    const double fadeOut = 0.6;
    options.sample = [&, frames = options.frames](int f, int p, int x, int y) -> std::uint8_t {
        const double t = static_cast<double>(f) / fps;
        const double shown = std::clamp(std::min(t / fadeIn, (seconds - t) / fadeOut), 0.0, 1.0);
        if (p != 0)
            return p == 1 ? 132 : 124; // a faint warm tint
        // Chroma planes are half size; luma is sampled at full size.
        const double sweep
            = std::exp(-std::pow((x - width * (static_cast<double>(f) / frames)) / (width * 0.15), 2.0));
        const double cover = title.at(x - left, y - top) / 255.0;
        const double luma = 20.0 + 8.0 * sweep + shown * cover * (190.0 + 25.0 * sweep);
        return static_cast<std::uint8_t>(std::clamp(luma, 16.0, 235.0));
    };
    std::vector<Tone> chord;
    for (const double note : { 261.63, 329.63, 392.0, 523.25 })
        chord.push_back({ Wave::Sine, note, 0.0, 0.0, seconds, 0.15, fadeIn, fadeOut + 0.4 });
    const std::vector<std::int16_t> sound = synthesise(chord, seconds + 0.5, options.audioRate);
    options.audio = [&sound](int, long i) {
        return i >= 0 && static_cast<std::size_t>(i) < sound.size()
            ? sound[static_cast<std::size_t>(i)] / 32768.0f
            : 0.0f;
    };
    const std::vector<std::uint8_t> movie = encodeTheora(options);
    if (movie.empty())
        return "the Theora encoder refused the movie";
    return writeBytes(job.output, movie);
}

} // namespace content::kinds
