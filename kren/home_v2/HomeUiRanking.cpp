// The home UI's ranking steps: the four ranking tabs and their six panels (one per ranking kind), the
// request through the client's ranking store, the rows filled from a ranking, the user cell that the
// ranking and follow rows share, and the rows' updates when users change or come and go online.
// Texts from the server (names, comments) are escaped before they reach the text meshes' markup.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/records/IconStore.h"
#include "kren/client/records/RankingStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/LevelIcon.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/RankingEvent.h"
#include "kren/framework/AreaInfo.h"
#include "kren/home_v2/AreaTable.h"
#include "kren/home_v2/FollowList.h"
#include "kren/home_v2/HomeIds.h"
#include "kren/resource/SceneIds.h"
#include "kren/text/LargeNumber.h"
#include "kren/text/Markup.h"
#include "kren/text/TextMeshObject.h"

namespace kren::home_v2 {

namespace {

namespace clip = resource::scene::clip;

constexpr uint32_t areaCaptionText = 0x5ac05c0b;
constexpr uint32_t guestCaptionText = 0x00e283cd;
constexpr uint32_t proCaptionText = 0x6a59f223;
constexpr uint32_t ratingCaptionText = 0x4b396db2;

constexpr uint32_t panelTitleNode = 0x16ffee7f;
constexpr uint32_t areaTitleMesh = 0x3a77db5c;
constexpr uint32_t ratingTitleMesh = 0x0c6b03c5;
constexpr uint32_t rowFrameMesh = 0x47e96017;
constexpr uint32_t valueMesh = 0x10da8a35;
constexpr uint32_t endFirstMesh = 0x5e0e2832;
constexpr uint32_t endSecondMesh = 0x47077988;

// Indexed by the number of filled rows: entry 0 is for an empty ranking, entry 9 for nine users. A
// full ranking of ten has no entry and shows no end mark.
constexpr std::array<uint32_t, 10> endOfListIds = { 0x1f6078af, 0x06692915, 0x716e1983, 0x6f0a8c20,
    0x180dbcb6, 0x0104ed0c, 0x7603dd9a, 0x66bcc00b, 0x11bbf09d, 0x32ad0120 };

// Text ids of one ranking kind: the panel title and the two lines of the end mark. The kinds table
// is indexed by panel, which is the same number as the ranking kind.
struct Kind {
    uint32_t title;
    uint32_t endFirst;
    uint32_t endSecond;
};
constexpr std::array<Kind, HomeUi::rankingPanelCount> kinds = { {
    { 0x1e215ff3, 0x118a7ee0, 0x08832f5a },
    { 0x0f50a145, 0x089899ed, 0x1191c857 },
    { 0x516dc75b, 0x09801c3b, 0x10894d81 },
    { 0x117e0c21, 0x216e7635, 0x3867278f },
    { 0x697ccf04, 0x54369b7d, 0x4d3fcac7 },
    { 0x79001b01, 0x46b19f77, 0x5fb8cecd },
} };

// Kinds 2, 3 and 4 show the user's comment in the row; 0, 1 and 5 show a number.
bool isCommentKind(int32_t kind)
{
    return kind >= 2 && kind <= 4;
}

} // namespace

// Gives 0 when no area button is selected or the button belongs to no area. Requests, replies and
// row values all go by this number, so they agree on the area as long as the selection does not
// change.
int32_t HomeUi::selectedRankingArea() const
{
    if (!m_selectedAreaButton) {
        return 0;
    }
    const auto area = areaOfButton(m_selectedAreaButton->getId());
    return area ? static_cast<int32_t>(*area) : 0;
}

// Opens the tab's level, then its panels, then requests the rankings. The caption is written just
// when the level opens; for the area tab the selected area's name takes the place of placeholder
// 1.
void HomeUi::openTab(size_t tab, uint32_t caption, std::initializer_list<size_t> panels)
{
    const auto& level = m_tabLevels[tab];
    if (level && !level->isOpenBitSet()) {
        openLevel(level);
        if (const auto title = level->findObject(tabBackButton)) {
            title->setText(getText(tabBackButton), 0);
        }
        if (const auto node = level->findObject(tabCaptionNode)) {
            std::string text = getText(caption);
            if (tab == areaRankTab) {
                const auto& info = framework::getAreaInfo(static_cast<uint32_t>(selectedRankingArea()));
                text = text::replacePlaceholder(text, 1, getText(info.nameTextId));
            }
            node->setText(text, 0);
        }
    }
    for (const size_t panel : panels) {
        openLevel(m_rankingPanels[panel]);
    }
    // The panels have to be opened first, since requestRanking passes over a panel whose open bit
    // is not set.
    requestAllRankings();
}

void HomeUi::showAreaRankings()
{
    openTab(areaRankTab, areaCaptionText, { 0, 1, 2 });
}

void HomeUi::showGuestRanking()
{
    openTab(guestRankTab, guestCaptionText, { 3 });
}

void HomeUi::showProRanking()
{
    openTab(proRankTab, proCaptionText, { 4 });
}

void HomeUi::showRatingRanking()
{
    openTab(ratingRankTab, ratingCaptionText, { 5 });
}

// Resets all the panels, closed ones too, but a request goes out just for those that are open.
void HomeUi::requestAllRankings()
{
    for (size_t panel = 0; panel < rankingPanelCount; ++panel) {
        resetRankingPanel(panel);
        requestRanking(panel);
    }
}

// Brings an open panel to its waiting state (title set, rows blank on the intro clip, end marks
// hidden) and then asks the store for the ranking. onRanking fills the rows when the answer comes.
void HomeUi::requestRanking(size_t panel)
{
    if (panel >= rankingPanelCount || !m_rankingPanels[panel] || !m_rankingPanels[panel]->isOpenBitSet()) {
        return;
    }
    const auto& level = m_rankingPanels[panel];
    const int32_t kind = static_cast<int32_t>(panel);
    if (const auto title = level->findObject(panelTitleNode)) {
        title->setText(getText(kinds[panel].title), 0);
        // Kinds 0 to 2 show the area title mesh and kind 5 the rating one; kinds 3 and 4 show
        // neither.
        title->setVisible(areaTitleMesh, kind <= 2);
        title->setVisible(ratingTitleMesh, kind == 5);
    }
    for (size_t row = 0; row < rankingRowIds.size(); ++row) {
        // Forgetting the user along with blanking the row keeps onOnlineUsers and onUserUpdated
        // from writing the old user back into it.
        m_rankingRows[panel][row].reset();
        if (const auto object = level->findObject(rankingRowIds[row])) {
            fillRankingRow(object, nullptr, kind);
            object->playAnimation(rankingIntroClip);
            object->setVisible(rowFrameMesh, kind != 3 && kind != 4);
        }
    }
    // onRanking reveals one mark and hides none, so without this the mark of an earlier ranking
    // could stay beside the new one.
    for (const uint32_t id : endOfListIds) {
        if (const auto end = level->findObject(id)) {
            end->zek::render::Renderable::setHidden(true);
        }
    }
    // One flag serves all panels, so a request for any of them clears it.
    m_flags &= ~rankingArrivedFlag;
    if (const auto client = getClient()) {
        client->getRankingStore().request(selectedRankingArea(), kind);
    }
}

// The cast is unchecked: the caller must pass a RankingEvent. An answer without a ranking, for
// another area than the one selected now, or with a type outside the panels is dropped, so a late
// reply cannot fill the rows of a newly chosen area.
void HomeUi::onRanking(const zek::event::Event& event)
{
    const auto& ranking = static_cast<const event::RankingEvent&>(event).ranking;
    // The type is tested for below zero before it becomes a size_t, where a negative number would
    // turn into a huge index.
    if (!ranking || ranking->area != selectedRankingArea() || ranking->type < 0
        || ranking->type >= static_cast<int32_t>(rankingPanelCount)) {
        return;
    }
    const size_t panel = static_cast<size_t>(ranking->type);
    const auto& level = m_rankingPanels[panel];
    size_t filled = 0;
    for (size_t row = 0; row < rankingRowIds.size(); ++row) {
        const auto& user = ranking->users[row];
        if (const auto object = level ? level->findObject(rankingRowIds[row]) : nullptr) {
            fillRankingRow(object, user, ranking->type);
            if (user) {
                // The appear clip plays just for a row still on its intro clip; a second answer
                // for the same panel changes the texts without playing it again.
                if (object->currentAnimationId() == rankingIntroClip) {
                    object->playAnimation(clip::appear);
                }
                ++filled;
            }
        }
        // Kept even when the row's object is missing, and set to null for an empty place, so the
        // held users always match the last accepted ranking.
        m_rankingRows[panel][row] = user;
    }
    // With three users filled is 3, so entry 3 of endOfListIds appears. Ten filled rows fail the
    // test, which also keeps the index in range.
    if (filled < endOfListIds.size() && level) {
        if (const auto end = level->findObject(endOfListIds[filled])) {
            end->zek::render::Renderable::setHidden(false);
            end->playAnimation(clip::appear);
            end->setText(getText(kinds[panel].endFirst), endFirstMesh);
            end->setText(getText(kinds[panel].endSecond), endSecondMesh);
        }
    }
}

// A row shows either a value or a comment; the mesh not used is both emptied and hidden, so
// nothing of an earlier fill remains. The row must not be null: the callers test it. A null user
// blanks both meshes.
void HomeUi::fillRankingRow(const std::shared_ptr<zek::cluster::ClusterObject>& row,
    const std::shared_ptr<client::UserInfo>& user, int32_t kind)
{
    fillUserCell(row, user);
    if (!user) {
        row->setHidden(valueMesh, true);
        row->setHidden(userCommentMesh, true);
        row->setText("", valueMesh);
        row->setText("", userCommentMesh);
        return;
    }
    if (isCommentKind(kind)) {
        row->setText("", valueMesh);
        row->setText(text::htmlEscape(user->getComment()), userCommentMesh);
        row->setHidden(valueMesh, true);
        row->setHidden(userCommentMesh, false);
        // The marquee needs a TextMeshObject; for another mesh type the cast gives null and the
        // comment stands still.
        if (const auto comment
            = std::dynamic_pointer_cast<text::TextMeshObject>(row->findTextMeshObject(userCommentMesh))) {
            comment->setMarquee(true);
        }
        return;
    }
    // Here the kind is 0, 1 or 5, and it also picks the user's area value. Kinds 0 and 1 get the
    // "<G>" suffix, kind 5 is a bare number.
    const int32_t valueIndex = kind == 5 ? 5 : kind;
    std::string value = text::formatLargeNumber(user->getAreaValue(selectedRankingArea(), valueIndex));
    if (kind != 5) {
        value += "<G>";
    }
    row->setText(value, valueMesh);
    row->setText("", userCommentMesh);
    row->setHidden(valueMesh, false);
    row->setHidden(userCommentMesh, true);
}

// Fills the part that ranking and follow rows have in common: name, icon, level icon and status
// marks. A null user clears the name and icon and hides the marks, as the same cell object is
// filled again for other users.
void HomeUi::fillUserCell(
    const std::shared_ptr<zek::cluster::ClusterObject>& cell, const std::shared_ptr<client::UserInfo>& user)
{
    if (!cell) {
        return;
    }
    const auto name = std::dynamic_pointer_cast<text::TextMeshObject>(cell->findTextMeshObject(userNameMesh));
    if (user) {
        if (name) {
            // Names come from the server, and the mesh reads markup such as "<G>", so the name is
            // escaped first.
            name->setText(text::htmlEscape(user->getName()));
            if (const auto client = getClient()) {
                client->getIconStore().bind(static_cast<int32_t>(user->pid), user->getIcon(), name);
            }
        }
        cluster::setPlayerLevelIconOfUser(cell.get(), levelIconMesh, user.get(), false);
        cell->setHidden(userOfferedMesh, !user->hasStatus(client::UserInfo::kOffered));
        cell->setHidden(userFollowedMesh, !user->hasStatus(client::UserInfo::kFollowed));
        cell->setHidden(userUnusedMarkMesh, true);
        setOnlineMark(cell, user->hasStatus(client::UserInfo::kOnline));
        return;
    }
    // Text, icon binding and image are cleared together, so the earlier user's picture does not
    // stay on a blank row.
    if (name) {
        name->setText("");
        name->bindIcon(0, "");
        name->clearImageData();
    }
    cell->setHidden(userOfferedMesh, true);
    cell->setHidden(userFollowedMesh, true);
    cell->setHidden(userUnusedMarkMesh, true);
    setOnlineMark(cell, false);
}

void HomeUi::setOnlineMark(const std::shared_ptr<zek::cluster::ClusterObject>& cell, bool online)
{
    if (cell) {
        cell->setHidden(userOnlineMesh, !online);
    }
}

// The cast is unchecked: the caller must pass an OnlineUserEvent. Just the online mark of rows in
// open panels changes.
void HomeUi::onOnlineUsers(const zek::event::Event& event)
{
    const auto& online = static_cast<const event::OnlineUserEvent&>(event);
    for (size_t panel = 0; panel < rankingPanelCount; ++panel) {
        const auto& level = m_rankingPanels[panel];
        if (!level || !level->isOpenBitSet()) {
            continue;
        }
        for (size_t row = 0; row < rankingRowIds.size(); ++row) {
            const auto& user = m_rankingRows[panel][row];
            if (!user) {
                continue;
            }
            // A pid in both sets counts as online; a pid in neither leaves the mark as it is.
            const bool cameOnline = online.online.count(user->pid) != 0;
            if (!cameOnline && online.offline.count(user->pid) == 0) {
                continue;
            }
            if (const auto object = level->findObject(rankingRowIds[row])) {
                setOnlineMark(object, cameOnline);
            }
        }
    }
}

// The own-user panel is updated at once, but the ranking rows and follow pages wait until
// guideRestartedFlag is set.
void HomeUi::onUserUpdated(const std::shared_ptr<client::UserInfo>& user)
{
    if (!user) {
        return;
    }
    if (user->hasStatus(client::UserInfo::kSelf)) {
        updateOwnUser(*user);
    }
    if ((m_flags & guideRestartedFlag) == 0) {
        return;
    }
    for (size_t panel = 0; panel < rankingPanelCount; ++panel) {
        const auto& level = m_rankingPanels[panel];
        if (!level || !level->isOpenBitSet()) {
            continue;
        }
        for (size_t row = 0; row < rankingRowIds.size(); ++row) {
            const auto& held = m_rankingRows[panel][row];
            // Matched by pid and not by pointer, as the update may come in another UserInfo object
            // than the one the row holds. The same user can stand in several panels, so the search
            // goes on after a match.
            if (held && held->pid == user->pid) {
                if (const auto object = level->findObject(rankingRowIds[row])) {
                    fillRankingRow(object, user, static_cast<int32_t>(panel));
                }
            }
        }
    }
    // The pages come before the header. With the follow tab closed this rebuilds the user list,
    // and updateFollowHeader then returns without doing anything.
    refreshFollowPages();
    updateFollowHeader();
}

} // namespace kren::home_v2
