#pragma once

// Every resource file the game opens by name, relative to the data root, one
// group per subsystem. The game's code names these constants rather than
// writing paths of its own, and the content tests check that the compiled
// pack holds a file for each: a missing resource fails the build's tests
// instead of showing a blank screen. A subsystem that opens a new file adds
// its path here and the file's source to content/manifest.json.

#include <array>
#include <string_view>

namespace kren::resource {

namespace text {
inline constexpr std::string_view textTable = "resource/system/text.db";
inline constexpr std::string_view styleTable = "resource/system/textstyle.db";
// Font paths are made from this format and the style table's file stems.
inline constexpr std::string_view fontFormat = "resource/font/%s.ttf";
} // namespace text

namespace ui {
inline constexpr std::string_view dialogTable = "resource/system/dialog.db";
} // namespace ui

namespace client {
inline constexpr std::string_view guideTable = "resource/system/guide.db";
} // namespace client

namespace capture {
inline constexpr std::string_view faceCascade = "resource/capture/haarcascade_frontalface_alt.xml";
} // namespace capture

// The fixed paths above, for checks that walk them all.
inline constexpr std::array fixedPaths = {
    text::textTable,
    text::styleTable,
    ui::dialogTable,
    client::guideTable,
    capture::faceCascade,
};

} // namespace kren::resource
