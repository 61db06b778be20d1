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

namespace title {
inline constexpr std::uint32_t startArea = 0x65dda29b;
inline constexpr std::uint32_t startPrompt = 0x7bff89e7;
inline constexpr std::uint32_t migrationButton = 0x45db3224;
inline constexpr std::uint32_t accountInfoButton = 0x35bbece7;
inline constexpr std::uint32_t accountButtonsAgain = 0x60274c0f;
inline constexpr std::uint32_t webPageButton = 0x5c7dce15;
inline constexpr std::uint32_t webPageLabel = 0x0b24d339;
inline constexpr std::uint32_t versionLabel = 0x6bf69a5e;
inline constexpr std::uint32_t emptiedLabel = 0x39c73583;
inline constexpr std::uint32_t startEffect = 0x520a9d64;
inline constexpr std::uint32_t introGroup = 0x350e9746;
inline constexpr std::uint32_t startGroup = 0x6ed68f67;
inline constexpr std::uint32_t hiddenGroup = 0x46ac688b;
inline constexpr std::uint32_t pressClip = 0x476566a0;
inline constexpr std::uint32_t settledClip = 0x39006d2a;
inline constexpr std::uint32_t enabledClip = 0x508b4a29;
inline constexpr std::uint32_t disabledClip = 0x12ce3c86;
inline constexpr std::uint32_t effectPlayClip = 0x44a951f4;
inline constexpr std::uint32_t effectRestClip = 0x3cc6bbef;
inline constexpr std::uint32_t effectRestOtherClip = 0x7e299974;
inline constexpr std::array objects = { startArea, startPrompt, migrationButton, accountInfoButton,
    accountButtonsAgain, webPageButton, webPageLabel, versionLabel, emptiedLabel, startEffect };
inline constexpr std::array buttons
    = { startArea, migrationButton, accountInfoButton, accountButtonsAgain, webPageButton };
inline constexpr std::array withText = { startPrompt, migrationButton, accountInfoButton, accountButtonsAgain,
    webPageLabel, versionLabel, emptiedLabel };
inline constexpr std::array groups = { introGroup, startGroup, hiddenGroup };
} // namespace title

namespace achievementPop {
inline constexpr std::uint32_t pop = 1910965473;
inline constexpr std::uint32_t headingMesh = 1858419339;
inline constexpr std::uint32_t numberMesh = 1521601920;
inline constexpr std::uint32_t nameMesh = 2023408447;
inline constexpr std::uint32_t iconMesh = 2120465156;
inline constexpr std::uint32_t gradeMesh = 1336776419;
inline constexpr std::uint32_t timeMesh = 203917891;
inline constexpr std::uint32_t countMesh = 1526363607;
inline constexpr std::array textMeshes = { headingMesh, numberMesh, nameMesh, timeMesh, countMesh };
inline constexpr std::array pictureMeshes = { iconMesh, gradeMesh };
} // namespace achievementPop

namespace notice {
inline constexpr std::uint32_t banner = 427047553;
} // namespace notice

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
