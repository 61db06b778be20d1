// The home UI's click dispatch: a click on a button plays its sound and press clip and runs its action,
// at once or 0.2 s later from the scene's first timer list (which holds the scene's input meanwhile);
// and the guide click with its quick-click count.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/event/Event.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/home_v2/AreaTable.h"
#include "kren/home_v2/HomeIds.h"
#include "kren/home_v2/HomeSight.h"

#include <algorithm>

namespace kren::home_v2 {

namespace {

// Buttons of the home screen.
constexpr uint32_t informationButton = 0x0b9e7920;
constexpr uint32_t notesButton = 0x0faab263;
// Three ids with one action: isOneOf matches any of them and openShop runs without being told
// which was clicked. A shop that needs an action of its own must leave this list.
constexpr uint32_t shopButtons[] = { 0x16dd533e, 0x1d60a1b0, 0x6c7d04d5 };
constexpr uint32_t proRankingButton = 0x46900ca0;
constexpr uint32_t achievementsButton = 0x477f42db;
constexpr uint32_t ownAlbumButton = 0x4c57bd5c;
constexpr uint32_t guestRankingButton = 0x5978492a;
constexpr uint32_t followTabButton = 0x5ea7a69e;
constexpr uint32_t optionsButton = 0x6c15e25e;
// The back buttons of the follow tab and of the ranking tabs.
constexpr uint32_t backButtons[] = { followBackButton, tabBackButton };
constexpr uint32_t modeSwitchButton = 0x6a7030b0;
constexpr uint32_t areaInformationButton = 0x75c940d1;

// Marker kind whose current value is stored as the info marker once the information page has been
// opened.
constexpr int32_t infoMarkerKind = 2;

// The array length is deduced from the argument, so an id list can grow without a change at its
// call sites.
template<size_t N> bool isOneOf(uint32_t id, const uint32_t (&ids)[N])
{
    for (const uint32_t listed : ids) {
        if (listed == id) {
            return true;
        }
    }
    return false;
}

// Accepts an area's own button as well as the tab of an area group. Both kinds end in onAreaClick,
// which receives just the clicked object.
bool isAreaButton(uint32_t id)
{
    for (const auto& area : homeAreaTable) {
        if (area.button == id) {
            return true;
        }
    }
    for (const auto& group : areaGroupTable) {
        if (group.tab == id) {
            return true;
        }
    }
    return false;
}

} // namespace

// Gives the feedback of a click at once, while the action it announces usually follows through
// defer.
void HomeUi::press(const std::shared_ptr<zek::cluster::ClusterObject>& object, uint32_t sound, uint32_t clip)
{
    playSound(sound);
    object->playAnimation(clip);
}

// Runs the action from a timer of the current scene. Without a scene the action is dropped, not
// run at once, so callers cannot count on it happening. The action gets the home UI as a parameter
// and should use that instead of capturing this, since the UI may be gone when the timer fires.
void HomeUi::defer(std::function<void(HomeUi&)> action, Time delay)
{
    const auto scene = getSight();
    if (!scene) {
        return;
    }
    // The timer holds a weak pointer, so a pending action does not keep the home UI alive. The
    // lock then keeps the UI alive until the action has returned.
    scene->blockingTimers().addTimer(
        delay, [weak = std::weak_ptr<HomeUi>(self()), action = std::move(action)] {
            if (const auto ui = weak.lock()) {
                action(*ui);
            }
        });
}

void HomeUi::onClick(const event::Event& click)
{
    // A click whose node is null or not a ClusterObject ends here, as does one made while the UI
    // is not idle. Such a click is dropped, not queued for later.
    const auto object = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(click.node);
    if (!object || !isIdle()) {
        return;
    }
    const uint32_t id = object->getId();
    const auto pressed = [this, &object] { press(object, buttonSound, pressClip); };
    // The inner lambda copies the member pointer because it outlives this call. The captures by
    // reference work only because both helpers are used before onClick returns, so neither may be
    // stored or handed to a timer.
    const auto deferred = [this, &pressed](void (HomeUi::*action)()) {
        pressed();
        defer([action](HomeUi& ui) { (ui.*action)(); });
    };

    // This action waits for the object's animation, not for the fixed delay of defer. The press
    // clip therefore has to be started before the timer is added, and the lambda does its own weak
    // pointer check because defer is not there to do it.
    if (id == informationButton) {
        pressed();
        const auto scene = getSight();
        if (!scene) {
            return;
        }
        scene->blockingTimers().addAfterAnimation(object, [weak = std::weak_ptr<HomeUi>(self())] {
            const auto ui = weak.lock();
            if (!ui) {
                return;
            }
            if (const auto context = ui->getContext()) {
                context->openInfoPage();
            }
            // The marker is updated when the timer fires, not at the click. If getMarkerValue
            // returns 5 by then, 5 is stored, even if it was 4 when the button was pressed.
            if (const auto client = ui->getClient()) {
                client->setInfoMarker(client->getMarkerValue(infoMarkerKind));
            }
        });
    } else if (id == notesButton) {
        deferred(&HomeUi::openNotes);
    } else if (id == playerLevelButton) {
        pressed();
        // The own user is looked up when the timer fires, so a record replaced during the delay is
        // shown in its newer form.
        defer([](HomeUi& ui) {
            const auto scene = ui.getSight();
            if (scene) {
                scene->openPlayerLevelWindow(ui.getOwnUser());
            }
        });
    } else if (id == deskButton) {
        // Without a milestone the button stays silent: no sound, no clip. Otherwise startDeskGame
        // is called at once with the object, without defer.
        if (hasMilestone()) {
            pressed();
            startDeskGame(object);
        }
    } else if (isOneOf(id, shopButtons)) {
        deferred(&HomeUi::openShop);
    } else if (id == areaRankingsButton) {
        deferred(&HomeUi::showAreaRankings);
    } else if (id == ownProfileButton) {
        // Copies just the id, so the deferred action does not depend on the record still being
        // there. Without an own user the click has no effect.
        if (const auto own = getOwnUser()) {
            pressed();
            const uint32_t ownId = own->pid;
            defer([ownId](HomeUi& ui) { ui.openProfile(ownId); });
        }
    } else if (id == proRankingButton) {
        deferred(&HomeUi::showProRanking);
    } else if (id == achievementsButton) {
        deferred(&HomeUi::openAchievements);
    } else if (id == previousFollowPageButton) {
        // This first test decides whether the click gets any feedback: on page 0, or with the
        // follow tab closed, nothing plays and no timer is added.
        if (m_tabLevels[followTab] && m_tabLevels[followTab]->isOpenBitSet() && m_followPageIndex > 0) {
            press(object, buttonSound, pageClip);
            defer([](HomeUi& ui) {
                // Tested again because the index can change during the delay. If it was 1 at the
                // click and is 0 now, the decrement would go below the first page.
                if (ui.m_followPageIndex > 0) {
                    --ui.m_followPageIndex;
                    ui.refreshFollowPages();
                    ui.updateFollowHeader();
                }
            });
        }
    } else if (id == ownAlbumButton) {
        deferred(&HomeUi::openOwnAlbum);
    } else if (id == guestRankingButton) {
        deferred(&HomeUi::showGuestRanking);
    } else if (id == followTabButton) {
        deferred(&HomeUi::showFollowTab);
    } else if (id == optionsButton) {
        deferred(&HomeUi::openOptions);
    } else if (id == tournamentButton) {
        // With no tournament held, the click is ignored without feedback.
        if (isTournamentHeld()) {
            pressed();
            defer([](HomeUi& ui) {
                const auto context = ui.getContext();
                // The option is read when the timer fires. A missing context takes the login path,
                // just like an unset option.
                if (context && context->getOption().hasVoskId.load()) {
                    ui.openTournamentPage();
                } else {
                    ui.openVoskIdLogin();
                }
            });
        }
    } else if (id == nextFollowPageButton) {
        if (m_tabLevels[followTab] && m_tabLevels[followTab]->isOpenBitSet() && !isOnLastFollowPage()) {
            press(object, buttonSound, pageClip);
            defer([](HomeUi& ui) {
                // The last page is checked again after the delay, since the lists may have changed
                // since the click and the index must not pass their end.
                if (!ui.isOnLastFollowPage()) {
                    ++ui.m_followPageIndex;
                    ui.refreshFollowPages();
                    ui.updateFollowHeader();
                }
            });
        }
    } else if (id == ratingRankingButton) {
        deferred(&HomeUi::showRatingRanking);
    } else if (isOneOf(id, backButtons)) {
        // One open tab is enough, whichever it is, and null entries are skipped. With all tabs
        // closed the back buttons do nothing, not even play a sound.
        bool tabOpen = false;
        for (const auto& tab : m_tabLevels) {
            tabOpen = tabOpen || (tab && tab->isOpenBitSet());
        }
        if (tabOpen) {
            press(object, backSound, pageClip);
            defer([](HomeUi& ui) { ui.closeTabs(); });
        }
    } else if (id == guideButton) {
        onGuideClick();
    } else if (id == modeSwitchButton) {
        // No press or delay is applied here: the object is handed to switchGameMode directly.
        if (hasMilestone()) {
            switchGameMode(object);
        }
    } else if (id == startButton) {
        if (isSelectedAreaOpen()) {
            startSelectedArea(object);
        }
    } else if (id == areaInformationButton) {
        object->playAnimation(pressClip);
        playSound(buttonSound);
        defer([](HomeUi& ui) { ui.showAreaInformation(); });
    } else if (const auto row = std::find(rankingRowIds.begin(), rankingRowIds.end(), id);
               row != rankingRowIds.end()) {
        // The distance from the start of rankingRowIds is the row number: a match on its fourth id
        // gives row 3. That same number indexes m_rankingRows, so both must keep one order.
        clickRankingRow(object, static_cast<size_t>(row - rankingRowIds.begin()));
    } else if (isAreaButton(id)) {
        onAreaClick(object);
    }
}

void HomeUi::clickRankingRow(const std::shared_ptr<zek::cluster::ClusterObject>& object, size_t row)
{
    // The same row ids are looked up in each panel, so an id alone does not tell which ranking was
    // clicked. The panel is the open one whose object for that id is the clicked object itself.
    for (size_t panel = 0; panel < m_rankingPanels.size(); ++panel) {
        const auto& level = m_rankingPanels[panel];
        if (!level || !level->isOpenBitSet() || level->findObject(rankingRowIds[row]) != object) {
            continue;
        }
        // A row without a user is ignored. A filled one opens the profile at once, without defer.
        if (const auto& user = m_rankingRows[panel][row]) {
            openProfile(user->pid);
        }
    }
}

void HomeUi::onGuideClick()
{
    const auto context = getContext();
    const int64_t now = context ? context->steadyNanoseconds() : 0;
    // Whole milliseconds, with the rest cut off: 1,999,999 ns counts as 1 ms.
    const int64_t elapsedMilliseconds = (now - m_lastGuideClick) / 1'000'000;
    int32_t guideId = 0;
    if (elapsedMilliseconds < guideQuickClickMilliseconds) {
        // The first click of a series sets the count to 0 and each quick one adds 1, so a slow
        // click followed by three quick ones leaves 3. The special guide thus needs one click more
        // than guideQuickClicksForSpecial.
        ++m_guideClickCount;
        guideId = m_guideClickCount >= guideQuickClicksForSpecial ? specialGuideId : 0;
    } else {
        m_guideClickCount = 0;
    }
    // While the special guide is current, a further click keeps it, even a slow one that has just
    // reset the count.
    if (m_currentGuideId == specialGuideId) {
        guideId = specialGuideId;
    }
    const bool timeChosen = guideId == specialGuideId;
    // Stored on every click, so the quick limit applies between neighbouring clicks and not to the
    // series as a whole.
    m_lastGuideClick = now;
    showGuide(guideId);
    // Set after showGuide, so that a display time written there cannot replace this one.
    if (timeChosen) {
        m_guideDisplayTime = { specialGuideSeconds, 1.0 };
    }
}

} // namespace kren::home_v2
