/*
 * Shows one user's profile in a window: name, rating, comment, picture, online mark, and play
 * records split into area tabs. Opening it blanks the layout and asks the client for the user's
 * record. Answers come back as events, and the first matching record is kept in m_user, which the
 * fill methods and most buttons depend on. Button presses run their action later through the
 * scene's timers, and editors and dialogs report back through callbacks or events. Callbacks hold
 * the window only weakly, so it may close while one is pending.
 */
#include "kren/ui/Profile.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "engine/model/TextMeshObject.h"
#include "kren/client/records/IconStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/LevelIcon.h"
#include "kren/cluster/ProfileMeshObject.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/Event.h"
#include "kren/event/LoadUrlEvent.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/ProfileImageEvent.h"
#include "kren/framework/Context.h"
#include "kren/platform/FileDialog.h"
#include "kren/platform/TextEntry.h"
#include "kren/render/ImageBridge.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/sight/Sight.h"
#include "kren/text/LargeNumber.h"
#include "kren/text/Markup.h"
#include "kren/text/TextMeshObject.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/WindowLayout.h"
#include "tov/bignum.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kren::ui {

namespace {

// Node ids for findObject. The lookups below test the result, so a layout that lacks a node just
// skips that part of the update.
constexpr uint32_t ownNameCell = 0x1e343671;
constexpr uint32_t ownNameCellToo = 0x183911f3;
constexpr uint32_t otherNameCell = 0x467c0ec2;
constexpr uint32_t followNode = 0x5ea7a69e;
constexpr uint32_t offerNode = 0x5c195421;
constexpr uint32_t commentEditNode = 0x681e2e39;
constexpr uint32_t changeImageNode = 0x30f2d740;
constexpr uint32_t deleteImageNode = 0x7a65ec18;
constexpr uint32_t achievementsNode = 0x477f42db;
constexpr uint32_t reportNode = 0x572fa8e4;
constexpr uint32_t headerNode = 0x2777bda0;
constexpr uint32_t recordsNode = 0x4213be50;
constexpr uint32_t offlineNode = 0x0cf7afaf;
constexpr uint32_t homeStonesNode = 0x16dd533e;
constexpr uint32_t battleStonesNode = 0x6c0320cc;
constexpr uint32_t pictureNode = 0x1a122b73;
constexpr uint32_t pictureMesh = 0x55bde392;

// Meshes are addressed inside a node, so one id can serve several nodes: gamesMesh is written in
// both the header and the records panel.
constexpr uint32_t onlineMesh = 0x06930ea5;
constexpr uint32_t levelIconMesh = 0x0c1df4c4;
constexpr uint32_t ratingMesh = 0x647986e6;
constexpr uint32_t gamesMesh = 0x27847e59;
constexpr uint32_t commentMesh = 0x5c185788;
constexpr uint32_t nameMesh = 0x789ac33f;
constexpr uint32_t highlight = 0x3d459fba;

// Ids that onClick compares with the clicked object. Several are also passed to getText as the key
// of the button's label, so changing one changes both the click target and the text.
constexpr uint32_t reportButton = 0x059ab7eb;
constexpr uint32_t changeImageButton = 0x067c0624;
constexpr uint32_t editNameButton = 0x13afa4db;
constexpr uint32_t followButton = 0x144e8d0e;
constexpr uint32_t editCommentButton = 0x185b5456;
constexpr uint32_t deleteImageButton = 0x28d0f317;
constexpr uint32_t achievementsButton = 0x4def0154;
constexpr uint32_t offerButton = 0x6a978545;

constexpr uint32_t deleteImageDialog = 0x72658104;
constexpr uint32_t followFullDialog = 0x722f6b16;
constexpr uint32_t followFailedDialog = 0x2d7e13e4;

constexpr uint32_t soundAccept = resource::effect::buttonOrHintOn;
constexpr uint32_t soundCancel = resource::effect::hintOffOrCancel;
// The first pair puts a follow or offer button in its current state when a record arrives. The
// second pair plays when a click changes that state.
constexpr uint32_t clipOn = 0x0cb21121;
constexpr uint32_t clipOff = 0x65a33c49;
constexpr uint32_t clipToggledOn = 0x311d5229;
constexpr uint32_t clipToggledOff = 0x3d43b2c5;
constexpr uint32_t noneText = 0x7166c394;

// Set by the report page on the shown user; a bit the client leaves free.
constexpr uint32_t reportedBit = 0x40;
// Values of the scene's getKind that decide which of the two stone counters open shows.
constexpr uint32_t homeSightKind = 0x55e8b7e0;
constexpr uint32_t battleSightKind = 0x3e86eb97;
// Wait used by later when the action is not tied to the end of an animation.
constexpr zek::util::Duration pressDelay { 0.2, 1.0 };

// One area tab. The object id is both what a click reports and the text key of the label, while
// node is the layout node that carries the label and the highlight. The seats value decides
// whether fillRecords shows a fourth place.
struct Tab {
    int32_t area;
    uint32_t object;
    uint32_t node;
    int seats;
};
// The allAreas entry also has 4 seats, because in that view the main column holds the four-place
// figures and a second column holds the three-place ones.
constexpr Tab tabs[] = {
    { 0, 0x20f877dc, 0x50bd0db3, 4 },
    { 1, 0x57ff474a, 0x27ba3d25, 4 },
    { 2, 0x4ef616f0, 0x3eb36c9f, 3 },
    { 3, 0x39f12666, 0x49b45c09, 4 },
    { 4, 0x2795b3c5, 0x57d0c9aa, 4 },
    { 5, 0x50928353, 0x20d7f93c, 4 },
    { 6, 0x499bd2e9, 0x39dea886, 4 },
    { Profile::allAreas, 0x7414b023, 0x29e98990, 4 },
};

// Pairs a text key with the mesh that receives it, for captions that open writes once and that do
// not depend on the user.
struct MeshText {
    uint32_t text;
    uint32_t mesh;
};
constexpr MeshText headerTexts[]
    = { { 0x2d413b2b, 0x2ceec0ca }, { 0x5d339264, 0x42ce07cf }, { 0x13c90775, 0x1a69d7f6 } };
constexpr MeshText recordTexts[]
    = { { 0x66510a3d, 0x1a69d7f6 }, { 0x5d969089, 0x40ff945e }, { 0x365e3bc7, 0x44b57b86 },
          { 0x7bdeafa7, 0x4bd84128 }, { 0x62d7fe1d, 0x7a305bb5 }, { 0x15d0ce8b, 0x5c475001 },
          { 0x0bb45b28, 0x19e06e8f }, { 0x50c64d79, 0x2ccbcd88 }, { 0x09a6b432, 0x484158c9 } };

// Meshes for the share of each finishing place, indexed from first place. The second array is for
// the three-place column; its last entry is kept hidden and never given a text.
constexpr uint32_t placeTexts[4] = { 0x75795e36, 0x6c700f8c, 0x1b773f1a, 0x0513aab9 };
constexpr uint32_t placeTextsThree[4] = { 0x5530c76f, 0x47856881, 0x7f390fe4, 0x62ee375d };
// Meshes for one ranking value: the main column, then the three-place column. Each has one mesh
// for the number and another for the text shown when there is none.
struct BigRow {
    uint32_t value, none, threeValue, threeNone;
};
// Row order must match the index into rankingValues, since fillRecords uses one index for both.
constexpr BigRow bigRows[2] = { { 0x02e0d98c, 0x162b6976, 0x60e899b2, 0x7175f77a },
    { 0x22b7bc34, 0x7d90a94e, 0x46206d0f, 0x4c44fef3 } };

// The node's own suppressed and visible bits (the object, not one of its meshes).
void suppress(zek::cluster::ClusterObject& object, bool hidden)
{
    // The qualified call picks the base class form that acts on the whole node, as opposed to
    // setHidden(mesh, hidden), which acts on one mesh.
    object.zek::render::Renderable::setHidden(hidden);
}

void setShown(zek::cluster::ClusterObject& object, bool visible)
{
    object.zek::render::Renderable::setVisible(visible);
}

// The length of the UTF-8 sequence starting at `at`; 0 for a byte that starts none.
std::size_t sequenceLength(std::string_view text, std::size_t at)
{
    // The caller must pass a position inside the text. The high bits of the lead byte give the
    // length: 0xE5 shifted right by 4 is 0xE, so three bytes.
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1
        : (lead >> 5) == 0x6               ? 2
        : (lead >> 4) == 0xe               ? 3
        : (lead >> 3) == 0x1e              ? 4
                                           : 0;
    // A sequence cut off by the end of the text counts as malformed, which also keeps the loop
    // below from reading past the end.
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Each following byte must have the form 10xxxxxx; otherwise the lead byte is treated as
        // starting nothing.
        if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) {
            return 0;
        }
    }
    return length;
}

std::string fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

} // namespace

Profile::~Profile() = default;

std::shared_ptr<Profile> Profile::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<Profile>(scene, "resource/ui/profile/profile.tmlvlx");
}

// False until a record has arrived, so the owner-only clicks do nothing before then.
bool Profile::isOwnProfile() const
{
    return m_user && m_user->hasStatus(client::UserInfo::kSelf);
}

// --- text limits

int Profile::textWidth(std::string_view text)
{
    // Counts one column for an ASCII character and two for anything else. A malformed byte also
    // costs two but advances by one byte, so the loop always ends. For example, "A個" is 1 + 2 = 3.
    int width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        width += length == 1 ? 1 : 2;
        at += length == 0 ? 1 : length;
    }
    return width;
}

// Keeps the longest prefix of whole characters that fits, using the same costs as textWidth. With
// width 4, "A個個" uses 1, then 3; the next character would make 5, so the result is "A個" and one
// column stays unused.
std::string Profile::cutToWidth(std::string_view text, int width)
{
    int used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = sequenceLength(text, at);
        const int cost = length == 1 ? 1 : 2;
        if (used + cost > width) {
            break;
        }
        used += cost;
        at += length == 0 ? 1 : length;
    }
    return std::string(text.substr(0, at));
}

// Counts characters instead of columns, so a three-byte character and an ASCII letter both use up
// one. A malformed byte counts as one character. A text with fewer than count characters comes
// back whole.
std::string Profile::cutToLength(std::string_view text, int count)
{
    std::size_t at = 0;
    for (int n = 0; n < count && at < text.size(); ++n) {
        const std::size_t length = sequenceLength(text, at);
        at += length == 0 ? 1 : length;
    }
    return std::string(text.substr(0, at));
}

std::string Profile::formatAverageRank(double average, const std::string& noneTextValue)
{
    return average > 0.0 ? fixed(average, 2) : noneTextValue;
}

// --- open and close

void Profile::open(uint32_t userId)
{
    // Clears what the previous user left, then requests the new record. The order matters:
    // m_userId must be set before answers are compared with it, and m_user must be empty so that
    // the next matching record is taken as the first.
    layout();
    showWindow();
    m_userId = userId;
    m_user.reset();
    // Whether these nodes apply depends on whose profile it is, which is unknown until the record
    // arrives. They stay hidden until onUserUpdated decides.
    for (const uint32_t node :
        { ownNameCell, otherNameCell, followNode, offerNode, commentEditNode, changeImageNode }) {
        if (const auto object = findObject(node)) {
            suppress(*object, true);
        }
    }
    // These labels are the same for every user, so they are set now; later code only has to unhide
    // the node.
    for (const auto& [node, text] : { std::pair { deleteImageNode, deleteImageButton },
             std::pair { achievementsNode, achievementsButton }, std::pair { reportNode, reportButton } }) {
        if (const auto object = findObject(node)) {
            object->setText(getText(text), 0);
            suppress(*object, true);
        }
    }
    for (const Tab& tab : tabs) {
        if (const auto object = findObject(tab.node)) {
            object->setText(getText(tab.object), 0);
        }
    }
    if (const auto header = findObject(headerNode)) {
        // The online mark is hidden here and the offline node further down, so neither state is
        // claimed before updateOnlineMark has a record to read.
        header->setHidden(onlineMesh, true);
        for (const MeshText& entry : headerTexts) {
            header->setText(getText(entry.text), entry.mesh);
        }
        header->setVisible(levelIconMesh, false);
    }
    if (const auto records = findObject(recordsNode)) {
        for (const MeshText& entry : recordTexts) {
            records->setText(getText(entry.text), entry.mesh);
        }
        for (const uint32_t mesh : { 0x0ddb67cbu, 0x46699f37u, 0x3c66a254u }) {
            records->setVisible(mesh, false);
        }
    }
    if (const auto offline = findObject(offlineNode)) {
        suppress(*offline, true);
    }
    const auto scene = getSight();
    // Without a scene the kind is 0, which matches neither constant, so both stone counters stay
    // hidden.
    const uint32_t kind = scene ? scene->getKind() : 0;
    if (const auto home = findObject(homeStonesNode)) {
        home->setText(getText(0x0a7f3887), 0x3e104c81);
        setShown(*home, kind == homeSightKind);
    }
    if (const auto battle = findObject(battleStonesNode)) {
        setShown(*battle, kind == battleSightKind);
    }
    updateStones();
    const auto held = client();
    // Remembers that the client does not know this id yet. onEvent acts on the flag at the next
    // refresh and clears it, so the extra registration happens once per opening.
    m_flags = held && !held->isKnownUser(userId) ? (m_flags | unknownUser) : (m_flags & ~unknownUser);
    if (held) {
        held->requestUserInfo(userId);
    }
    // With m_user empty, the fill methods return at once. The call still matters: it resets m_area
    // and the highlight, so the first record is shown under the all-areas tab.
    selectTab(allAreas);
}

void Profile::closeWindow()
{
    FeatureWindow::closeWindow();
}

// --- the user's record

void Profile::onUserUpdated(const std::shared_ptr<client::UserInfo>& user)
{
    if (!user) {
        return;
    }
    // Runs before the id check on purpose: the stones belong to the local player, so the counter
    // must follow that record even while another user's profile is open.
    if (user->hasStatus(client::UserInfo::kSelf)) {
        updateStones();
    }
    if (user->pid != m_userId || !user->hasStatus(client::UserInfo::kListed)) {
        return;
    }
    // Only the first matching record fills the figures; after that they are redrawn by selectTab.
    // m_user must be set before these calls, and before isOwnProfile below, because they all read
    // it.
    if (!m_user) {
        m_user = user;
        fillHeader();
        fillRecords();
        updateStones();
    }
    m_flags &= ~reportShown;
    // The permission to offer reporting is used up by the first matching record. The button is
    // then allowed only if the user is not yet marked as reported, is not the local player, and
    // passes isRegularOrStaff.
    if ((m_flags & reportAllowed) != 0) {
        m_flags &= ~reportAllowed;
        if ((user->status.load() & reportedBit) == 0 && !user->hasStatus(client::UserInfo::kSelf)
            && user->isRegularOrStaff()) {
            m_flags |= reportShown;
        }
    }
    const bool own = isOwnProfile();
    // The layout has separate name cells for the local player and for others. Hiding follows the
    // same test for both, so the two kinds are not shown together after this point.
    if (const auto other = findObject(otherNameCell)) {
        suppress(*other, own);
        if (!own) {
            bindNameAndIcon(otherNameCell, *user);
        }
    }
    for (const uint32_t node : { ownNameCellToo, ownNameCell }) {
        if (const auto cell = findObject(node)) {
            suppress(*cell, !own);
            if (own) {
                bindNameAndIcon(node, *user);
            }
        }
    }
    if (const auto header = findObject(headerNode)) {
        // The comment is typed by a user, so it is escaped; otherwise a "<" in it could be taken
        // for markup such as the "<G>" tag used in the records.
        const auto comment = header->setText(text::htmlEscape(user->getComment()), commentMesh);
        if (const auto scrolling = std::dynamic_pointer_cast<text::TextMeshObject>(comment)) {
            scrolling->setMarquee(true);
        }
    }
    const auto held = client();
    // Follow and offer make no sense on one's own profile and need a client to act. A client that
    // reports lacksMilestoneAchievement hides them as well.
    const bool buttonsHidden = own || !held || held->lacksMilestoneAchievement();
    if (const auto follow = findObject(followNode)) {
        suppress(*follow, buttonsHidden);
        if (!buttonsHidden) {
            follow->setText(getText(followButton), 0x5b45f1b4);
            follow->setText(getText(0x782d09f7), 0x74ee5985);
            follow->playAnimation(user->hasStatus(client::UserInfo::kFollowed) ? clipOn : clipOff);
        }
    }
    if (const auto offer = findObject(offerNode)) {
        suppress(*offer, buttonsHidden);
        if (!buttonsHidden) {
            offer->setText(getText(offerButton), 0x5b45f1b4);
            offer->setText(getText(0x5d77609e), 0x74ee5985);
            offer->setText(std::to_string(user->offerStone.load()), 0x3e7a12dc);
            offer->playAnimation(user->hasStatus(client::UserInfo::kOffered) ? clipOn : clipOff);
        }
    }
    for (const auto& [node, text] : { std::pair { commentEditNode, editCommentButton },
             std::pair { changeImageNode, changeImageButton } }) {
        if (const auto object = findObject(node)) {
            suppress(*object, !own);
            if (own) {
                object->setText(getText(text), 0);
            }
        }
    }
    updateDeleteImageButton();
    // This only unhides: open has already hidden the node, so a profile that fails the test needs
    // no extra step. The report button below works the same way.
    if (const auto achievements = findObject(achievementsNode);
        achievements && (own || user->isRegularOrStaff())) {
        suppress(*achievements, false);
    }
    if (const auto report = findObject(reportNode); report && (m_flags & reportShown) != 0) {
        suppress(*report, false);
    }
    updateOnlineMark();
}

void Profile::bindNameAndIcon(uint32_t nodeId, const client::UserInfo& user)
{
    const auto node = findObject(nodeId);
    if (!node) {
        return;
    }
    // The icon store is handed the text mesh itself, so a node whose name mesh is missing or of
    // another type gets neither name nor icon.
    const auto name = std::dynamic_pointer_cast<text::TextMeshObject>(node->findTextMeshObject(nameMesh));
    if (!name) {
        return;
    }
    name->setText(text::htmlEscape(user.getName()));
    if (const auto held = client()) {
        held->getIconStore().bind(static_cast<int32_t>(user.pid), user.getIcon(), name);
    }
}

void Profile::fillHeader()
{
    const auto header = findObject(headerNode);
    if (!m_user || !header) {
        return;
    }
    // Adding 0.5 before the cast drops the fraction rounds a positive rating to the nearest whole
    // number: 1499.6 becomes 1500.1 and is shown as 1500.
    header->setText(std::to_string(static_cast<int64_t>(m_user->getRating() + 0.5)), ratingMesh);
    const auto total = m_user->getTotalRecord();
    // A user without a total record is shown with 0 games.
    header->setText(std::to_string(static_cast<uint32_t>(total ? total->battle : 0)), gamesMesh);
    cluster::setPlayerLevelIconOfUser(
        header.get(), levelIconMesh, m_user.get(), m_user->hasStatus(client::UserInfo::kSelf));
}

// Fills the records panel for the tab in m_area. The all-areas view has two columns, r for
// four-place and t for three-place games; a single area uses only r. Meshes that do not apply are
// hidden explicitly, because the panel keeps its state from the tab shown before.
void Profile::fillRecords()
{
    const auto panel = findObject(recordsNode);
    if (!m_user || !panel) {
        return;
    }
    const bool all = m_area == allAreas;
    int seats = 4;
    for (const Tab& tab : tabs) {
        if (tab.area == m_area) {
            seats = tab.seats;
        }
    }
    client::UserInfo::AreaRecord r;
    // Holds a value exactly when all is true, so the tests of t and of all below agree.
    std::optional<client::UserInfo::AreaRecord> t;
    {
        // The records are copied while the user object is locked, so the formatting below works on
        // one consistent snapshot without holding the lock.
        std::lock_guard lock(*m_user);
        if (all) {
            r = *m_user->getModeRecord(0);
            // Mode 0 supplies the four-place column and mode 1 the three-place column. An area
            // without a record leaves r as default-constructed.
            t = *m_user->getModeRecord(1);
        } else if (const auto* area
            = m_area >= 0 ? m_user->getAreaRecord(static_cast<std::size_t>(m_area)) : nullptr) {
            r = *area;
        }
    }
    // Picks the panel's layout. All areas shows the first and third mesh, a four-seat area only
    // the first, and a three-seat area only the second.
    panel->setVisible(0x0ddb67cb, all || seats == 4);
    panel->setVisible(0x46699f37, !all && seats == 3);
    panel->setVisible(0x3c66a254, all);
    panel->setText(std::to_string(static_cast<uint32_t>(r.battle)), gamesMesh);
    if (t) {
        panel->setText(std::to_string(static_cast<uint32_t>(t->battle)), 0x4033e1a3);
    }
    panel->setVisible(0x4033e1a3, all);
    // Income per game. With no games an empty Bignum is used, which avoids dividing by zero.
    const auto average = [](const client::UserInfo::AreaRecord& record) {
        const tov::Bignum quotient
            = record.battle == 0 ? tov::Bignum() : record.income / tov::Bignum(record.battle);
        return text::formatLargeNumber(quotient) + "<G>";
    };
    panel->setText(average(r), 0x51193287);
    if (t) {
        panel->setText(average(*t), 0x1556169f);
    }
    panel->setVisible(0x1556169f, all);

    const auto count = [](const client::UserInfo::AreaRecord& record, int place) {
        return static_cast<double>(static_cast<uint32_t>(record.results[static_cast<std::size_t>(place)]));
    };
    double n = 0.0;
    double m = 0.0;
    // The totals are summed from the placings instead of taken from battle, so the shares below
    // are relative to exactly the games they count.
    for (int i = 0; i < 4; ++i) {
        n += count(r, i);
        if (t && i < 3) {
            m += count(*t, i);
        }
    }
    // With placings 3, 2, 4 and 1 the total is 10 and first place gives 30.0. An empty record
    // gives 0.0 instead of dividing by zero.
    const auto rate = [](double value, double over) {
        return fixed(over == 0.0 ? 0.0 : value / over * 100.0, 1) + "<%>";
    };
    for (int i = 0; i < 4; ++i) {
        panel->setText(rate(count(r, i), n), placeTexts[i]);
        // In a three-seat area the fourth place has i = 3, and 4 <= 3 is false, so that share is
        // hidden. The caption toggled after the loop follows the same rule.
        panel->setVisible(placeTexts[i], i + 1 <= seats);
        if (t && i < 3) {
            panel->setText(rate(count(*t, i), m), placeTextsThree[i]);
        }
        panel->setVisible(placeTextsThree[i], all && i < 3);
    }
    panel->setVisible(0x19e06e8f, seats > 3);

    const std::string none = getText(noneText);
    // Mean place, weighting each count by its place. Placings 3, 2, 4 and 1 give (3 + 4 + 12 + 4)
    // / 10 = 2.3.
    const double a = n == 0.0 ? 0.0 : (count(r, 0) + 2 * count(r, 1) + 3 * count(r, 2) + 4 * count(r, 3)) / n;
    const bool hasA = a > 0.0;
    // The number and the "none" text live in separate meshes. The text goes to the one that
    // applies, and the two visibility calls must stay opposite so that they never overlap.
    panel->setText(formatAverageRank(a, none), hasA ? 0x6e7fcac0 : 0x4d006762);
    panel->setVisible(0x6e7fcac0, hasA);
    panel->setVisible(0x4d006762, !hasA);
    // Same calculation for the three-place column, which leaves out fourth place. It is 0 when
    // there is no such column or no games in it.
    const double b = !t || m == 0.0 ? 0.0 : (count(*t, 0) + 2 * count(*t, 1) + 3 * count(*t, 2)) / m;
    const bool hasB = b > 0.0;
    if (t) {
        panel->setText(formatAverageRank(b, none), hasB ? 0x183722bd : 0x586528c3);
    }
    panel->setVisible(0x183722bd, all && hasB);
    panel->setVisible(0x586528c3, all && !hasB);

    for (int index = 0; index < 2; ++index) {
        const BigRow& row = bigRows[index];
        // Writes one ranking value to either its number mesh or its "none" mesh, where zero means
        // none. When the column is not allowed, both meshes are hidden and no text is written.
        const auto show
            = [&](const tov::Bignum& value, uint32_t valueObject, uint32_t noneObject, bool allowed) {
                  const bool zero = value == tov::Bignum();
                  if (allowed) {
                      panel->setText(zero ? none : text::formatLargeNumber(value) + "<G>",
                          zero ? noneObject : valueObject);
                  }
                  panel->setVisible(valueObject, allowed && !zero);
                  panel->setVisible(noneObject, allowed && zero);
              };
        show(r.rankingValues[static_cast<std::size_t>(index)], row.value, row.none, true);
        // Outside the all-areas view a zero is passed only to fill the argument; the false in the
        // last parameter hides both meshes.
        show(t ? t->rankingValues[static_cast<std::size_t>(index)] : tov::Bignum(), row.threeValue,
            row.threeNone, all);
    }
}

// Shows the local player's remaining stones, whoever's profile is open, and 0 without a client.
// Both counters are written even if hidden, so visibility can stay decided in open alone.
void Profile::updateStones()
{
    const auto held = client();
    const std::string stones
        = text::formatLargeNumber(tov::Bignum(held ? held->getRemainingOfferStones() : 0));
    if (const auto home = findObject(homeStonesNode)) {
        home->setText(stones + "<個>", 0x4603349f);
    }
    if (const auto battle = findObject(battleStonesNode)) {
        battle->setText(stones, 0);
    }
}

// Shows exactly one of the two marks, read from the kept record. Before a record arrives both stay
// hidden, as open left them.
void Profile::updateOnlineMark()
{
    if (!m_user) {
        return;
    }
    const bool online = m_user->hasStatus(client::UserInfo::kOnline);
    if (const auto header = findObject(headerNode)) {
        header->setHidden(onlineMesh, !online);
    }
    if (const auto offline = findObject(offlineNode)) {
        suppress(*offline, online);
    }
}

// Called both when a record arrives and when a picture event arrives, because the button depends
// on both and either may come last.
void Profile::updateDeleteImageButton()
{
    const auto held = client();
    if (const auto button = findObject(deleteImageNode)) {
        suppress(*button, !(isOwnProfile() && held && held->hasProfileImage()));
    }
}

void Profile::selectTab(int32_t area)
{
    // Must be set before the fill methods run, since fillRecords reads the area from m_area.
    m_area = area;
    for (const Tab& tab : tabs) {
        if (const auto node = findObject(tab.node)) {
            node->setVisible(highlight, tab.area == area);
        }
    }
    fillHeader();
    fillRecords();
    updateStones();
}

// --- clicks

void Profile::later(
    const std::shared_ptr<zek::cluster::ClusterObject>& afterClipOf, void (Profile::*action)())
{
    // Runs a member function after the given node's animation, or after pressDelay when the node
    // is null. Without a scene there are no timers and the action is dropped.
    const auto scene = getSight();
    if (!scene) {
        return;
    }
    // A weak reference keeps a pending timer from prolonging the window's life; if the window is
    // gone when the timer fires, nothing runs.
    std::weak_ptr<Profile> weak = std::static_pointer_cast<Profile>(shared_from_this());
    auto callback = [weak, action] {
        if (const auto window = weak.lock()) {
            (window.get()->*action)();
        }
    };
    if (afterClipOf) {
        scene->timers().addAfterAnimation(afterClipOf, std::move(callback));
    } else {
        scene->timers().addTimer(pressDelay, std::move(callback));
    }
}

// Maps the clicked object's id to an action. Owner-only buttons are checked against the record
// again here, so the check does not rest on the node being hidden. Ids that match no button are
// looked up among the tabs.
void Profile::onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node)
{
    if (!node) {
        return;
    }
    const uint32_t id = node->getId();
    const bool own = isOwnProfile();
    // Must be called before later(node, ...), because that waits for the animation started here.
    const auto press = [&](uint32_t sound) {
        playSound(sound);
        node->playAnimation(window::pressClip);
    };
    if (id == closeButton || id == closeButtonToo) {
        press(closeSound);
        if (const auto cluster = findLevelClusterOf(node)) {
            cluster->clearObject();
        }
        // Closing waits for the fixed delay, not for the end of the button's animation.
        later(nullptr, &Profile::closeWindow);
    } else if (id == reportButton) {
        press(soundAccept);
        later(node, &Profile::openReportPage);
    } else if (id == changeImageButton && own) {
        press(soundAccept);
        later(node, &Profile::chooseImage);
    } else if (id == editNameButton && own) {
        press(soundAccept);
        later(nullptr, &Profile::editName);
    } else if (id == editCommentButton && own) {
        press(soundAccept);
        later(node, &Profile::editComment);
    } else if (id == deleteImageButton && own) {
        press(soundAccept);
        // Only opens the confirmation dialog. The answer arrives as a CloseDialogEvent, and
        // onEvent carries out the deletion.
        std::weak_ptr<Profile> weak = std::static_pointer_cast<Profile>(shared_from_this());
        if (const auto scene = getSight()) {
            scene->timers().addAfterAnimation(node, [weak] {
                // The window may still exist but have no scene by the time the animation ends, so
                // both are tested.
                if (const auto window = weak.lock(); window && window->getSight()) {
                    window->getSight()->showDialog(deleteImageDialog);
                }
            });
        }
    } else if (id == achievementsButton) {
        press(soundAccept);
        std::weak_ptr<Profile> weak = std::static_pointer_cast<Profile>(shared_from_this());
        if (const auto scene = getSight()) {
            scene->timers().addAfterAnimation(node, [weak] {
                if (const auto window = weak.lock(); window && window->getSight()) {
                    window->getSight()->openAchievementWindow(window->m_userId, -1);
                }
            });
        }
    } else if (id == followButton && m_user && !own) {
        // Follow and offer skip the usual press effect, because their sound and clip depend on
        // whether the client accepts the change.
        toggleFollow(node);
    } else if (id == offerButton && m_user && !own) {
        toggleOffer(node);
    } else {
        for (const Tab& tab : tabs) {
            if (tab.object == id) {
                press(soundAccept);
                selectTab(tab.area);
                return;
            }
        }
    }
}

// Switches between following and not following. Removing is not checked for failure, but adding
// can be refused; then the button keeps its look and a dialog tells a full list apart from other
// failures.
void Profile::toggleFollow(const std::shared_ptr<zek::cluster::ClusterObject>& node)
{
    const auto held = client();
    if (!held || !m_user) {
        return;
    }
    if (m_user->hasStatus(client::UserInfo::kFollowed)) {
        held->removeFollow(m_user->pid);
        playSound(soundCancel);
        node->playAnimation(clipToggledOff);
    } else if (held->appendFollow(m_user->pid)) {
        playSound(soundAccept);
        node->playAnimation(clipToggledOn);
    } else if (const auto scene = getSight()) {
        scene->showDialog(held->isFollowFull() ? followFullDialog : followFailedDialog);
    }
}

// Withdraws an existing offer or sends a new one. If withdrawing is refused, nothing changes on
// screen. The stone counters are not touched here; they are rewritten when updateStones next runs.
void Profile::toggleOffer(const std::shared_ptr<zek::cluster::ClusterObject>& node)
{
    const auto held = client();
    if (!held || !m_user) {
        return;
    }
    if (m_user->hasStatus(client::UserInfo::kOffered)) {
        if (held->cancelOffer(m_user->pid)) {
            playSound(soundCancel);
            node->playAnimation(clipToggledOff);
        }
        return;
    }
    client::Client::OfferStatus status;
    // The call both answers whether an offer is possible and fills status with the reason if not.
    // A notice of 0 means there is no dialog to show, so the click then has no visible effect.
    if (held->getOfferStatus(m_user->pid, status)) {
        held->sendOffer(*m_user);
        playSound(soundAccept);
        node->playAnimation(clipToggledOn);
    } else if (status.notice != 0) {
        if (const auto scene = getSight()) {
            // The name comes from a user and is escaped before it goes into the dialog text, as in
            // the profile itself.
            scene->showDialogWithParams(status.notice,
                { text::htmlEscape(status.name), std::to_string(status.cost),
                    std::to_string(status.shortfall) },
                0);
        }
    }
}

// Collects the shown user, the battle's key and its time span for the report page. The outcome is
// not known here; onPageLoaded notices it from the address that is loaded later.
void Profile::openReportPage()
{
    const auto held = client();
    const auto context = getContext();
    if (!held || !context || !m_user) {
        return;
    }
    framework::Context::ViolatorReport report;
    report.violatorId = m_user->pid;
    report.violatorName = m_user->getName();
    report.tableId = held->getBattleGameKey();
    std::tie(report.start, report.end) = held->getGameTime();
    context->openViolatorReportPage(report);
}

void Profile::onPageLoaded(const std::string& address)
{
    // The report page ends on the client's profile page: the player is reported and the button goes.
    const auto held = client();
    // The empty check keeps an unset profile address from matching a page event that has no
    // address.
    if (!held || address.empty() || address != held->addresses().profilePage) {
        return;
    }
    m_flags &= ~reportShown;
    if (m_user) {
        // An atomic OR adds the bit without losing status bits changed elsewhere at the same
        // moment. onUserUpdated tests this bit before offering the report button again.
        m_user->status.fetch_or(reportedBit);
    }
    if (const auto report = findObject(reportNode)) {
        suppress(*report, true);
    }
}

// --- the editors

void Profile::editName()
{
    const auto scene = getSight();
    const auto context = getContext();
    if (!scene || !context || !m_user) {
        return;
    }
    // The lock lasts until the method returns, so it covers creating and showing the prompt.
    sight::Sight::InputLockGuard guard(*scene, scene);
    auto entry = platform::makeTextEntry(getText(0x44afa6d3), getText(0x15e1f9f5), m_user->getName());
    entry->maxWidth = nameWidthLimit;
    std::weak_ptr<Profile> weak = std::static_pointer_cast<Profile>(shared_from_this());
    // The prompt may answer after the window has been closed; the weak reference then makes the
    // answer go nowhere.
    entry->onResult = [weak](bool ok, const std::string& text) {
        if (const auto window = weak.lock()) {
            window->onNameEntered(ok, text);
        }
    };
    entry->show(context);
}

void Profile::editComment()
{
    const auto scene = getSight();
    const auto context = getContext();
    if (!scene || !context || !m_user) {
        return;
    }
    sight::Sight::InputLockGuard guard(*scene, scene);
    auto entry = platform::makeTextEntry(getText(0x60a2bcfd), getText(0x6384adae), m_user->getComment());
    // Comments are limited by number of characters, while names are limited by display width, so
    // the two editors set different fields.
    entry->maxLength = commentLengthLimit;
    std::weak_ptr<Profile> weak = std::static_pointer_cast<Profile>(shared_from_this());
    entry->onResult = [weak](bool ok, const std::string& text) {
        if (const auto window = weak.lock()) {
            window->onCommentEntered(ok, text);
        }
    };
    entry->show(context);
}

void Profile::onNameEntered(bool accepted, const std::string& text)
{
    if (!accepted) {
        playSound(soundCancel);
        return;
    }
    // The prompt cuts input past the width; a text that still comes past it is cut the same way.
    if (const auto held = client()) {
        // The new name only goes to the client here. The name cells change when a record next
        // reaches onUserUpdated.
        held->editUserName(textWidth(text) > nameWidthLimit ? cutToWidth(text, nameWidthLimit) : text);
    }
}

void Profile::onCommentEntered(bool accepted, const std::string& text)
{
    if (!accepted) {
        playSound(soundCancel);
        return;
    }
    if (const auto held = client()) {
        // Needs no length test first, since cutToLength returns a text within the limit unchanged.
        held->editUserComment(cutToLength(text, commentLengthLimit));
    }
}

void Profile::chooseImage()
{
    const auto scene = getSight();
    const auto context = getContext();
    if (!scene || !context) {
        return;
    }
    sight::Sight::InputLockGuard guard(*scene, scene);
    auto dialog = platform::makeFileDialog(
        getText(0x24bdfed9), "Image files|*.bmp;*.jpeg;*.jpg;*.jpe;*.jp2;*.png", "", "");
    std::weak_ptr<Profile> weak = std::static_pointer_cast<Profile>(shared_from_this());
    dialog->onResult = [weak](bool ok, const std::string& path) {
        if (const auto window = weak.lock()) {
            window->onImageChosen(ok, path);
        }
    };
    dialog->show(context);
}

// Returns the whole file, or an empty vector for any failure, so callers have one case to test.
// The size is checked before the buffer is allocated, so an oversized file costs no memory.
std::vector<std::uint8_t> Profile::readPictureFile(const std::string& path)
{
    std::error_code error;
    // The overload with an error code reports a missing or unreadable path through error instead
    // of throwing.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > maxPictureFileBytes) {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Reading fewer bytes than asked sets the stream's fail state, as does a file that could not
    // be opened, so both end in the empty result.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return {};
    }
    return bytes;
}

void Profile::onImageChosen(bool accepted, const std::string& path)
{
    if (!accepted) {
        playSound(soundCancel);
        return;
    }
    // Confirms the choice of file, not its success: a picture that cannot be read or decoded ends
    // the method without a message.
    playSound(soundAccept);
    const std::vector<std::uint8_t> bytes = readPictureFile(path);
    // The header's size is checked against the decode limits before any pixel is decoded.
    const cv::Mat picture = bytes.empty() ? cv::Mat() : render::decodeImage(bytes);
    if (picture.empty()) {
        return;
    }
    // The picture is brought to 320 by 240 and encoded again as JPEG, so the client gets one size
    // and format whatever file was chosen. If either step yields nothing, the current picture
    // stays.
    const cv::Mat cut = render::cropResize(picture, { 320, 240 });
    const auto jpeg = cut.empty() ? nullptr : render::encodeJpeg(cut);
    if (jpeg && !jpeg->empty()) {
        if (const auto held = client()) {
            held->setProfileImage(*jpeg);
        }
    }
}

// --- events

void Profile::onEvent(std::shared_ptr<zek::event::Event> event)
{
    // Sends each event to the first branch whose type matches. Events that passedOpen turns away
    // are ignored.
    if (!passedOpen(event)) {
        return;
    }
    zek::event::Event* raw = event.get();
    if (const auto* image = dynamic_cast<event::ProfileImageEvent*>(raw)) {
        // Picture events can concern other players; without this check their picture would appear
        // on this profile.
        if (image->playerId != m_userId) {
            return;
        }
        if (const auto node = findObject(pictureNode)) {
            if (const auto mesh = std::dynamic_pointer_cast<cluster::ProfileMeshObject>(
                    node->findMeshObject(pictureMesh, 0))) {
                // An event without an image means there is none to show, so the mesh is cleared
                // and does not keep the previous user's picture.
                if (image->image) {
                    mesh->setImage(image->image);
                } else {
                    mesh->clearImage();
                }
            }
        }
        updateDeleteImageButton();
    } else if (const auto* closed = dynamic_cast<event::CloseDialogEvent*>(raw)) {
        const auto dialog = std::dynamic_pointer_cast<Dialog>(closed->dialog);
        // Other dialogs close through the same event, so both the type and a Yes answer are
        // required.
        if (dialog && dialog->getType() == deleteImageDialog && dialog->getResult() == Dialog::resultYes) {
            if (const auto held = client()) {
                held->requestSetProfileImage();
            }
        }
    } else if (const auto* loaded = dynamic_cast<event::LoadUrlEvent*>(raw)) {
        onPageLoaded(loaded->address);
    } else if (dynamic_cast<event::LoadUserInfoEvent*>(raw)) {
        updateStones();
    } else if (const auto* online = dynamic_cast<event::OnlineUserEvent*>(raw)) {
        // The event only tells whether this user is among those changed; the mark itself is read
        // from the status in m_user.
        if (online->online.count(m_userId) != 0 || online->offline.count(m_userId) != 0) {
            updateOnlineMark();
        }
    } else if (const auto* generic = dynamic_cast<event::Event*>(raw)) {
        if (generic->kind != event::Event::userRefreshed) {
            return;
        }
        // The flag is cleared first, so the id is registered and the online status requested once
        // per opening, not at every refresh.
        if ((m_flags & unknownUser) != 0) {
            m_flags &= ~unknownUser;
            if (const auto held = client()) {
                held->addSeenUserId(m_userId);
                held->requestOnlineStatus();
            }
        }
        // Every refreshed user is passed on, not only the shown one, because onUserUpdated also
        // needs the local player's record for the stones.
        onUserUpdated(generic->user);
    }
}

} // namespace kren::ui
