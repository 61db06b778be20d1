// The steps the home UI hands on to the panels of the home screen that are not built yet: the status
// panels (guide, banner, badges, tournament), the area list and area choice. Each does nothing (or answers
// "no") until its panel exists, so the routing and the click dispatch that call them are complete now.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

namespace kren::home_v2 {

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

} // namespace kren::home_v2
