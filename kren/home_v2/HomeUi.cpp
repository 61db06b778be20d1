// The home UI's members and construction, open and detach, the operations of the home interface, the
// scene's hooks and the guide countdown. Event routing is in HomeUiEvents.cpp, the click dispatch in
// HomeUiClicks.cpp, the account-service control in HomeUiVoskIdControl.cpp, the follow list, ranking,
// prior-note and dialog steps in HomeUiFollow.cpp, HomeUiRanking.cpp, HomeUiPriorNotes.cpp and
// HomeUiDialogs.cpp, the status panels in HomeUiStatus.cpp and the area choice in HomeUiAreas.cpp.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/framework/Context.h"
#include "kren/client/records/Note.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/framework/Context.h"
#include "kren/home/AlbumDialog.h"
#include "kren/home/NoteDialog.h"
#include "kren/home/OptionDialog.h"
#include "kren/home_v2/FollowList.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/home_v2/PlayerLevelUpDialog.h"
#include "kren/ui/UiManager.h"

#include <vector>

namespace kren::home_v2 {

namespace {

constexpr int32_t milestoneAchievement = 2000;

// A level's close hands each of its objects its close clip and forgets it: the object stays with the
// UI manager, drawn and answering taps over the home screen. A tab, page or panel that closes takes
// its objects (and the rows of its lists) off the screen at once.
void closeWithObjects(ui::UiLevel& level)
{
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> objects;
    level.forEachClusterObject(
        [&objects](const std::shared_ptr<zek::cluster::ClusterObject>& object) { objects.push_back(object); });
    level.close();
    for (const auto& object : objects) {
        object->detach();
    }
}

} // namespace

HomeUi::HomeUi(const std::shared_ptr<ui::UiManager>& manager, std::weak_ptr<HomeSight> sight)
    : home::IHomeUi(manager)
    , m_sight(std::move(sight))
{
}

HomeUi::~HomeUi() = default;

std::shared_ptr<HomeUi> HomeUi::self()
{
    return std::static_pointer_cast<HomeUi>(weak_from_this().lock());
}

void HomeUi::setup()
{
    const auto manager = getUiManager();
    if (!manager) {
        return;
    }
    const auto make = [this, &manager](const char* path) {
        auto level = std::make_shared<ui::UiLevel>(manager);
        level->load(path);
        addChild(level);
        return level;
    };
    for (size_t tab = 0; tab < m_tabLevels.size(); ++tab) {
        m_tabLevels[tab] = make(tabLevelPaths[tab]);
    }
    // The pages and panels are whole-screen levels centred on the screen; set-up spreads them out: the
    // five follow pages side by side 210 apart at seven tenths of their size, the area ranking's three
    // panels 300 apart and the single rankings in the middle.
    constexpr float pageScale = 0.7f;
    for (size_t page = 0; page < m_followPages.size(); ++page) {
        m_followPages[page] = make(followPagePath);
        auto& locator = m_followPages[page]->locator();
        locator.setUniformScale(pageScale);
        locator.setPosition({ (1.0f - pageScale) * 640.0f + 210.0f * (static_cast<float>(page) - 2.0f),
            (1.0f - pageScale) * 360.0f, 0.0f });
    }
    constexpr std::array<float, rankingPanelCount> panelOffsets { -300.0f, 0.0f, 300.0f, 0.0f, 0.0f, 0.0f };
    for (size_t panel = 0; panel < m_rankingPanels.size(); ++panel) {
        m_rankingPanels[panel] = make(rankingPanelPath);
        m_rankingPanels[panel]->locator().setPosition({ panelOffsets[panel], 0.0f, 0.0f });
    }
    makeDialogs();
    m_followPageIndex = 0;
    m_guideDisplayTime = { 0.0, 1.0 };
    m_areaRules.clear();
}

void HomeUi::open()
{
    setOpenBit(true);
    layout();
    zek::level::LevelNode::open();
    // The home UI's opening reaches its tab levels, follow pages and ranking panels too; those not
    // shown close again until their tab opens them.
    const auto closeUnopened = [](const std::shared_ptr<ui::UiLevel>& level) {
        if (level && !level->isOpenBitSet()) {
            closeWithObjects(*level);
        }
    };
    for (const auto& level : m_tabLevels) {
        closeUnopened(level);
    }
    for (const auto& level : m_followPages) {
        closeUnopened(level);
    }
    for (const auto& level : m_rankingPanels) {
        closeUnopened(level);
    }
    firstSetUp();
}

void HomeUi::detachPanels()
{
    const auto drop = [this](std::shared_ptr<ui::UiLevel>& level) {
        if (level) {
            removeChild(level.get());
            level.reset();
        }
    };
    drop(m_noteDialog);
    drop(m_albumDialog);
    drop(m_optionDialog);
    drop(m_levelUpDialog);
    for (auto& panel : m_rankingPanels) {
        drop(panel);
    }
    for (auto& page : m_followPages) {
        drop(page);
    }
    for (auto& tab : m_tabLevels) {
        drop(tab);
    }
    zek::level::LevelNode::close();
    setOpenBit(false);
}

void HomeUi::openLevel(const std::shared_ptr<ui::UiLevel>& level)
{
    if (level && !level->isOpenBitSet()) {
        level->setOpenBit(true);
        level->layout();
        // Fresh objects, made after the home level's own, so that they draw over it.
        level->close();
        level->open();
    }
}

void HomeUi::closeLevel(const std::shared_ptr<ui::UiLevel>& level)
{
    if (level && level->isOpenBitSet()) {
        level->setOpenBit(false);
        closeWithObjects(*level);
    }
}

// --- the interface

std::shared_ptr<sight::Sight> HomeUi::getSight() const
{
    return m_sight.lock();
}

std::shared_ptr<client::Client> HomeUi::getClient() const
{
    const auto context = getContext();
    return context ? std::dynamic_pointer_cast<client::Client>(context->getClient()) : nullptr;
}

void HomeUi::showTextDialog(const std::string& text, const std::string& title, int32_t tag)
{
    if (const auto scene = getSight()) {
        scene->showTextDialog(text, title, tag);
    }
}

void HomeUi::openProfile(uint32_t userId)
{
    if (const auto scene = getSight()) {
        scene->openProfile(userId, false);
    }
}

void HomeUi::openShop()
{
    if (const auto scene = getSight()) {
        scene->openShop();
    }
}

void HomeUi::openAchievements()
{
    const auto scene = getSight();
    const auto client = getClient();
    if (scene && client) {
        scene->openAchievementWindow(client->getOwnPlayerId(), 0);
    }
}

void HomeUi::openCameraCheck()
{
    if (const auto scene = getSight()) {
        scene->openCameraCheck();
    }
}

bool HomeUi::isIdle() const
{
    return !m_voskIdControl && !m_openTournament && (m_flags & tournamentWaitFlag) == 0;
}

bool HomeUi::isDialogOpen() const
{
    const auto isOpen
        = [](const std::shared_ptr<ui::UiLevel>& dialog) { return dialog && dialog->isOpenBitSet(); };
    return isOpen(m_noteDialog) || isOpen(m_albumDialog) || isOpen(m_optionDialog) || isOpen(m_levelUpDialog);
}

bool HomeUi::hasUnseenPriorNote()
{
    return nextUnseenPriorNote() != nullptr;
}

void HomeUi::onGameRequested()
{
    if (const auto scene = getSight()) {
        scene->lockInput();
    }
    m_flags |= gameRequestPendingFlag;
}

void HomeUi::onGameRequestEnded()
{
    if (const auto scene = getSight()) {
        scene->unlockInput();
    }
    m_flags &= ~gameRequestPendingFlag;
    for (const uint32_t button : { startButton, deskButton }) {
        if (const auto object = findObject(button)) {
            object->playAnimation(requestEndedClip);
        }
    }
    m_pressedButton.reset();
}

void HomeUi::onErrorClosed()
{
}

void HomeUi::onBattleSetUp()
{
    playSound(battleSetUpSound);
    auto button = m_pressedButton ? m_pressedButton : findObject(startButton);
    if (button) {
        button->playAnimation(battleSetUpClip);
    }
    m_pressedButton.reset();
}

bool HomeUi::hasError() const
{
    const auto scene = homeSight();
    return scene && scene->hasErrorFlag();
}

// --- hooks of the home scene

void HomeUi::restartGuide()
{
    m_flags |= guideRestartedFlag;
    showGuide(0);
}

void HomeUi::onSightEntered()
{
    if ((m_flags & priorNotesRequestedFlag) == 0) {
        updateLevelUpMark();
    }
}

void HomeUi::onSightError(bool firstUserInfoHandled)
{
    // A tournament opening that waits for the next user information would otherwise wait for good when
    // that load failed, and with it every click.
    m_flags &= ~tournamentWaitFlag;
    if (!firstUserInfoHandled) {
        setObjectsVisible(false);
    }
}

void HomeUi::onFirstUserInfo()
{
    refreshFollowPages();
}

void HomeUi::introRankingPanels()
{
    for (size_t panel = 0; panel < m_rankingPanels.size(); ++panel) {
        resetRankingPanel(panel);
    }
}

// --- shared with the panels

void HomeUi::resetRankingPanel(size_t panel)
{
    if (panel >= m_rankingPanels.size() || !m_rankingPanels[panel]
        || !m_rankingPanels[panel]->isOpenBitSet()) {
        return;
    }
    // Row k of panel k, as the panels' intro shows them one after another.
    if (const auto row = m_rankingPanels[panel]->findObject(rankingRowIds[panel % rankingRowIds.size()])) {
        row->zek::render::Renderable::setHidden(false);
        row->playAnimation(rankingIntroClip);
    }
}

void HomeUi::closeTabs()
{
    const auto& follow = m_tabLevels[followTab];
    if (follow && follow->isOpenBitSet()) {
        closeLevel(follow);
    }
    bool pageClosed = false;
    for (size_t page = 0; page < m_followPages.size(); ++page) {
        if (m_followPages[page] && m_followPages[page]->isOpenBitSet()) {
            closeLevel(m_followPages[page]);
            m_pageFollowLists[page].reset();
            pageClosed = true;
        }
    }
    if (pageClosed) {
        refreshFollowPages();
    }
    const auto closeWith = [this](size_t tab, std::initializer_list<size_t> panels) {
        if (m_tabLevels[tab] && m_tabLevels[tab]->isOpenBitSet()) {
            closeLevel(m_tabLevels[tab]);
            for (const size_t panel : panels) {
                closeLevel(m_rankingPanels[panel]);
            }
        }
    };
    closeWith(areaRankTab, { 0, 1, 2 });
    closeWith(ratingRankTab, { 5 });
    closeWith(proRankTab, { 4 });
    closeWith(guestRankTab, { 3 });
}

bool HomeUi::isFollowTabOpen() const
{
    for (const auto& page : m_followPages) {
        if (page && page->isOpenBitSet()) {
            return true;
        }
    }
    return false;
}

int32_t HomeUi::lastFollowPage() const
{
    const size_t count = followUserCount();
    return count == 0 ? 0 : static_cast<int32_t>((count - 1) / usersPerFollowPage);
}

bool HomeUi::isOnLastFollowPage() const
{
    return m_followPageIndex == lastFollowPage();
}

std::shared_ptr<client::UserInfo> HomeUi::getOwnUser() const
{
    const auto client = getClient();
    return client ? client->getOwnUser() : nullptr;
}

bool HomeUi::hasMilestone() const
{
    const auto client = getClient();
    return client && client->isAchieved(milestoneAchievement);
}

// --- guide countdown

void HomeUi::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    IHomeUi::onUpdate(context);
    const Time frame = context ? context->frameTime() : Time { 0.0, 1.0 };
    animateFollowRows(frame);
    if (m_guideDisplayTime.amount == 0.0 || isDialogOpen()) {
        return;
    }
    const double remaining = m_guideDisplayTime.amount - frame.in(m_guideDisplayTime.unit);
    if (remaining > 0.0) {
        m_guideDisplayTime.amount = remaining;
    } else {
        m_guideDisplayTime = { 0.0, 1.0 };
        showGuide(0);
    }
}

} // namespace kren::home_v2
