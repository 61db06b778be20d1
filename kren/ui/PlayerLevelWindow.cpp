/*
 * Fills the level window from the client's user record and level master. The open method sets the
 * fixed texts and finds the list, then calls refresh, which stores the user in m_user and passes
 * the level numbers to fillHeader and fillList. The table is built from a list sorted highest
 * first, since each row takes its requirement from the entry after it, the level below. Rows are
 * made by addRow and positioned by fillList, which relies on m_entries growing by one for each row
 * that was created.
 */
#include "kren/ui/PlayerLevelWindow.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/LevelIcon.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/resource/SceneIds.h"
#include "kren/sight/Sight.h"
#include "kren/text/LargeNumber.h"
#include "kren/text/Markup.h"
#include "kren/ui/WindowLayout.h"
#include "tov/bignum.h"

#include <algorithm>

namespace kren::ui {

namespace {

constexpr uint32_t closeButtons[] = { 0x1d2a082e, 0x7fd7a2d4 };

// Header meshes.
constexpr uint32_t ownIcon = 0x0c1df4c4;
constexpr uint32_t nextIcon = 0x5e8bc4ea;
constexpr uint32_t progressMesh = 0x7bd19efd;
constexpr uint32_t maxLevelMesh = 0x6f395b8a;
constexpr uint32_t nextLabel = 0x2bad0417;
constexpr uint32_t above20Label = 0x5beff5e0;
constexpr uint32_t maxLabel = 0x35857058;
constexpr uint32_t label4 = 0x349fd052;
constexpr uint32_t label5 = 0x2d9681e8;
constexpr uint32_t ownDecoration = 0x34ec585b;
constexpr uint32_t nextDecoration = 0x70a65240;

// Header texts.
constexpr uint32_t maxProgressText = 0x2f5ba2e9;
constexpr uint32_t above20ProgressText = 0x430e2c53;
constexpr uint32_t tier2NextText = 0x1cf2dbfe;
constexpr uint32_t above20NextText = 0x17401c7f;
constexpr uint32_t above20ReadyText = 0x5495737a;
constexpr uint32_t plainNextText = 0x7f92f2fa;

// Row meshes.
constexpr uint32_t nextFrame = 0x72cda3e4;
constexpr uint32_t reachedBefore = 0x4757d80d;
// The same id as ownIcon, but looked up in a row object instead of the header, so the two don't
// clash.
constexpr uint32_t rowIcon = 0x0c1df4c4;
constexpr uint32_t requirementMesh = 0x6ec53a8b;

constexpr uint32_t rewardLabelText = 0x15094bfe;
constexpr uint32_t rewardAmountText = 0x31a9dc0c;
constexpr uint32_t lowestRowText = 0x4fa74de9;
constexpr uint32_t rowShownAnimation = resource::scene::clip::shown;

std::shared_ptr<const client::PlayerLevel> findLevel(const client::PlayerLevelMaster* master, int32_t id)
{
    return master ? master->find(id) : nullptr;
}

} // namespace

PlayerLevelWindow::~PlayerLevelWindow() = default;

std::shared_ptr<PlayerLevelWindow> PlayerLevelWindow::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<PlayerLevelWindow>(scene, "resource/ui/playerlevel/playerlevel.tmlvlx");
}

bool PlayerLevelWindow::byLevelDescending(
    const std::shared_ptr<const client::PlayerLevel>& a, const std::shared_ptr<const client::PlayerLevel>& b)
{
    // Strictly greater, as std::sort needs: equal ids must compare false both ways. Neither
    // pointer may be null.
    return a->id > b->id;
}

void PlayerLevelWindow::open(int32_t playerId)
{
    m_playerId = playerId;
    m_user.reset();
    showWindow();
    window::setCaption(*this, 0x56253b7b, 0x7e29bf50);
    if (const auto header = findObject(headerNode)) {
        // These texts don't depend on the level, so they are set once per opening; refresh
        // rewrites just the icons, the visibility and the progress text.
        header->setText(getText(0x04d27e1f), nextLabel);
        header->setText(getText(0x35018991), progressMesh);
        header->setText(getText(0x00effaad), above20Label);
        header->setText(getText(0x00effaad), maxLabel);
        header->setText(getText(0x68a54241), label4);
        header->setText(getText(0x71ac13fb), label5);
        // Starting state with decorations in place of the icons; fillHeader, reached through
        // refresh below, then sets the visibility for the player's level.
        const std::pair<uint32_t, bool> shown[] = { { ownIcon, false }, { ownDecoration, true },
            { nextIcon, false }, { nextDecoration, true }, { above20Label, false }, { maxLabel, false } };
        for (const auto& [mesh, visible] : shown) {
            header->setVisible(mesh, visible);
        }
    }
    // Must come before refresh, because fillList leaves the table empty when there is no list.
    m_list = window::findList(*this);
    refresh();
}

void PlayerLevelWindow::refresh()
{
    const auto held = client();
    // Set before fillHeader, which reads progress and asset value from m_user. Without a client or
    // user both level numbers are 0.
    m_user = held ? held->getOwnUser() : nullptr;
    const int32_t level = m_user ? m_user->getLevel() : 0;
    const int32_t next = m_user ? m_user->getNextLevel() : 0;
    // The table reads the highest level ever reached only beside the header that shows it.
    const int32_t max = m_user && findObject(headerNode) ? m_user->getMaxLevel() : level;
    fillHeader(level, next);

    const client::PlayerLevelMaster* master = held ? held->getPlayerLevelMaster() : nullptr;
    const auto sorted = master ? master->getSortedLevels() : nullptr;
    // The sort works in place, so it gets a clone rather than the list the master handed out.
    // Without a master the table is simply empty.
    const auto levels = sorted ? sorted->clone() : std::make_shared<client::PlayerLevelList>();
    std::sort(levels->begin(), levels->end(), byLevelDescending);
    fillList(*levels, level, next, max);
}

void PlayerLevelWindow::fillHeader(int32_t level, int32_t next)
{
    const auto header = findObject(headerNode);
    if (!header) {
        return;
    }
    const auto held = client();
    const client::PlayerLevelMaster* master = held ? held->getPlayerLevelMaster() : nullptr;

    int32_t progress = m_user ? m_user->getLevelProgress() : 0;
    int32_t amount = 0;
    tov::Bignum threshold;
    bool above20 = false;
    bool atMax = false;
    // When the master doesn't know the level, amount and threshold stay 0 and both flags false, so
    // the plain branch at the end is used.
    if (const auto own = findLevel(master, level)) {
        above20 = client::isLevelAbove20(own->id);
        atMax = client::isMaxPlayerLevel(own->id);
        amount = own->getRewardAmount();
        threshold = tov::Bignum(own->subParam);
        // Amounts in this range are running totals, so the level below is subtracted from both
        // numbers to show progress within the level. With totals of 300 here and 200 below, a
        // progress of 250 reads as 50 of 100, leaving 50. Level 21 starts the count and keeps its
        // full amount.
        if (above20 && !client::isLevel21(level)) {
            if (const auto below = findLevel(master, level - 1)) {
                progress -= below->getRewardAmount();
                amount -= below->getRewardAmount();
            }
        }
    }
    // Progress past the requirement (points kept beyond it, or a master that changed) needs nothing more.
    const int32_t remaining = std::max(amount - progress, 0);
    cluster::setPlayerLevelIconForced(header.get(), ownIcon, level);

    const auto show = [&](std::initializer_list<std::pair<uint32_t, bool>> meshes) {
        for (const auto& [mesh, visible] : meshes) {
            header->setVisible(mesh, visible);
        }
    };
    // Tested before above20, since a top level can satisfy both and must not show a next level.
    // The progress text goes to maxLevelMesh here because progressMesh is hidden.
    if (atMax) {
        show({ { ownIcon, true }, { ownDecoration, false }, { maxLevelMesh, true }, { nextLabel, false },
            { nextIcon, false }, { nextDecoration, false }, { progressMesh, false }, { above20Label, false },
            { maxLabel, true } });
        header->setText(text::formatPlaceholders(
                            getText(maxProgressText), { std::to_string(progress), std::to_string(amount) }),
            maxLevelMesh);
        return;
    }
    cluster::setPlayerLevelIconForced(header.get(), nextIcon, next);
    show({ { ownIcon, true }, { ownDecoration, false } });
    if (above20) {
        show({ { maxLevelMesh, true }, { nextLabel, true }, { nextIcon, true }, { nextDecoration, false },
            { progressMesh, true }, { above20Label, !client::isLevel21(level) }, { maxLabel, false } });
        header->setText(text::formatPlaceholders(getText(above20ProgressText),
                            { std::to_string(progress), std::to_string(amount) }),
            progressMesh);
        return;
    }
    show({ { maxLevelMesh, false }, { nextLabel, true }, { nextIcon, true }, { nextDecoration, false },
        { progressMesh, true }, { above20Label, false }, { maxLabel, false } });
    std::string asset = "0";
    // With a threshold of 500 and an asset value of 320, the text gets 180. A threshold of 0 or
    // less sets no asset condition, so "0" stays.
    if (threshold > tov::Bignum(0)) {
        tov::Bignum needed = threshold - (m_user ? m_user->getAssetValue() : tov::Bignum(0));
        // An asset value past the threshold needs nothing more.
        if (needed.isNegative()) {
            needed = tov::Bignum(0);
        }
        asset = text::formatLargeNumber(needed);
    }
    uint32_t textId = plainNextText;
    // The own level isn't above 20 at this point, so a next level above 20 means the player is
    // about to cross that border; its text depends on whether progress is still lacking. Whichever
    // text is chosen receives the remaining progress first and the asset amount second.
    if (client::isLevelTier2(next)) {
        textId = tier2NextText;
    } else if (client::isLevelAbove20(next)) {
        textId = remaining > 0 ? above20NextText : above20ReadyText;
    }
    header->setText(
        text::formatPlaceholders(getText(textId), { std::to_string(remaining), asset }), progressMesh);
}

void PlayerLevelWindow::fillList(
    const client::PlayerLevelList& levels, int32_t level, int32_t next, int32_t max)
{
    m_entries.clear();
    if (!m_list) {
        return;
    }
    m_list->clearItems();
    // Rows are laid out downwards from the view's height: with a height of 200 they sit at y 200,
    // 160, 120 and so on.
    float y = m_list->getViewSize().y;
    int32_t target = 0;
    int32_t counter = 0;
    const auto place = [&] {
        if (!m_entries.empty() && m_entries.back().row) {
            m_entries.back().row->locator().setPosition({ 0.0f, y, 0.0f });
        }
        y -= rowHeight;
    };
    for (size_t i = 1; i < levels.size(); ++i) {
        const auto& previous = levels[i - 1];
        // The size tells whether addRow produced a row. If it didn't, y still moves down one row
        // height, so later rows keep the positions that the scroll target is computed from.
        const size_t before = m_entries.size();
        addRow(previous, levels[i], previous->id - level, previous->id - max);
        if (m_entries.size() > before) {
            place();
        } else {
            y -= rowHeight;
        }
        // Remembers the index of the next level's row, counted from the top, so the table opens
        // there. With no match in this loop the target stays 0, the top.
        if (previous->id == next) {
            target = counter;
        }
        ++counter;
    }
    if (!levels.empty()) {
        const auto& lowest = levels.back();
        const size_t before = m_entries.size();
        // The lowest level has nothing below it to take a requirement from, hence the null.
        addRow(lowest, nullptr, lowest->id - level, lowest->id - max);
        if (m_entries.size() > before) {
            place();
        } else {
            y -= rowHeight;
        }
    }
    // After the last row y is the height minus 40 per level: 8 levels in a view of 200 give -120,
    // while 3 levels give 80, clamped to 0 so that a short table has no scroll range below. A
    // target index of 2 scrolls to -80.
    m_list->scrollMin = { 0.0f, std::min(y, 0.0f) };
    m_list->setScrollPosition(0.0f, -rowHeight * static_cast<float>(target));
}

void PlayerLevelWindow::addRow(const std::shared_ptr<const client::PlayerLevel>& level,
    const std::shared_ptr<const client::PlayerLevel>& below, int32_t d, int32_t m)
{
    const auto manager = getClusterManager();
    const auto row = manager ? manager->createObject(rowModel) : nullptr;
    if (!row) {
        return;
    }
    // Turn on every mesh that the conditions below may hide, so the result doesn't depend on the
    // model's defaults.
    for (const uint32_t mesh : { window::goalAheadFrame, nextFrame, window::goalReachedFrame,
             window::rewardDecorations[0], window::rewardLabelMesh, window::rewardDecorations[1],
             window::rewardAmountMesh, window::goalReachedMark, reachedBefore }) {
        row->setVisible(mesh, true);
    }
    // Here d is the row's level minus the own level. The three tests leave exactly one frame
    // visible: ahead for d above 1, next for d equal to 1, reached for d of 0 or less.
    if (d <= 1) {
        row->setVisible(window::goalAheadFrame, false);
    }
    if (d != 1) {
        row->setVisible(nextFrame, false);
    }
    if (d >= 1) {
        row->setVisible(window::goalReachedFrame, false);
    }
    const uint32_t rewardGroup[] = { window::rewardDecorations[0], window::rewardLabelMesh,
        window::rewardDecorations[1], window::rewardAmountMesh };
    if (d > 0) {
        // Here m is the row's level minus the highest level ever reached, so 0 or less means the
        // player has been there before and the reward is no longer offered. With own level 5 and
        // highest 8, row 7 hides the reward and keeps the reachedBefore mesh, while row 9 does the
        // opposite.
        if (m <= 0) {
            for (const uint32_t mesh : rewardGroup) {
                row->setVisible(mesh, false);
            }
        }
        row->setVisible(window::goalReachedMark, false);
        if (m > 0) {
            row->setVisible(reachedBefore, false);
        }
        row->setText(getText(rewardLabelText), window::rewardLabelMesh);
        row->setText(text::formatPlaceholders(getText(rewardAmountText), { std::to_string(level->reward) }),
            window::rewardAmountMesh);
    } else {
        for (const uint32_t mesh : rewardGroup) {
            row->setVisible(mesh, false);
        }
        // The lowest row has no requirement to fulfil, so it carries no reached mark.
        if (!below) {
            row->setVisible(window::goalReachedMark, false);
        }
        row->setVisible(reachedBefore, false);
    }
    cluster::setPlayerLevelIconForced(row.get(), rowIcon, level->id);
    row->setText(below ? requirementText(below.get()) : getText(lowestRowText), requirementMesh);

    row->playAnimation(rowShownAnimation);
    // Dereferenced without a check: fillList has already returned if the list is null. It
    // positions the row afterwards, through the entry pushed here.
    window::addToList(*m_list, row);
    m_entries.push_back({ level, d <= 0, row });
}

std::string PlayerLevelWindow::requirementText(const client::PlayerLevel* below) const
{
    const auto held = client();
    const client::PlayerLevelMaster* master = held ? held->getPlayerLevelMaster() : nullptr;
    // What a level requires is stored in the record of the level below it, so the type, amount and
    // parameters all come from there. The caller must not pass null; addRow uses a fixed text for
    // the lowest row instead.
    const std::string amount = below->getRewardAmountText();
    switch (below->rewardType) {
    case 0:
        return getText(0x2481cbd0);
    case 1:
        return text::formatPlaceholders(getText(0x771d06c6), { amount });
    case 2:
        return text::formatPlaceholders(getText(0x193abc21), { amount });
    case 10:
        return text::formatPlaceholders(getText(0x56a1ee8f), { amount });
    case 20: {
        // For this type param2 is the id of another level, whose name goes into the text; an
        // unknown id gives an empty name. A positive subParam selects the text that also states
        // that value.
        const auto named = findLevel(master, below->param2);
        const std::string name = named ? named->name : std::string();
        if (below->subParam > 0) {
            return text::formatPlaceholders(
                getText(0x4f494922), { amount, name, text::formatLargeNumber(tov::Bignum(below->subParam)) });
        }
        return text::formatPlaceholders(getText(0x6f9e1d2e), { amount, name });
    }
    case 100: {
        // Running totals again, as in fillHeader: 300 here and 200 one level lower give a
        // requirement of 100. Level 21, or a level whose lower neighbour isn't found, shows its
        // total unchanged.
        int32_t value = below->getRewardAmount();
        if (!client::isLevel21(below->id)) {
            if (const auto lower = findLevel(master, below->id - 1)) {
                value -= lower->getRewardAmount();
            }
        }
        return text::formatPlaceholders(getText(0x6806c174), { std::to_string(value), below->shortName });
    }
    default:
        return getText(0);
    }
}

void PlayerLevelWindow::onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node)
{
    const uint32_t id = node->getId();
    // Clicks on other nodes are ignored; the window has no further controls of its own here.
    if (std::find(std::begin(closeButtons), std::end(closeButtons), id) != std::end(closeButtons)) {
        closeAfterPress(node);
        detachFromLevel(node);
    }
}

} // namespace kren::ui
