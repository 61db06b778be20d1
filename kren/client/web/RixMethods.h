/*
 * Gives each web API method name one compile-time constant, which the request builders in
 * RixMethods.cpp pass on to become the request header. The text itself is what counts: it is sent
 * as it stands, and the reply table in RixDispatch.cpp looks it up by exact match against its own
 * literals. A new method therefore needs a constant, a place in the list at the end, and a table
 * row if its reply must be read. The separate namespace keeps the constants apart from RixClient's
 * member functions of the same names.
 */
#pragma once
// The names of the web API's methods: one request header "method" each, and the key of the reply table.

#include <string_view>

namespace kren::client::method {

// Has no row in the reply table, like removeFollow; the client's follow list is replaced when a
// getFollow reply is handled.
inline constexpr std::string_view appendFollow = "appendFollow";
inline constexpr std::string_view checkShopOrder = "checkShopOrder";
inline constexpr std::string_view editUserInfo = "editUserInfo";
inline constexpr std::string_view getAchievement = "getAchievement";
inline constexpr std::string_view getAlbum = "getAlbum";
inline constexpr std::string_view getAlbumImage = "getAlbumImage";
inline constexpr std::string_view getFollow = "getFollow";
inline constexpr std::string_view getIcon = "getIcon";
inline constexpr std::string_view getNote = "getNote";
inline constexpr std::string_view getPriorNote = "getPriorNote";
inline constexpr std::string_view getProfileImage = "getProfileImage";
inline constexpr std::string_view getRanking = "getRanking";
inline constexpr std::string_view getShopList = "getShopList";
inline constexpr std::string_view getUserInfo = "getUserInfo";
inline constexpr std::string_view linkVoskid = "linkVoskid";
inline constexpr std::string_view loadAchievement = "loadAchievement";
inline constexpr std::string_view loadPlayerLevelMasters = "loadPlayerLevelMasters";
// Sent through a LoadUserInfoJob rather than the common queueing path, and absent from the reply
// table.
inline constexpr std::string_view loadUserInfo = "loadUserInfo";
inline constexpr std::string_view logout = "logout";
// Known to the web API; nothing sends it.
inline constexpr std::string_view modifyParam = "modifyParam";
inline constexpr std::string_view orderShopItem = "orderShopItem";
inline constexpr std::string_view purchaseHCShop = "purchaseHCShop";
inline constexpr std::string_view removeFollow = "removeFollow";
inline constexpr std::string_view setAchievementMarker = "setAchievementMarker";
inline constexpr std::string_view setAlbumMarker = "setAlbumMarker";
inline constexpr std::string_view setInfoMarker = "setInfoMarker";
inline constexpr std::string_view setNoteMarker = "setNoteMarker";
inline constexpr std::string_view setPriorNoteMarker = "setPriorNoteMarker";
// Serves both upload and reset; the presence of the "image" member tells them apart.
inline constexpr std::string_view setProfileImage = "setProfileImage";
inline constexpr std::string_view setShopMarker = "setShopMarker";
// Its reply releases a login parked in the session.
inline constexpr std::string_view updatePurchaseUserId = "updatePurchaseUserId";

// Every method, in alphabetical order.
inline constexpr std::string_view all[] = { appendFollow, checkShopOrder, editUserInfo, getAchievement,
    getAlbum, getAlbumImage, getFollow, getIcon, getNote, getPriorNote, getProfileImage, getRanking,
    getShopList, getUserInfo, linkVoskid, loadAchievement, loadPlayerLevelMasters, loadUserInfo, logout,
    modifyParam, orderShopItem, purchaseHCShop, removeFollow, setAchievementMarker, setAlbumMarker,
    setInfoMarker, setNoteMarker, setPriorNoteMarker, setProfileImage, setShopMarker, updatePurchaseUserId };

} // namespace kren::client::method
