// The steps the home UI hands on to the panels, lists and dialogs of the home screen that are not built
// yet: the follow list and follow tab, the ranking panels, the prior notes and level-up dialog, the
// status panels (guide, banner, badges, tournament), the area list and area choice, and the note, album
// and option dialogs. Each does nothing (or answers "no") until its panel exists, so the routing and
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

// --- status panels: the guide line keeps only its id here; the line, its text and its own display
// time are the guide panel's.
void HomeUi::showGuide(int32_t guideId)
{
    m_currentGuideId = guideId;
}
void HomeUi::updateOfferedCount()
{
}
void HomeUi::updateBanner()
{
}
void HomeUi::updateProfileImage()
{
}
void HomeUi::updateMarkers()
{
}
void HomeUi::openTournamentPage()
{
}
void HomeUi::firstSetUp()
{
}
bool HomeUi::isTournamentHeld() const
{
    return m_tournament != nullptr;
}

// --- area list and area choice
void HomeUi::refreshAreaList()
{
}
void HomeUi::onAreaClick(const std::shared_ptr<zek::cluster::ClusterObject>& /*object*/)
{
}
void HomeUi::startSelectedArea(const std::shared_ptr<zek::cluster::ClusterObject>& /*object*/)
{
}
void HomeUi::startDeskGame(const std::shared_ptr<zek::cluster::ClusterObject>& /*object*/)
{
}
void HomeUi::switchGameMode(const std::shared_ptr<zek::cluster::ClusterObject>& /*object*/)
{
}
void HomeUi::showAreaInformation()
{
}
bool HomeUi::isSelectedAreaOpen() const
{
    return false;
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
