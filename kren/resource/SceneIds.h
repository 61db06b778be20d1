#pragma once

// The node and cluster-object ids the game's code looks up in the screens'
// level and cluster files, one group per screen. The content tests check that
// the compiled files hold each: code that looks up a new node adds its id
// here and the node to the screen's source in content/ui.

#include <array>
#include <cstdint>

namespace kren::resource::scene {

namespace dialog {
inline constexpr std::uint32_t background = 72965130;
inline constexpr std::uint32_t frame = 1612174893;
inline constexpr std::uint32_t title = 1445967758;
inline constexpr std::uint32_t messageList = 115609971;
inline constexpr std::uint32_t closeButton = 1226837057;
inline constexpr std::uint32_t yesButton = 113955767;
inline constexpr std::uint32_t noButton = 1456777173;
inline constexpr std::uint32_t messageText = 814027140;
// The list area's mesh in the message list frame.
inline constexpr std::uint32_t messageListMesh = 1013858752;
inline constexpr std::array objects
    = { background, frame, title, messageList, closeButton, yesButton, noButton, messageText };
inline constexpr std::array buttons = { closeButton, yesButton, noButton };
inline constexpr std::array withText = { title, closeButton, yesButton, noButton, messageText };
} // namespace dialog

namespace loading {
inline constexpr std::uint32_t mark = 1972482547;
inline constexpr std::uint32_t reconnectText = 1096946240;
inline constexpr std::uint32_t restoreText = 1773973979;
inline constexpr std::array nodes = { mark, reconnectText, restoreText };
inline constexpr std::array withText = { reconnectText, restoreText };
} // namespace loading

namespace logo {
inline constexpr std::uint32_t movieObject = 0x3a218b7e;
// The movie mesh's key in the movie object (its mesh type is 0x3a218b7e too).
inline constexpr std::uint32_t movieMesh = 0x0ba9cab8;
inline constexpr std::uint32_t skipArea = 0x2f5b7be2;
inline constexpr std::array nodes = { movieObject, skipArea };
} // namespace logo

// The clips every 2D element plays.
namespace clip {
inline constexpr std::uint32_t appear = 1351305769;
inline constexpr std::uint32_t shown = 1148962257;
inline constexpr std::uint32_t disappear = 1373494894;
inline constexpr std::uint32_t gone = 1019657199;
inline constexpr std::uint32_t pressed = 1892743335;
inline constexpr std::array all = { appear, shown, disappear, gone, pressed };
} // namespace clip

} // namespace kren::resource::scene
