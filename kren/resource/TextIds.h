/*
 * Holds 32-bit text numbers as compile-time data: named constants first, then two arrays to walk.
 * `all` gathers the named constants, so a new constant needs two edits, its definition and its
 * entry in that array. `screenTexts` lists bare numbers that have no name. Its literals all lie
 * below 0x80000000, so its element type is deduced as int where int has 32 bits, while `all` holds
 * std::uint32_t. A literal from 0x80000000 up would be unsigned, and the mixed list would no
 * longer compile.
 */
#pragma once

// The ids of the texts the game's code asks the text table for by number,
// one constant per use. The content tests check that the compiled text table
// holds each: code that shows a new text adds its id here and its text to
// content/system/text.json. (Texts named by the level, cluster and dialog
// data are checked against those files.)

#include <array>
#include <cstdint>

namespace kren::resource::text_id {

// The numbers are opaque keys: they follow no order and leave gaps. A mistyped digit still
// compiles and simply asks for another number, so copy a value whole and never derive it from a
// neighbour. Being inline, each constant is one entity however many sources include this header.
inline constexpr std::uint32_t battleMenu = 1215871272;
inline constexpr std::uint32_t battleLayoutMenu = 138220358;
inline constexpr std::uint32_t battleLayoutStandard = 948700154;
inline constexpr std::uint32_t battleLayoutWide = 562385472;
// A menu and its choices 0 to 3 have five unrelated numbers. toggle1Choice1 is 438483327 above
// toggle1Choice0, so adding a choice's index to the first id gives no valid choice; code that goes
// by index has to map it to the constants.
inline constexpr std::uint32_t toggle1Menu = 1233246853;
inline constexpr std::uint32_t toggle1Choice0 = 1174833747;
inline constexpr std::uint32_t toggle1Choice1 = 1613317074;
inline constexpr std::uint32_t toggle1Choice2 = 351762045;
inline constexpr std::uint32_t toggle1Choice3 = 734297047;
// The same shape as toggle1, yet with no fixed distance between the groups, and not even the same
// order: here Choice1 (186579153) is smaller than Choice0 (1216974256).
inline constexpr std::uint32_t toggle2Menu = 1351125823;
inline constexpr std::uint32_t toggle2Choice0 = 1216974256;
inline constexpr std::uint32_t toggle2Choice1 = 186579153;
inline constexpr std::uint32_t toggle2Choice2 = 219484284;
inline constexpr std::uint32_t toggle2Choice3 = 1549445415;
inline constexpr std::uint32_t toggle3Menu = 663731113;
inline constexpr std::uint32_t toggle3Choice0 = 69438766;
inline constexpr std::uint32_t toggle3Choice1 = 1692177391;
inline constexpr std::uint32_t toggle3Choice2 = 1285279676;
inline constexpr std::uint32_t toggle3Choice3 = 1207952712;
// This menu has three choices, 0 to 2, where each toggle has four. A loop shared with the toggles
// must stop one earlier here, as there is no constant for index 3.
inline constexpr std::uint32_t tenpaiMenu = 86246807;
inline constexpr std::uint32_t tenpaiChoice0 = 1366550550;
inline constexpr std::uint32_t tenpaiChoice1 = 352499031;
inline constexpr std::uint32_t tenpaiChoice2 = 1887324098;
inline constexpr std::uint32_t tipsOff = 1001970942;
// Two pairs of with and without. Each state has its own number, so switching a state means picking
// the other constant, not changing a flag within one number.
inline constexpr std::uint32_t inviteWithPoints = 1720762932;
inline constexpr std::uint32_t inviteWithoutPoints = 1947917478;
inline constexpr std::uint32_t inviteWithOpenTanyao = 696619089;
inline constexpr std::uint32_t inviteWithoutOpenTanyao = 135284297;
inline constexpr std::uint32_t loadingReconnect = 1686899117;
inline constexpr std::uint32_t loadingRestore = 1000074666;
inline constexpr std::uint32_t achievementAchieved = 454952359;
inline constexpr std::uint32_t achievementNumber = 23974819;
inline constexpr std::uint32_t achievementLastTime = 443484011;
inline constexpr std::uint32_t achievementTime = 1718329335;
// Three ids whose names differ only at the end. All constants here share one plain integer type,
// so the compiler accepts any of them in place of another and a mix-up shows only in the text on
// screen.
inline constexpr std::uint32_t achievementCountLimit = 956705056;
inline constexpr std::uint32_t achievementCountAbove = 549251286;
inline constexpr std::uint32_t achievementCount = 762474143;
inline constexpr std::uint32_t battleChooseTile = 167458674;
inline constexpr std::uint32_t battleConfirmLeave = 1390282253;
inline constexpr std::uint32_t battleAllReady = 766556460;
inline constexpr std::uint32_t startButton = 1417415462;
inline constexpr std::uint32_t startButtonOpen = 1649513865;
inline constexpr std::uint32_t leaveButton = 1219384535;
inline constexpr std::uint32_t leaveButtonCaption = 1788316103;
inline constexpr std::uint32_t offerBadge = 1583227994;
inline constexpr std::uint32_t noticePlayersMissing = 948203325;
inline constexpr std::uint32_t noticeInactive = 244637969;
inline constexpr std::uint32_t creatorLabel = 1605055609;
inline constexpr std::uint32_t creatorDeskLabel = 899956302;
inline constexpr std::uint32_t creatorNameLabel = 1352026389;
inline constexpr std::uint32_t tilesLeft = 1711076306;
inline constexpr std::uint32_t recordButton = 300173456;
inline constexpr std::uint32_t recordButtonClose = 1488142988;
inline constexpr std::uint32_t hanUnit = 1109778350;
// The limit names run in rising order of hand value, but their ids do not: haneman (625858359) is
// smaller than mangan (1650613126). Rank hands by their score, never by comparing these numbers.
inline constexpr std::uint32_t mangan = 1650613126;
inline constexpr std::uint32_t haneman = 625858359;
inline constexpr std::uint32_t baiman = 1380640673;
inline constexpr std::uint32_t hanYakuman = 1278112258;
inline constexpr std::uint32_t fuUnit = 2031321127;
inline constexpr std::uint32_t filterTitle = 335017662;
inline constexpr std::uint32_t gameRecordButton = 493612438;
inline constexpr std::uint32_t followButton = 98142865;
inline constexpr std::uint32_t nextGameCounter = 917948094;
inline constexpr std::uint32_t followCount = 2038836351;
inline constexpr std::uint32_t stonesLacking = 953511964;
inline constexpr std::uint32_t buyButton = 1475753590;
inline constexpr std::uint32_t levelTitle = 419678911;
inline constexpr std::uint32_t levelCurrent = 727230355;
inline constexpr std::uint32_t levelUntilNext = 1278775464;
inline constexpr std::uint32_t levelChange = 131509622;
// Rising and falling have separate ids, so the sign of a change has to select the constant.
inline constexpr std::uint32_t levelPointsRising = 777363743;
inline constexpr std::uint32_t levelPointsFalling = 907268857;

// The title screen's texts.
inline constexpr std::uint32_t titleStartPrompt = 0x7bff89e7;
// These are written in hexadecimal, the ids further up in decimal, but they are the same kind of
// number: 0x3901d730 is 956421936. When looking for a number from elsewhere, search for both
// spellings.
inline constexpr std::uint32_t titleAccountButtons = 0x3901d730;
inline constexpr std::uint32_t titleMigrationCode = 0x60d13fd2;
inline constexpr std::uint32_t titleAccountInfo = 0x10b1e111;
inline constexpr std::uint32_t titleWebPageLabel = 0x5c7dce15;
inline constexpr std::uint32_t titleWebPage = 0x72a5eb11;
inline constexpr std::uint32_t titleVersion = 0x33b74c7f;

// The size and element type are deduced from the entries, so adding a line is enough and no count
// needs care. The compiler reports neither a forgotten constant nor one listed twice: a forgotten
// one still works where it is used, but whatever walks this array passes over it. The array has to
// stay below the constants it names. The title ids come first and the others follow in order of
// declaration, so a position here is not a position in the list above.
inline constexpr std::array all = {
    titleStartPrompt,
    titleAccountButtons,
    titleMigrationCode,
    titleAccountInfo,
    titleWebPageLabel,
    titleWebPage,
    titleVersion,
    battleMenu,
    battleLayoutMenu,
    battleLayoutStandard,
    battleLayoutWide,
    toggle1Menu,
    toggle1Choice0,
    toggle1Choice1,
    toggle1Choice2,
    toggle1Choice3,
    toggle2Menu,
    toggle2Choice0,
    toggle2Choice1,
    toggle2Choice2,
    toggle2Choice3,
    toggle3Menu,
    toggle3Choice0,
    toggle3Choice1,
    toggle3Choice2,
    toggle3Choice3,
    tenpaiMenu,
    tenpaiChoice0,
    tenpaiChoice1,
    tenpaiChoice2,
    tipsOff,
    inviteWithPoints,
    inviteWithoutPoints,
    inviteWithOpenTanyao,
    inviteWithoutOpenTanyao,
    loadingReconnect,
    loadingRestore,
    achievementAchieved,
    achievementNumber,
    achievementLastTime,
    achievementTime,
    achievementCountLimit,
    achievementCountAbove,
    achievementCount,
    battleChooseTile,
    battleConfirmLeave,
    battleAllReady,
    startButton,
    startButtonOpen,
    leaveButton,
    leaveButtonCaption,
    offerBadge,
    noticePlayersMissing,
    noticeInactive,
    creatorLabel,
    creatorDeskLabel,
    creatorNameLabel,
    tilesLeft,
    recordButton,
    recordButtonClose,
    hanUnit,
    mangan,
    haneman,
    baiman,
    hanYakuman,
    fuUnit,
    filterTitle,
    gameRecordButton,
    followButton,
    nextGameCounter,
    followCount,
    stonesLacking,
    buyButton,
    levelTitle,
    levelCurrent,
    levelUntilNext,
    levelChange,
    levelPointsRising,
    levelPointsFalling,
};

// Texts the home screen and the feature windows set by number (all but the
// migration-code entry's default value, which is empty on purpose); named
// constants join the ones above as those screens are built.
inline constexpr std::array screenTexts = {
    0x0f0f2fe8,
    0x3d3766e9,
    0x2ec39b05,
    0x7a962593,
    0x6bf1352a,
    0x48e17f4e,
    0x6f2498ab,
    0x51deb0b0,
    0x030dfa13,
    0x49f7638c,
    0x217dd424,
    0x761e504a,
    0x409e1bf1,
    0x4ea35342,
    0x6ac9d125,
    0x66ce52db,
    0x39b77906,
    0x10da8a35,
    0x467c0ec2,
    0x5ac05c0b,
    0x00e283cd,
    0x6a59f223,
    0x4b396db2,
    0x4dc87c35,
    0x2ff11ccb,
    0x56bb4038,
    0x23ed3617,
    0x5d206a58,
    0x4cbe95f4,
    0x64d51d69,
    0x447da054,
    0x49ae7630,
    0x79f95852,
    0x3ebefa4f,
    0x2a76f1b8,
    0x337fa002,
    0x44789094,
    0x5a1c0537,
    0x2d1b35a1,
    0x4b82485d,
    0x34d9c97b,
    0x6c8ea3fe,
    0x0381b328,
    0x039d5296,
    0x7260281e,
    0x253f773c,
    0x2468eda6,
    0x27d5e6af,
    0x361b7710,
    0x1e938660,
    0x2a85f851,
    0x071e98ba,
    0x17bf8770,
    0x0eb6d6ca,
    0x56253b7b,
    0x7e29bf50,
    0x7bd19efd,
    0x6f395b8a,
    0x15094bfe,
    0x31a9dc0c,
    0x04d27e1f,
    0x35018991,
    0x00effaad,
    0x68a54241,
    0x71ac13fb,
    0x2f5ba2e9,
    0x430e2c53,
    0x4fa74de9,
    0x7f92f2fa,
    0x7166c394,
    0x28d0f317,
    0x4def0154,
    0x059ab7eb,
    0x2d413b2b,
    0x5d339264,
    0x0a7f3887,
    0x144e8d0e,
    0x782d09f7,
    0x6a978545,
    0x5d77609e,
    0x185b5456,
    0x067c0624,
    0x15e1f9f5,
    0x44afa6d3,
    0x6384adae,
    0x60a2bcfd,
    0x24bdfed9,
    0x6984b1d8,
    0x4017a8ee,
    0x4db893f1,
    0x5f892187,
    0x1e589c96,
    0x57e35e5a,
    0x4eea0fe0,
    0x39ed3f76,
    0x016dd3a3,
    0x1a6f076b,
    0x666b9ff7,
    0x39062920,
    0x2d726e9f,
    0x20bce8d6,
    0x1cf2dbfe,
    0x17401c7f,
    0x5495737a,
    0x2481cbd0,
    0x771d06c6,
    0x193abc21,
    0x56a1ee8f,
    0x6f9e1d2e,
    0x4f494922,
    0x6806c174,
};

} // namespace kren::resource::text_id
