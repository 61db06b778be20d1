/*
 * Gives each effect id a compile-time name and then gathers the same ids into one array that a
 * check can loop over. Playing code needs just the single constant, while a walk over the whole
 * set goes through the array, so the two parts have to be kept in step by hand. Nothing here opens
 * the archive or holds state; the numbers are plain keys, neither consecutive nor sorted, so a new
 * one can't be worked out from its neighbours.
 */
#pragma once

// The ids of the sound effects the game plays from the effect archive
// (sound::effectArchive in ResourcePaths.h), one constant per use. The content tests
// check that the compiled archive holds a decodable sound for each: code
// that plays a new effect adds its id here and its sound to
// content/sound/se.json.

#include <array>
#include <cstdint>

namespace kren::resource::effect {

inline constexpr std::uint32_t openAProfile = 68340769;
inline constexpr std::uint32_t dialogOpens = 1930820791;
inline constexpr std::uint32_t dialogYes = 1836149012;
// One id under a name that covers two uses: a new number here changes the sound for both.
inline constexpr std::uint32_t dialogNoOrClose = 443963778;
inline constexpr std::uint32_t achievementPop = 1899441707;
inline constexpr std::uint32_t riichiStickPlaced = 266485331;
inline constexpr std::uint32_t proPlayerJoins = 19650202;
inline constexpr std::uint32_t playerJoins = 1786298824;
inline constexpr std::uint32_t nextBattleSetUp = 1954035886;
inline constexpr std::uint32_t callDeclinedByRightClick = 1141433461;
inline constexpr std::uint32_t prompt = 856675555;
inline constexpr std::uint32_t buttonOrHintOn = 1983809271;
inline constexpr std::uint32_t hintOffOrCancel = 1865930573;
inline constexpr std::uint32_t panelConfirmed = 127277135;
inline constexpr std::uint32_t countdownFigure = 105255555;
inline constexpr std::uint32_t startRequested = 20559457;
inline constexpr std::uint32_t handDealt = 1130700908;
inline constexpr std::uint32_t handOpened = 526197698;
inline constexpr std::uint32_t meldCalled = 1750733652;
inline constexpr std::uint32_t tileDrawn = 106197624;
inline constexpr std::uint32_t tileLandsOnTheTable = 1901282030;
inline constexpr std::uint32_t callCandidateRemoved = 1861598586;
inline constexpr std::uint32_t doraShown = 878842106;
inline constexpr std::uint32_t winningHandShown = 405858267;
inline constexpr std::uint32_t resultRow = 16505942;
inline constexpr std::uint32_t resultCloses = 2013064384;
inline constexpr std::uint32_t resultRestored = 435326444;
inline constexpr std::uint32_t filterChosen = 1807395839;
// Shared by two unrelated uses, so giving one of them its own sound means adding a second
// constant, not editing this number.
inline constexpr std::uint32_t stampRemovedOrLevelCounterStep = 47779530;
inline constexpr std::uint32_t stampAdded = 482188137;
inline constexpr std::uint32_t levelUp = 74883300;
inline constexpr std::uint32_t levelDown = 1749578671;
inline constexpr std::uint32_t listItemChosen = 58656824;
inline constexpr std::uint32_t toggleOn = 95734483;
inline constexpr std::uint32_t pageTurned = 103816893;
inline constexpr std::uint32_t toggleOff = 1924397637;

// Element type and length are deduced from the list, so every entry must be the same type,
// std::uint32_t. The 36 constants above give a size of 36, and a 37th entry raises it with no
// count to edit. A constant left out still compiles and can be played, but a loop over this array
// passes it by. The order matches the declarations, which makes a gap easy to spot.
inline constexpr std::array all = {
    openAProfile,
    dialogOpens,
    dialogYes,
    dialogNoOrClose,
    achievementPop,
    riichiStickPlaced,
    proPlayerJoins,
    playerJoins,
    nextBattleSetUp,
    callDeclinedByRightClick,
    prompt,
    buttonOrHintOn,
    hintOffOrCancel,
    panelConfirmed,
    countdownFigure,
    startRequested,
    handDealt,
    handOpened,
    meldCalled,
    tileDrawn,
    tileLandsOnTheTable,
    callCandidateRemoved,
    doraShown,
    winningHandShown,
    resultRow,
    resultCloses,
    resultRestored,
    filterChosen,
    stampRemovedOrLevelCounterStep,
    stampAdded,
    levelUp,
    levelDown,
    listItemChosen,
    toggleOn,
    pageTurned,
    toggleOff,
};

} // namespace kren::resource::effect
