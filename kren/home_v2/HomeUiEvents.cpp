// The home UI's event routing: every event that reaches the home screen goes, by its type, to the
// panel, list or dialog step it concerns, then to the follow lists.
// Threads: the frame thread only (events come through the context's queue and the client's update).

#include "kren/home_v2/HomeUi.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/records/Note.h"
#include "kren/client/records/Tournament.h"
#include "kren/client/session/Client.h"
#include "kren/client/web/WebImage.h"
#include "kren/cluster/ProfileMeshObject.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/ClosePlayerLevelUpDialogEvent.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/Event.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/OfferedEvent.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/OpenDialogEvent.h"
#include "kren/event/ProfileImageEvent.h"
#include "kren/event/RankingEvent.h"
#include "kren/event/VoskIdLinkEvent.h"
#include "kren/event/VoskIdLoginEvent.h"
#include "kren/event/WebImageEvent.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/ui/Dialog.h"

#include <algorithm>

namespace kren::home_v2 {

namespace {

// Web images with another key are not for the tournament button and leave it unchanged.
constexpr const char* tournamentImageKey = "tournamentImage";
constexpr int32_t priorNoteMarkerKind = 1;

// Closing one of these ends an account-service link.
constexpr uint32_t accountServiceDialogs[]
    = { 0x3592fac1, 0x0a784ecf, 0x45dee5d3, 0x0663c783, 0x3753a69c, 0x07ee4a67, 0x3a65dd6e, 0x0556b944 };
// While one of these is shown, a token does not start the link.
constexpr uint32_t linkBlockingDialogs[]
    = { 0x3592fac1, 0x0a784ecf, 0x45dee5d3, 0x0663c783, 0x3753a69c, 0x07ee4a67 };

// Values matched against the kind of an OpenDialogEvent; one not listed, such as 6, opens nothing.
enum OpenDialogKind : int32_t { notesKind = 3, albumKind = 4, optionsKind = 5, textKind = 7 };

} // namespace

// The first matching type wins, so each event takes at most one branch. The plain event::Event
// test has to stay last, because it would also accept any class derived from it. New event types
// belong before it.
void HomeUi::onEvent(std::shared_ptr<zek::event::Event> event)
{
    // A closed home UI drops the event entirely: neither the base class nor the follow lists see
    // it.
    if (!isOpenBitSet() || !event) {
        return;
    }
    // Keeps this object alive until the end of the call, even if a handler releases the last other
    // reference to it.
    const std::shared_ptr<HomeUi> keep = self();
    IHomeUi::onEvent(event);

    if (const auto ranking = std::dynamic_pointer_cast<event::RankingEvent>(event)) {
        onRanking(*ranking);
        m_flags |= rankingArrivedFlag;
    } else if (std::dynamic_pointer_cast<event::OfferedEvent>(event)) {
        updateOfferedCount();
    } else if (std::dynamic_pointer_cast<event::LoadUserInfoEvent>(event)) {
        refreshAreaList();
        // User info can load repeatedly, for instance after a tournament page closes, but prior
        // notes are checked on the first load only. The flag is set before the client is looked
        // up, so a missing client does not lead to another try.
        if ((m_flags & firstLoadDoneFlag) == 0) {
            m_flags |= firstLoadDoneFlag;
            const auto client = getClient();
            if (client) {
                const auto marker = client->getMarker(priorNoteMarkerKind);
                // Notes are requested only if the marker lags behind: 4 against 7 sends a request,
                // 7 against 7 does not.
                if (marker.marker < marker.last) {
                    client->requestPriorNotes();
                    m_flags |= priorNotesRequestedFlag;
                }
            }
        }
        updateBanner();
        // The flag is cleared before the page opens, so one wait opens it once and later loads
        // leave it alone.
        if ((m_flags & tournamentWaitFlag) != 0) {
            m_flags &= ~tournamentWaitFlag;
            openTournamentPage();
        }
    } else if (const auto image = std::dynamic_pointer_cast<event::ProfileImageEvent>(event)) {
        const auto client = getClient();
        // Images of other players are skipped here but still reach the follow lists at the end.
        if (client && client->isOwnPlayerId(image->playerId)) {
            updateProfileImage();
        }
    } else if (const auto open = std::dynamic_pointer_cast<event::OpenDialogEvent>(event)) {
        switch (open->kind) {
        case notesKind:
            openNotes();
            break;
        case albumKind:
            // Text that does not parse as an id opens no album.
            if (const auto id = client::parseId(open->text1)) {
                openAlbum(*id);
            }
            break;
        case optionsKind:
            openOptions();
            break;
        case textKind:
            // Posted as (body, title): the body went to the third text, the title to the second.
            showTextDialog(open->text3, open->text2, textDialogTag);
            break;
        default:
            break;
        }
    } else if (std::dynamic_pointer_cast<event::ClosePlayerLevelUpDialogEvent>(event)) {
        // Uses priorNoteDelay in place of the default delay, as closing the prior note's own
        // dialog does.
        defer([](HomeUi& ui) { ui.acknowledgePriorNote(); }, priorNoteDelay);
    } else if (std::dynamic_pointer_cast<event::CloseDialogEvent>(event)) {
        onDialogClosed(*event);
    } else if (const auto closed = std::dynamic_pointer_cast<event::CloseUrlEvent>(event)) {
        onUrlClosed(closed->getUrl());
    } else if (const auto login = std::dynamic_pointer_cast<event::VoskIdLoginEvent>(event)) {
        onVoskIdLogin(login->token);
    } else if (std::dynamic_pointer_cast<event::VoskIdLinkEvent>(event)) {
        // Without a link in progress the event is ignored. The control is released after the page
        // call, so it still exists while openTournamentPage runs.
        if (m_voskIdControl) {
            openTournamentPage();
            m_voskIdControl.reset();
        }
    } else if (const auto web = std::dynamic_pointer_cast<event::WebImageEvent>(event)) {
        // The button is revealed only once a picture has arrived for it. A missing mesh skips the
        // image but still shows the button.
        if (web->key == tournamentImageKey && web->image && web->image->picture()) {
            if (const auto button = findObject(tournamentButton)) {
                if (const auto mesh = std::dynamic_pointer_cast<cluster::ProfileMeshObject>(
                        button->findUserMeshObject(tournamentImageMesh))) {
                    mesh->setImage(web->image->picture());
                }
                // The qualified name calls Renderable's own setHidden, bypassing any override in
                // the button's class.
                button->zek::render::Renderable::setHidden(false);
            }
        }
    } else if (const auto online = std::dynamic_pointer_cast<event::OnlineUserEvent>(event)) {
        onOnlineUsers(*online);
        // With the follow tab open, the rebuild is left out and the event reaches the lists only
        // through forwardToFollowLists.
        if (!isFollowTabOpen()) {
            rebuildFollowUsers();
        }
    } else if (const auto generic = std::dynamic_pointer_cast<event::Event>(event)) {
        onGenericEvent(*generic);
    }
    // Reached by every event that passed the opening check, including those no branch took.
    forwardToFollowLists(event);
}

void HomeUi::onGenericEvent(const event::Event& generic)
{
    switch (generic.kind) {
    case event::Event::click:
        onClick(generic);
        break;
    case event::Event::userRefreshed:
        // After an error, neither the user nor the rankings are updated.
        if (hasError()) {
            break;
        }
        onUserUpdated(generic.user);
        if ((generic.userAttributes[2] & 1) != 0) {
            const auto client = getClient();
            // The panel index doubles as the ranking number given to the client. Only open panels
            // without data for the selected area send a request: with panels 0 and 2 open and 0
            // already loaded, just 2 is requested.
            for (size_t panel = 0; panel < m_rankingPanels.size(); ++panel) {
                if (m_rankingPanels[panel] && m_rankingPanels[panel]->isOpenBitSet() && client
                    && !client->hasRanking(selectedRankingArea(), static_cast<int32_t>(panel))) {
                    requestRanking(panel);
                }
            }
        }
        break;
    case event::Event::priorNotesLoaded:
        // A reply without a notebook leaves the present prior notes as they are.
        if (generic.notebook) {
            setPriorNotes(*generic.notebook);
        }
        break;
    case event::Event::markerReply:
        updateMarkers();
        break;
    default:
        break;
    }
}

void HomeUi::onDialogClosed(const zek::event::Event& event)
{
    // The unchecked cast is valid because onEvent calls this only after a dynamic cast to
    // CloseDialogEvent succeeded. Any new caller must make sure of the same.
    const auto& closed = static_cast<const event::CloseDialogEvent&>(event);
    const auto dialog = std::dynamic_pointer_cast<ui::Dialog>(closed.dialog);
    if (!dialog) {
        return;
    }
    // The tag is tested before the type, so a text dialog never ends a link, whatever its type.
    if (dialog->getTag() == textDialogTag) {
        // A note's detail shares the tag; only the prior note's own dialog acknowledges it.
        if (isPriorNoteDialog(dialog)) {
            defer([](HomeUi& ui) { ui.acknowledgePriorNote(); }, priorNoteDelay);
        }
        return;
    }
    const uint32_t type = dialog->getType();
    // This list holds the six types of linkBlockingDialogs and two more. Closing one of those two
    // ends the link, though showing it does not hold back a token.
    if (std::find(std::begin(accountServiceDialogs), std::end(accountServiceDialogs), type)
        != std::end(accountServiceDialogs)) {
        endVoskIdControl();
    }
}

void HomeUi::onUrlClosed(const std::string& url)
{
    const auto client = getClient();
    // Applies in mode 1 only. onVoskIdLogin sets the mode to 0, so closing the account page after
    // a login event no longer ends the link here.
    if (m_voskIdControl && m_voskIdControl->mode == 1 && client && url == client->addresses().accountPage) {
        endVoskIdControl();
        return;
    }
    if (m_openTournament && url == m_openTournament->get().url) {
        // The tournament is cleared before the reload, so a second close event with the same
        // address does not load the user info again.
        m_openTournament.reset();
        if (client) {
            client->loadUserInfo();
        }
    }
}

void HomeUi::onVoskIdLogin(const std::string& token)
{
    if (!m_voskIdControl) {
        return;
    }
    m_voskIdControl->mode = 0;
    // A new token starts from a fresh LoginParam, so nothing of an earlier login remains. An empty
    // token keeps the parameters already stored.
    if (!token.empty()) {
        m_voskIdControl->loginParam = client::LoginParam();
        m_voskIdControl->loginParam.token = token;
    }
    const auto scene = getSight();
    if (scene) {
        // One open dialog from the list stops the link request, but the token stays in the
        // control. Without a scene there is nothing to check and the request goes out.
        for (const uint32_t type : linkBlockingDialogs) {
            if (scene->isDialogOpen(type)) {
                return;
            }
        }
    }
    if (const auto client = getClient()) {
        client->linkVoskId(m_voskIdControl->loginParam);
    }
}

} // namespace kren::home_v2
