#pragma once
// What the windows' levels share, the feature windows' and the home dialogs': a title, a caption of two
// text lines, a scrolling list, and the clips of their pressed buttons and rows. Here are those ids and
// the look-ups every window makes with them. An id that one window alone looks up stays in that window.
//
// Threads: the frame thread only.

#include <cstdint>
#include <memory>

namespace zek::cluster {
class ClusterObject;
}
namespace kren::cluster {
class ScrollMeshObject;
}

namespace kren::ui {

class UiLevel;

namespace window {

// The title object; its text has the same id.
inline constexpr uint32_t titleNode = 0x66ce52db;
// The caption object (the header of the shop, the achievements and the home dialogs) and its two text
// lines.
inline constexpr uint32_t captionNode = 0x0c49017a;
inline constexpr uint32_t captionFirstMesh = 0x741549de;
inline constexpr uint32_t captionSecondMesh = 0x6ec53a8b;
// The list object; its scroll mesh has the same id.
inline constexpr uint32_t listNode = 0x3c6e41c0;
// A goal row of the achievements and player-level lists: its frame while the goal is ahead and once it
// is reached, the reached mark, and the reward's label, amount and two decorations.
inline constexpr uint32_t goalAheadFrame = 0x04ecb7c1;
inline constexpr uint32_t goalReachedFrame = 0x26aeada5;
inline constexpr uint32_t goalReachedMark = 0x6e6b41b0;
inline constexpr uint32_t rewardLabelMesh = 0x54d2fb8f;
inline constexpr uint32_t rewardAmountMesh = 0x75851661;
inline constexpr uint32_t rewardDecorations[] = { 0x71af7fa0, 0x77d76273 };
// The clips of a pressed button and of a pressed row.
inline constexpr uint32_t pressClip = 0x476566a0;
inline constexpr uint32_t rowPressClip = 0x1a678341;

// The title object gets the title's text; nothing when the level has none.
void setTitle(UiLevel& level);
// The caption's two lines get the texts of those ids; nothing when the level has no caption.
void setCaption(UiLevel& level, uint32_t firstText, uint32_t secondText);
// The list's scroll mesh; empty when the level has none.
std::shared_ptr<cluster::ScrollMeshObject> findList(UiLevel& level);
// The row joins the list, which draws it from then on in place of the cluster manager.
void addToList(cluster::ScrollMeshObject& list, const std::shared_ptr<zek::cluster::ClusterObject>& row);

} // namespace window

} // namespace kren::ui
