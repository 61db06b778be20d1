#pragma once

// The ids of the texts the game's code asks the text table for by number,
// one constant per use. The content tests check that the compiled text table
// holds each: code that shows a new text adds its id here and its text to
// content/system/text.json. (Texts named by the level, cluster and dialog
// data are checked against those files.)

#include <array>
#include <cstdint>

namespace kren::resource::text_id {

inline constexpr std::uint32_t battleMenu = 1215871272;
inline constexpr std::uint32_t battleLayoutMenu = 138220358;
inline constexpr std::uint32_t battleLayoutStandard = 948700154;
inline constexpr std::uint32_t battleLayoutWide = 562385472;
inline constexpr std::uint32_t toggle1Menu = 1233246853;
inline constexpr std::uint32_t toggle1Choice0 = 1174833747;
inline constexpr std::uint32_t toggle1Choice1 = 1613317074;
inline constexpr std::uint32_t toggle1Choice2 = 351762045;
inline constexpr std::uint32_t toggle1Choice3 = 734297047;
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
inline constexpr std::uint32_t tenpaiMenu = 86246807;
inline constexpr std::uint32_t tenpaiChoice0 = 1366550550;
inline constexpr std::uint32_t tenpaiChoice1 = 352499031;
inline constexpr std::uint32_t tenpaiChoice2 = 1887324098;
inline constexpr std::uint32_t tipsOff = 1001970942;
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
inline constexpr std::uint32_t levelPointsRising = 777363743;
inline constexpr std::uint32_t levelPointsFalling = 907268857;

inline constexpr std::array all = {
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

} // namespace kren::resource::text_id
