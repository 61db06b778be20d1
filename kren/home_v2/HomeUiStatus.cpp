// The home UI's status panels: the one-time set-up of the labels and buttons when it opens, the own-user
// panel (name, picture, rating and its change, assets, money, level icon, stones left for offers,
// received offers), the new-item badges, the guide line and the tournament banner with its page.
// Missing nodes and meshes are skipped.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/records/GuideManager.h"
#include "kren/client/records/Tournament.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/LevelIcon.h"
#include "kren/cluster/ProfileMeshObject.h"
#include "kren/framework/Context.h"
#include "kren/home_v2/AreaTable.h"
#include "kren/home_v2/HomeIds.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/text/LargeNumber.h"
#include "kren/text/Markup.h"
#include "kren/text/TextMeshObject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kren::home_v2 {

namespace {

// Label meshes of the buttons and panels.
constexpr uint32_t labelMesh = 0x3e104c81;

// Own-user panel.
constexpr uint32_t ownNameMesh = 0x789ac33f;
constexpr uint32_t ownPictureMesh = 0x1ee3e9b8;
constexpr uint32_t ratingMesh = 0x63dd4210;
constexpr uint32_t ratingChangeMesh = 0x0229ae83;
constexpr uint32_t riseMark = 0x484d91c5;
constexpr uint32_t fallMark = 0x45f72db2;
constexpr uint32_t assetsNode = 0x0d520c48;
constexpr uint32_t assetsMesh = 0x5d8c6be9;
constexpr uint32_t moneyMesh = 0x68fc2251;
constexpr uint32_t offerStonesNode = 0x16dd533e;
constexpr uint32_t offerStonesMesh = 0x4603349f;
constexpr uint32_t offeredText = 0x4cbe95f4;

// Badges by marker kind: 0 notebook, 2 info, 3 album, 4 shop, 5 option.
constexpr std::pair<int, uint32_t> badges[]
    = { { 0, 0x4f9544b5 }, { 2, 0x4ba18ff6 }, { 3, 0x23a7f54b }, { 4, 0x2c42f203 }, { 5, 0x6fa997d1 } };

// Guide panel.
constexpr uint32_t guideTextMesh = 0x430a93e9;
// Each pair is a mesh and the emotion value it stands for; showGuide shows the mesh whose value
// equals the line's emotion.
constexpr std::pair<uint32_t, int32_t> guideEmotions[] = { { 0x6c12965c, 0x70fc17a7 },
    { 0x1b15a6ca, 0x1992fad8 }, { 0x021cf770, 0x77f8434b }, { 0x751bc7e6, 0x67be5f88 } };
constexpr double guideSeconds = 30.0;

// Tournament banner.
constexpr const char* tournamentImageKey = "tournamentImage";
constexpr uint32_t endedDialogStatus100 = 0x3a65dd6e;
constexpr uint32_t endedDialog = 0x0556b944;

// The desk game's price in stones.
constexpr int32_t deskStones = 2;

// The event badge of the area buttons.
constexpr uint32_t eventBadgeText = 0x49ae7630;

// One fixed text: the object to find, the text id and the mesh that takes it. A node with several
// meshes has several entries.
struct Label {
    uint32_t node;
    uint32_t text;
    uint32_t mesh;
};
// Written once by firstSetUp. Entries whose node is not found are skipped, so one missing object
// does not stop the rest.
constexpr Label staticLabels[] = {
    { ratingRankingButton, 0x4b938682, labelMesh },
    { assetsNode, 0x11f067f1, labelMesh },
    { assetsNode, 0x336a9b5b, 0x6ec53a8b },
    { assetsNode, 0x24802e49, 0x396e2689 },
    { playerLevelButton, 0x09b5f1be, labelMesh },
    { offerStonesNode, 0x0a7f3887, labelMesh },
    { 0x6c7d04d5, 0x71dc087f, labelMesh },
    { 0x20597134, 0x59e6f63d, labelMesh },
    { 0x54cbcd89, 0x681f4163, 0x6ec53a8b },
    { HomeUi::deskButton, 0x64d51d69, labelMesh },
    { HomeUi::deskButton, 0x447da054, 0x16ebeb94 },
    { areaPanelNode, 0x40d265c8, 0x04daf8ab },
    { areaPanelNode, 0x7290fb46, 0x16ebeb94 },
    { areaPanelNode, 0x73648644, 0x3eeb5194 },
    { areaPanelNode, 0x696ee0dc, 0x6ec53a8b },
    { 0x75c940d1, 0x2823c0f9, labelMesh },
    { 0x1a9ad758, 0x5b6c4ef4, labelMesh },
    { HomeUi::startButton, 0x5bb83429, labelMesh },
    { 0x405cdea1, 0x6e39d2d6, labelMesh },
    { 0x5ea7a69e, 0x3a4dd62a, labelMesh },
};

// The rating change keeps two decimals; one below a thousandth counts as none.
double roundedChange(double change)
{
    // Rounding goes through text so that the sign and the marks agree with the digits shown: 0.004
    // becomes "0.00" and gives 0.0, 0.006 becomes "0.01" and counts as a rise. A change of -0.004
    // reads back as -0.0, which the last line turns into plain 0.0.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", change);
    const double kept = std::strtod(text, nullptr);
    return std::fabs(kept) < 0.001 ? 0.0 : kept;
}

} // namespace

std::string HomeUi::formatNumber(const tov::Bignum& number) const
{
    return text::formatLargeNumber(number);
}

// Runs once per HomeUi: the flag is set before the work, so later calls return at once. It writes
// the fixed texts and sets the starting state of desk button, area panel, badges and guide; the
// update methods change these later.
void HomeUi::firstSetUp()
{
    if (m_setUpDone) {
        return;
    }
    m_setUpDone = true;
    if (const auto context = getContext()) {
        m_dailyCodes = DailyCodeTexts::fromOption(context->getOption());
    }
    for (const Label& label : staticLabels) {
        if (const auto object = findObject(label.node)) {
            object->setText(getText(label.text), label.mesh);
        }
    }
    // Without a client the desk counts as locked. The locked state drives the two lock meshes and
    // the clip together, so they cannot disagree.
    if (const auto desk = findObject(deskButton)) {
        const auto client = getClient();
        const bool locked = !client || client->lacksMilestoneAchievement();
        // The qualified call takes one flag for the whole object; the form with two arguments
        // switches a single mesh.
        desk->zek::render::Renderable::setVisible(true);
        desk->setVisible(lockMesh, locked);
        desk->setVisible(openMesh, !locked);
        desk->playAnimation(locked ? disabledClip : enabledClip);
        desk->setVisible(stoneIconMesh, true);
        desk->setText(formatNumber(tov::Bignum(deskStones)) + "<個>", feeMesh);
    }
    // Comes after the staticLabels loop, which has already written texts into two of these meshes;
    // they keep their text while hidden.
    if (const auto panel = findObject(areaPanelNode)) {
        // Shown once the area panel is filled.
        for (const uint32_t mesh : { 0x3eeb5194u, 0x5d8c6be9u, 0x6ec53a8bu }) {
            panel->setVisible(mesh, false);
        }
    }
    // An id of 0 in the table means the area has no event badge, or no label of its own, and the
    // search is skipped.
    for (const HomeArea& area : homeAreaTable) {
        if (area.eventBadge != 0) {
            if (const auto badge = findObject(area.eventBadge)) {
                badge->setText(getText(eventBadgeText), labelMesh);
            }
        }
        if (area.labelText != 0) {
            if (const auto button = findObject(area.button)) {
                button->setText(getText(area.labelText), 0);
            }
        }
    }
    for (const AreaGroup& group : areaGroupTable) {
        if (group.tabLabelText != 0) {
            if (const auto tab = findObject(group.tab)) {
                tab->setText(getText(group.tabLabelText), 0);
            }
        }
    }
    // The badges start hidden; updateMarkers reveals those with something new.
    for (const auto& [kind, node] : badges) {
        if (const auto badge = findObject(node)) {
            badge->zek::render::Renderable::setHidden(true);
        }
    }
    // The guide button stays out of sight until showGuide has a line for it.
    if (const auto guide = findObject(guideButton)) {
        guide->zek::render::Renderable::setVisible(false);
    }
}

// Refreshes the whole own-user panel. Name, rating, assets and level icon come from the record
// passed in; the picture, the stones, the offers and the badges are read from the client.
void HomeUi::updateOwnUser(const client::UserInfo& own)
{
    if (const auto profile = findObject(ownProfileButton)) {
        profile->setText(text::htmlEscape(own.getName()), ownNameMesh);
    }
    updateProfileImage();
    updateRating(own);
    updateAssets(own);
    if (const auto level = findObject(playerLevelButton)) {
        // The icon call reports whether there is an icon to show, and without one the whole button
        // is made invisible.
        const bool shown = cluster::setPlayerLevelIconOfUser(level.get(), levelIconMesh, &own, true);
        level->zek::render::Renderable::setVisible(shown);
    }
    updateOfferStones();
    updateOfferedCount();
    updateMarkers();
    applyAccountKind();
}

// The picture comes from the client, not from a user record. When the client has none the mesh is
// cleared, so an older picture does not stay.
void HomeUi::updateProfileImage()
{
    const auto profile = findObject(ownProfileButton);
    if (!profile) {
        return;
    }
    const auto mesh
        = std::dynamic_pointer_cast<cluster::ProfileMeshObject>(profile->findUserMeshObject(ownPictureMesh));
    if (!mesh) {
        return;
    }
    const auto client = getClient();
    if (client && client->hasProfileImage()) {
        mesh->setImage(client->getProfileImage());
    } else {
        mesh->clearImage();
    }
}

// Shows the rating as a whole number and, in brackets, its change since the rating before the
// game.
void HomeUi::updateRating(const client::UserInfo& user)
{
    const auto node = findObject(ratingRankingButton);
    if (!node) {
        return;
    }
    const auto client = getClient();
    const double rating = user.getRating();
    // Without a client the rating is compared with itself, so the change is 0 and the text reads
    // "(±0.00)".
    const double change = roundedChange(rating - (client ? client->getRatingBeforeGame() : rating));
    // Adding 0.5 before the cast rounds to the nearest whole for ratings of zero and up: 1499.6
    // becomes 1500.1 and shows as 1500.
    node->setText(std::to_string(static_cast<int64_t>(rating + 0.5)), ratingMesh);
    char amount[64];
    // The amount is printed without its sign because the sign is put in front separately: a change
    // of -12.5 gives "(-12.50)" and shows the fall mark.
    std::snprintf(amount, sizeof amount, "%.2f", std::fabs(change));
    const char* sign = change > 0.0 ? "+" : change < 0.0 ? "-" : "±";
    node->setText(std::string("(") + sign + amount + ")", ratingChangeMesh);
    node->setVisible(riseMark, change > 0.0);
    node->setVisible(fallMark, change < 0.0);
}

void HomeUi::updateAssets(const client::UserInfo& user)
{
    if (const auto node = findObject(assetsNode)) {
        node->setText(formatNumber(user.getAssetValue()) + "<G>", assetsMesh);
        node->setText(formatNumber(user.getMoney()) + "<G>", moneyMesh);
    }
}

// While a game request is pending the number on screen is left as it was; the next call after the
// flag is cleared brings it up to date.
void HomeUi::updateOfferStones()
{
    if ((m_flags & gameRequestPendingFlag) != 0) {
        return;
    }
    const auto node = findObject(offerStonesNode);
    const auto client = getClient();
    if (node && client) {
        node->setText(formatNumber(tov::Bignum(client->getRemainingOfferStones())) + "<個>", offerStonesMesh);
    }
}

// Like the stones, the line is frozen while a game request is pending. A count of 0 empties and
// hides it, any other count writes and shows it.
void HomeUi::updateOfferedCount()
{
    if ((m_flags & gameRequestPendingFlag) != 0) {
        return;
    }
    const auto node = findObject(receivedOffersNode);
    const auto client = getClient();
    if (!node || !client) {
        return;
    }
    const int32_t count = client->getOfferedCounts().first;
    if (count != 0) {
        std::string line = getText(offeredText);
        const std::string placeholder = "{1}";
        // Just the first "{1}" is replaced; a text without the placeholder is shown as it stands.
        if (const auto at = line.find(placeholder); at != std::string::npos) {
            line.replace(at, placeholder.size(), std::to_string(count));
        }
        node->setText(line, 0);
        node->zek::render::Renderable::setHidden(false);
    } else {
        node->setText("", 0);
        node->zek::render::Renderable::setHidden(true);
    }
}

// A badge shows while the client's marker for its kind is lower than the last entry: marker 5 with
// last 7 shows it, 7 with 7 hides it.
void HomeUi::updateMarkers()
{
    const auto client = getClient();
    for (const auto& [kind, id] : badges) {
        const auto badge = findObject(id);
        if (!badge) {
            continue;
        }
        const auto marker = client ? client->getMarker(kind) : client::Client::Marker {};
        badge->zek::render::Renderable::setHidden(!(marker.marker < marker.last));
    }
}

// The client's guide manager picks the line from the id shown now and the id asked for. If it
// picks none the guide is made invisible and m_currentGuideId keeps its old value.
void HomeUi::showGuide(int32_t guideId)
{
    const auto node = findObject(guideButton);
    if (!node) {
        return;
    }
    const auto client = getClient();
    const auto line = client ? client->getGuideManager().pickGuide(m_currentGuideId, guideId) : nullptr;
    if (!line) {
        node->zek::render::Renderable::setVisible(false);
        return;
    }
    node->zek::render::Renderable::setVisible(true);
    for (const auto& [mesh, emotion] : guideEmotions) {
        // At most one emotion mesh stays visible, as the four values differ; an emotion not in the
        // table hides them all.
        node->setVisible(mesh, line->emotion == emotion);
    }
    node->setText(line->text, guideTextMesh);
    // The id of the picked line is stored, not the one asked for, so the next pick starts from
    // what is really on screen.
    m_currentGuideId = line->id;
    // Starts the display time afresh for each new line, even if the one before had not run out.
    m_guideDisplayTime = { guideSeconds, 1.0 };
}

bool HomeUi::isTournamentHeld() const
{
    // The banner's copy: kept while a tournament runs.
    return m_tournament != nullptr;
}

// Opens the tournament's page while its time limit lies ahead, and otherwise shows a dialog that
// it is over.
void HomeUi::openTournamentPage()
{
    const auto client = getClient();
    const auto context = getContext();
    if (!client || !context) {
        return;
    }
    if (client->isUserInfoPending()) {
        // The tournament is not read while user info is pending; the flag records that the page
        // was asked for.
        m_flags |= tournamentWaitFlag;
        return;
    }
    const auto tournament = client->getTournament();
    if (!tournament) {
        return;
    }
    const auto fields = tournament->get();
    // The limit is compared with the context's clock in seconds, and a limit equal to now already
    // counts as over.
    if (fields.limit > context->nowSeconds()) {
        m_openTournament = makeTournamentCopy(*tournament);
        context->openSelfClosingPage(fields.url);
        return;
    }
    if (const auto scene = getSight()) {
        scene->showDialogWithParams(
            fields.status == 100 ? endedDialogStatus100 : endedDialog, { fields.name }, 0);
    }
}

// Builds a separate object from the current fields, so a copy held here can be compared with the
// client's tournament later.
std::shared_ptr<client::Tournament> HomeUi::makeTournamentCopy(const client::Tournament& tournament)
{
    return std::make_shared<client::Tournament>(tournament.get());
}

// Brings the banner in line with the client's tournament: requests the picture when its address
// changes, shows the banner while the tournament runs, and otherwise falls through to the end,
// which hides it and forgets the copy.
void HomeUi::updateBanner()
{
    const auto node = findObject(tournamentButton);
    if (!node) {
        return;
    }
    const auto client = getClient();
    const auto context = getContext();
    const auto tournament = client ? client->getTournament() : nullptr;
    if (tournament && context) {
        const auto fields = tournament->get();
        if (fields.banner != m_bannerUrl) {
            if (!fields.banner.empty()) {
                // The node is hidden just when no picture address was held before; going from one
                // picture to another leaves it as it is.
                if (m_bannerUrl.empty()) {
                    node->zek::render::Renderable::setHidden(true);
                }
                // Remembering the address keeps later calls from requesting the same picture again
                // while the tournament runs.
                m_bannerUrl = fields.banner;
                client->requestWebImage(tournamentImageKey, fields.banner);
            } else {
                node->zek::render::Renderable::setHidden(false);
            }
        }
        // Running needs both a status other than 0 and a limit still ahead.
        const bool running = fields.status != 0 && fields.limit > context->nowSeconds();
        if (running) {
            node->zek::render::Renderable::setVisible(true);
            // The copy and the name are renewed when there is no copy yet or the page address
            // differs. Other changed fields alone do not renew them.
            if (!m_tournament || m_tournament->get().url != fields.url) {
                m_tournament = makeTournamentCopy(*tournament);
                const auto name
                    = std::dynamic_pointer_cast<text::TextMeshObject>(node->findTextMeshObject(labelMesh));
                if (name && name->text() != fields.name) {
                    name->setMarquee(true);
                    name->setText(fields.name);
                }
            }
            // Must return here, or the clearing below would hide the running banner.
            return;
        }
    }
    // Reached without a node-filling tournament: no client, no context, no tournament, or one that
    // is not running. Resetting the copy makes isTournamentHeld answer false, and clearing the
    // address lets a later tournament request its picture even if the address is the same.
    node->zek::render::Renderable::setVisible(false);
    m_tournament.reset();
    m_bannerUrl.clear();
}

} // namespace kren::home_v2
