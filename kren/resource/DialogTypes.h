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
// The final standings' follow button: the follow list is full, or the follow failed otherwise.
inline constexpr std::uint32_t followListFull = 1915710230;
inline constexpr std::uint32_t followFailed = 763237348;

// Home and title screens: notices of follows, offers and entry checks.
inline constexpr std::uint32_t followMaxRaisable = 0x59baada6;
inline constexpr std::uint32_t followLimit = 0x359fcfd9;
inline constexpr std::uint32_t offerStonesLacking = 0x07fa91d1;
inline constexpr std::uint32_t assetsLacking = 0x72c370c4;
inline constexpr std::uint32_t feeStonesLacking = 0x7eabbd87;
inline constexpr std::uint32_t feeLackingWithStones = 0x29f90d88;
inline constexpr std::uint32_t feeLacking = 0x3848c644;
inline constexpr std::uint32_t setProfilePicture = 0x72658104;
inline constexpr std::uint32_t removedForInactivity = 0x049b6640;
inline constexpr std::uint32_t offerWaiting = 0x0f581cc1;
// Error dialogs and the account-service versions the home screen remaps them to.
inline constexpr std::uint32_t loginFailed = 0x41189128;
inline constexpr std::uint32_t loginFailedAccountService = 0x3592fac1;
inline constexpr std::uint32_t disconnected = 0x7389a158;
inline constexpr std::uint32_t disconnectedAccountService = 0x0a784ecf;
inline constexpr std::uint32_t sessionExpired = 0x4342b6dd;
inline constexpr std::uint32_t sessionExpiredAccountService = 0x45dee5d3;
inline constexpr std::uint32_t accountMissing = 0x5169c35a;
inline constexpr std::uint32_t accountMissingAccountService = 0x0663c783;
// Title screen: the migration confirmation, the account-service offer, the notices of the login chain,
// the terms (an error dialog) and the two further error dialogs that offer a new account.
inline constexpr std::uint32_t migrationConfirm = 0x51b390bd;
inline constexpr std::uint32_t accountServiceOffer = 0x06b51d11;
inline constexpr std::uint32_t accountServiceNew = 0x1196de97;
inline constexpr std::uint32_t accountServiceUnlinked = 0x09f6b6d3;
inline constexpr std::uint32_t termsQuestion = 0x5a492b89;
inline constexpr std::uint32_t accountUnconfirmed = 0x3753a69c;
inline constexpr std::uint32_t accountServiceUnconfirmed = 0x07ee4a67;

// An invitation to a table: nine parameters of the invite.
inline constexpr std::uint32_t invitation = 739327783;
// Errors with a code text of their own; each yes button runs a command.
inline constexpr std::uint32_t serverErrorU003 = 1391571043;
inline constexpr std::uint32_t maintenanceF307 = 1604918222;
inline constexpr std::uint32_t noAccountN000 = 1836502930;
// Questions whose yes button runs a command: shop, another game, home, install page.
inline constexpr std::uint32_t openShopQuestion = 1277263091;
inline constexpr std::uint32_t againInAreaQuestion = 2000119237;
inline constexpr std::uint32_t backHome = 952103671;
inline constexpr std::uint32_t installQuestion = 1654019871;

inline constexpr std::array all = {
    textDialog,
    connectionError,
    abortFailed,
    gameAborted,
    notRestored,
    ready,
    stonesForNextGame,
    followListFull,
    followFailed,
    followMaxRaisable,
    followLimit,
    offerStonesLacking,
    assetsLacking,
    feeStonesLacking,
    feeLackingWithStones,
    feeLacking,
    setProfilePicture,
    removedForInactivity,
    offerWaiting,
    loginFailed,
    loginFailedAccountService,
    disconnected,
    disconnectedAccountService,
    sessionExpired,
    sessionExpiredAccountService,
    accountMissing,
    accountMissingAccountService,
    migrationConfirm,
    accountServiceOffer,
    accountServiceNew,
    accountServiceUnlinked,
    termsQuestion,
    accountUnconfirmed,
    accountServiceUnconfirmed,
    invitation,
    serverErrorU003,
    maintenanceF307,
    noAccountN000,
    openShopQuestion,
    againInAreaQuestion,
    backHome,
    installQuestion,
};

} // namespace kren::resource::dialog
