#pragma once
// The node, mesh and clip ids of the home levels (content/ui/home_v2) that more than one of the home
// UI's files look up, one name each, after what the object is. An id that one file alone looks up
// stays in that file; the clips every 2D element plays are resource::scene::clip.

#include "kren/resource/SceneIds.h"

#include <cstdint>

namespace kren::home_v2 {

// Buttons of the home level.
inline constexpr uint32_t ownProfileButton = 0x238c5e6f;
inline constexpr uint32_t playerLevelButton = 0x15179a07;
inline constexpr uint32_t ratingRankingButton = 0x79322fc1;
inline constexpr uint32_t areaRankingsButton = 0x1a9ad758;
inline constexpr uint32_t guideButton = 0x68e16f96;
inline constexpr uint32_t previousFollowPageButton = 0x4a72578d;
inline constexpr uint32_t nextFollowPageButton = 0x72bfcfe4;

// The selected area's panel and the received-offers mark.
inline constexpr uint32_t areaPanelNode = 0x2d08ecaf;
inline constexpr uint32_t receivedOffersNode = 0x757f45e9;

// A tab level's back button, which also carries the tab's title (a text of the same id), and its
// caption.
inline constexpr uint32_t tabBackButton = 0x66ce52db;
// The follow tab's back button: a node of its own id, carrying the same title text.
inline constexpr uint32_t followBackButton = 0x0210d235;
inline constexpr uint32_t tabCaptionNode = 0x229600f8;

// Meshes of the desk button and the area panel: the lock and open marks, the stone mark and the fee.
inline constexpr uint32_t lockMesh = 0x1d04924a;
inline constexpr uint32_t openMesh = 0x763953e8;
inline constexpr uint32_t stoneIconMesh = 0x14fd9e2b;
inline constexpr uint32_t feeMesh = 0x76c4f185;

// The level icon of the player-level button and of a user cell.
inline constexpr uint32_t levelIconMesh = 0x0c1df4c4;

// The other meshes of a user cell (a ranking row, a follow row).
inline constexpr uint32_t userNameMesh = 0x467c0ec2;
inline constexpr uint32_t userCommentMesh = 0x409e1bf1;
inline constexpr uint32_t userOfferedMesh = 0x42e06877;
inline constexpr uint32_t userFollowedMesh = 0x394d3b33;
inline constexpr uint32_t userUnusedMarkMesh = 0x0497d322;
inline constexpr uint32_t userOnlineMesh = 0x4f4bc1a9;

// The looks of a button that can be pressed (it rests in the common shown clip) and of one that cannot.
inline constexpr uint32_t enabledClip = resource::scene::clip::shown;
inline constexpr uint32_t disabledClip = 0x1baf04cc;

} // namespace kren::home_v2
