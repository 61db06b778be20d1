#include "platform/SampleLoops.h"

#include <algorithm>
#include <cstring>

// Out of line, so that each loop is compiled on its own, where the compiler
// sees that its pointers do not alias: runs of a fixed length that the vector
// width divides, then the rest one by one.

namespace vk::platform::loops {

namespace {

// Calls f(i) for i in 0..n-1, in runs of Run.
template<int Run, class F> void blocked(int n, F&& f)
{
    int i = 0;
    for (; i + Run <= n; i += Run)
        for (int j = 0; j < Run; ++j)
            f(i + j);
    for (; i < n; ++i)
        f(i);
}

} // namespace

void scale(std::int16_t* __restrict samples, int count, float gain)
{
    // A gain within 0..1 keeps every product within the 16-bit range, so the
    // clamp changes nothing and the loop is a plain multiply.
    if (gain >= 0.0f && gain <= 1.0f) {
        blocked<16>(count, [&](int i) { samples[i] = static_cast<std::int16_t>(gain * samples[i]); });
        return;
    }
    blocked<16>(count, [&](int i) {
        samples[i] = static_cast<std::int16_t>(std::min(std::max(gain * samples[i], -32768.0f), 32767.0f));
    });
}

void panStereo(const std::int16_t* __restrict in, std::int16_t* __restrict out, int values, float g, float h)
{
    blocked<8>(values / 2, [&](int f) {
        out[2 * f] = static_cast<std::int16_t>(in[2 * f] * g);
        out[2 * f + 1] = static_cast<std::int16_t>(in[2 * f + 1] * h);
    });
}

void panMono(const std::int16_t* __restrict in, std::int16_t* __restrict out, int count, float g, float h)
{
    blocked<8>(count, [&](int i) {
        out[2 * i] = static_cast<std::int16_t>(in[i] * g);
        out[2 * i + 1] = static_cast<std::int16_t>(in[i] * h);
    });
}

void addPcm16(const std::uint8_t* __restrict bytes, float* __restrict mix, int values)
{
    blocked<16>(values, [&](int i) {
        std::int16_t v;
        std::memcpy(&v, bytes + 2 * i, 2);
        mix[i] += v / 32768.0f;
    });
}

// The rounding adds ±0.5 and truncates: exact here, as a float scaled by
// 32768 has too few digits for the sum to round.
void writePcm16(const float* __restrict mix, std::uint8_t* __restrict bytes, int values)
{
    blocked<8>(values, [&](int i) {
        const double x = std::clamp(static_cast<double>(mix[i]), -1.0, 1.0) * 32768.0;
        const int r = static_cast<int>(x + (x < 0.0 ? -0.5 : 0.5));
        const auto s = static_cast<std::int16_t>(std::clamp(r, -32768, 32767));
        std::memcpy(bytes + 2 * i, &s, 2);
    });
}

} // namespace vk::platform::loops
