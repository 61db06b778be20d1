#pragma once
// The main window keeps its client area at the 16:9 shape of the 1280 x 720 design size: the larger
// of the two ratios to the design size wins, so a drag that breaks the shape grows the dimension that
// is too small. Products are taken in single precision and truncated, as the window has always done.

#include <cstdint>
#include <optional>

namespace kren::platform::wx {

struct ClientSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const ClientSize&, const ClientSize&) = default;
};

// Empty for a client area without width or height (a minimised window): nothing changes then.
std::optional<ClientSize> designShapeClientSize(int32_t width, int32_t height);

} // namespace kren::platform::wx
