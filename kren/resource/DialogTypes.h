#pragma once

// The dialog types the game's code shows by number, one constant per use.
// The content tests check that the compiled dialog table has a row for each:
// code that shows a new dialog adds its type here and its row to
// content/system/dialog.json.

#include <array>
#include <cstdint>

namespace kren::resource::dialog {

// Two texts as parameters {1} and {2}.
inline constexpr std::uint32_t textDialog = 814027140;
// An error without a code text.
inline constexpr std::uint32_t connectionError = 549745556;
inline constexpr std::uint32_t abortFailed = 1052430699;
inline constexpr std::uint32_t gameAborted = 1072920598;
inline constexpr std::uint32_t notRestored = 887333547;
inline constexpr std::uint32_t ready = 1428402549;
// Too few stones for the next game: {1} needed, {2} lacking.
inline constexpr std::uint32_t stonesForNextGame = 1826819528;

inline constexpr std::array all = {
    textDialog,
    connectionError,
    abortFailed,
    gameAborted,
    notRestored,
    ready,
    stonesForNextGame,
};

} // namespace kren::resource::dialog
