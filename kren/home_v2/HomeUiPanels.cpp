// The steps the home UI hands on to the panels, lists and dialogs of the home screen that are not built
// yet: the follow list and follow tab, the ranking panels, the prior notes and level-up dialog, and the
// note, album and option dialogs. The status panels are in HomeUiStatus.cpp, the area list and area
// choice in HomeUiAreas.cpp. Each does nothing (or answers "no") until its panel exists, so the routing and
// the click dispatch that call them are complete now.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

namespace kren::home_v2 {

// --- ranking panels
void HomeUi::onRanking(const zek::event::Event& /*ranking*/)
{
}
void HomeUi::onOnlineUsers(const zek::event::Event& /*online*/)
{
}
void HomeUi::onUserUpdated(const std::shared_ptr<client::UserInfo>& /*user*/)
{
}
void HomeUi::requestRanking(size_t /*panel*/)
{
}
void HomeUi::requestAllRankings()
{
}
void HomeUi::showAreaRankings()
{
}
void HomeUi::showProRanking()
{
}
void HomeUi::showGuestRanking()
{
}
void HomeUi::showRatingRanking()
{
}
void HomeUi::fillUserCell(const std::shared_ptr<zek::cluster::ClusterObject>& /*cell*/,
    const std::shared_ptr<client::UserInfo>& /*user*/)
{
}
void HomeUi::setOnlineMark(const std::shared_ptr<zek::cluster::ClusterObject>& /*cell*/, bool /*online*/)
{
}

// --- follow list
void HomeUi::refreshFollowPages()
{
}
void HomeUi::rebuildFollowUsers()
{
}
void HomeUi::updateFollowHeader()
{
}
void HomeUi::showFollowTab()
{
}
void HomeUi::forwardToFollowLists(const std::shared_ptr<zek::event::Event>& /*event*/)
{
}
void HomeUi::animateFollowRows(const Time& /*frame*/)
{
}

// --- prior notes and level-up dialog
void HomeUi::updateLevelUpMark()
{
}
void HomeUi::showNextPriorNote()
{
}

// --- note, album and option dialogs
void HomeUi::openNotes()
{
}
void HomeUi::openAlbum(uint32_t /*userId*/)
{
}
void HomeUi::openOwnAlbum()
{
}
void HomeUi::openOptions()
{
}

} // namespace kren::home_v2
