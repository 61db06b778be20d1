// The home screen's scene: lifecycle, readiness, the online poll, refresh and the forwarded hooks.
// Threads: the frame thread; `onReconnected` is called on the game-server socket thread and only posts
// an update task.

#include "kren/home_v2/HomeSight.h"

#include "engine/framework/Context.h"
#include "kren/client/session/Client.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/NewUserEvent.h"
#include "kren/event/RankingEvent.h"
#include "kren/event/UpdateSightEvent.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/home_v2/HomeUi.h"
#include "kren/sound/PlayRequest.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/ui/UiManager.h"

namespace kren::home_v2 {

namespace {

// As the title plays its music: full volume, no fade-in, the other music fades out over 0.5 s, the
// same music is not restarted.
constexpr sound::PlayRequest homeMusic { 0.5f, 0.0f, 1.0f, 0.0f };

} // namespace

HomeSight::HomeSight(std::weak_ptr<framework::Context> context)
    : sight::Sight(std::move(context))
{
}

HomeSight::~HomeSight()
{
    m_homeUi.reset();
}

std::shared_ptr<HomeSight> HomeSight::selfHome()
{
    // Gives null while no shared_ptr owns the scene, as in its constructor and destructor. That is
    // why the home UI is made in onCreate and not in the constructor.
    return std::static_pointer_cast<HomeSight>(weak_from_this().lock());
}

// --- lifecycle

void HomeSight::onCreate()
{
    sight::Sight::onCreate();
    createUiManager();
    if (const auto& manager = getUiManager()) {
        // The home UI keeps only a weak pointer to the scene, so the two don't keep each other
        // alive. Without a UI manager m_homeUi stays null, and the hooks below check for that.
        m_homeUi = std::make_shared<HomeUi>(manager, selfHome());
        // Makes the tab levels, follow pages, ranking panels and dialogs, which must exist before
        // onLoad opens the home UI.
        m_homeUi->setup();
        m_homeUi->load(HomeUi::levelPath);
        addChild(m_homeUi);
    }
    if (auto* sound = getSoundPlayer()) {
        sound->playBgm(music, homeMusic, false);
    }
    createWindows();
    createDevelopmentMenu();
    if (const auto context = getContext()) {
        context->holdLoadingMark();
    }
}

void HomeSight::onLoad()
{
    sight::Sight::onLoad();
    if (m_homeUi) {
        m_homeUi->open();
    }
    if (const auto client = getClient()) {
        // The reply comes back as a LoadUserInfoEvent, whose handling in onEvent sets the flag
        // canEnter waits for.
        client->loadUserInfo(0);
    }
}

bool HomeSight::canEnter() const
{
    // An error lets the scene in as well; otherwise a failed first load would hold the transition
    // for good.
    return (m_flags & (userInfoArrivedFlag | errorFlag)) != 0;
}

void HomeSight::onEnter()
{
    sight::Sight::onEnter();
    if (m_homeUi) {
        m_homeUi->restartGuide();
    }
    // Starts the countdown that onUpdate runs down; until a poll or a reconnect arms it, it stays
    // at 0.
    pollOnlineStatus();
}

void HomeSight::onEntered()
{
    sight::Sight::onEntered();
    const auto context = getContext();
    if (context) {
        auto& runtime = context->getOption().runFlags;
        const auto client = getClient();
        const bool privileged = client && (client->isGuestOrPro() || client->isStaff());
        if (privileged || (runtime.load() & shiftStartRuntimeFlag) != 0) {
            // An atomic OR changes this one bit and keeps the others: 0x4 becomes 0x6.
            runtime.fetch_or(homeRuntimeFlag);
        }
    }
    if (m_homeUi) {
        m_homeUi->onSightEntered();
    }
    if (context) {
        context->holdAchievementPop();
    }
}

void HomeSight::onLeave()
{
    sight::Sight::onLeave();
    if (const auto context = getContext()) {
        // Cleared whether or not onEntered set it; clearing an unset bit changes nothing.
        context->getOption().runFlags.fetch_and(~homeRuntimeFlag);
    }
}

void HomeSight::onUnload()
{
    if (m_homeUi) {
        // Drops the dialogs, panels, pages and tabs before the base step. The home UI object
        // itself stays until onDispose, so a hook called in between still finds it, but without
        // those levels.
        m_homeUi->detachPanels();
    }
    sight::Sight::onUnload();
}

void HomeSight::onDispose()
{
    sight::Sight::onDispose();
    if (m_homeUi) {
        removeChild(m_homeUi.get());
        m_homeUi.reset();
    }
}

void HomeSight::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    // Holds the scene for the whole call, so that it isn't destroyed midway if something called
    // from here drops the last other reference.
    const std::shared_ptr<HomeSight> keep = selfHome();
    sight::Sight::onUpdate(context);
    if (m_onlinePoll.amount <= 0.0) {
        return;
    }
    const zek::util::Duration frame = context ? context->frameTime() : zek::util::Duration { 0.0, 1.0 };
    // The frame time is converted to the countdown's unit before it is subtracted.
    const double remaining = m_onlinePoll.amount - frame.in(m_onlinePoll.unit);
    if (remaining <= 0.0) {
        // The poll arms the next countdown itself, at its full length, so time past zero isn't
        // carried over.
        pollOnlineStatus();
    } else {
        m_onlinePoll.amount = remaining;
    }
}

void HomeSight::onEvent(std::shared_ptr<zek::event::Event> event)
{
    const std::shared_ptr<HomeSight> keep = selfHome();
    if (const auto error = std::dynamic_pointer_cast<event::ErrorEvent>(event)) {
        onError(error->detail);
    } else if (std::dynamic_pointer_cast<event::LoadUserInfoEvent>(event)) {
        // Only the first reply runs the home UI's first-load step; later ones, such as those after
        // a refresh, skip it.
        if ((m_flags & firstUserInfoFlag) == 0) {
            m_flags |= firstUserInfoFlag;
            if (m_homeUi) {
                m_homeUi->onFirstUserInfo();
            }
        }
        m_flags |= userInfoArrivedFlag;
    } else if (std::dynamic_pointer_cast<event::RankingEvent>(event)) {
        if ((m_flags & firstRankingFlag) == 0) {
            m_flags |= firstRankingFlag;
            if (m_homeUi) {
                m_homeUi->introRankingPanels();
            }
        }
    } else if (const auto closed = std::dynamic_pointer_cast<event::CloseUrlEvent>(event)) {
        const auto client = getClient();
        if (client && !client->addresses().infoPage.empty()
            && closed->getUrl() == client->addresses().infoPage) {
            refresh();
        }
    } else if (std::dynamic_pointer_cast<event::NewUserEvent>(event)) {
        // Only shortens a wait: 7 s becomes 0.2 s, while 0.1 s stays, so a burst of new users
        // can't keep pushing the poll back. A countdown at 0 isn't started by this.
        if (m_onlinePoll.seconds() > onlinePollSoonSeconds) {
            m_onlinePoll = { onlinePollSoonSeconds, 1.0 };
        }
    } else if (std::dynamic_pointer_cast<event::UpdateSightEvent>(event)) {
        refresh();
        if (m_homeUi) {
            m_homeUi->requestAllRankings();
        }
    }
    // The base class gets each event last, also those handled above.
    sight::Sight::onEvent(event);
}

void HomeSight::onError(int32_t value)
{
    const bool firstHandled = (m_flags & firstUserInfoFlag) != 0;
    bool sessionError = false;
    for (const int32_t listed : sessionErrorValues) {
        sessionError = sessionError || listed == value;
    }
    // Before the first user information any error sets the flag; after it only the listed values
    // do. A value of 7 thus sets it during the first load but not later. The class never clears
    // the flag, so the home UI's hasError stays true from then on.
    if (!firstHandled || sessionError) {
        m_flags |= errorFlag;
    }
    if (m_homeUi) {
        m_homeUi->onSightError(firstHandled);
    }
}

// --- scene hooks

bool HomeSight::isModalOpen() const
{
    return (m_homeUi && m_homeUi->isDialogOpen()) || sight::Sight::isModalOpen();
}

void HomeSight::onGameRequested()
{
    if (m_homeUi) {
        m_homeUi->onGameRequested();
    }
}

void HomeSight::onGameRequestCancelled()
{
    if (m_homeUi) {
        m_homeUi->onGameRequestEnded();
    }
}

void HomeSight::onErrorDialogClosed()
{
    if (m_homeUi) {
        m_homeUi->onErrorClosed();
    }
}

void HomeSight::onBattleSetUp()
{
    if (m_homeUi) {
        m_homeUi->onBattleSetUp();
    }
}

void HomeSight::onReconnected(bool /*reconnectGame*/)
{
    // Socket thread: the countdown belongs to the frame thread.
    const auto context = getContext();
    if (!context) {
        return;
    }
    // The task holds the scene weakly, so a queued task neither keeps a closed scene alive nor
    // touches a destroyed one.
    context->postUpdateTask([weak = std::weak_ptr<HomeSight>(selfHome())] {
        if (const auto scene = weak.lock()) {
            scene->m_onlinePoll = { onlinePollSoonSeconds, 1.0 };
        }
    });
}

// --- own operations

bool HomeSight::hasUnseenPriorNote() const
{
    return m_homeUi && m_homeUi->hasUnseenPriorNote();
}

void HomeSight::resetFirstLoad()
{
    if (m_homeUi) {
        m_homeUi->resetFirstLoad();
    }
}

void HomeSight::refresh()
{
    // The first-load state is left alone while a dialog is open or a prior note is still unseen.
    // The reload below doesn't depend on this.
    if (!isModalOpen() && !hasUnseenPriorNote()) {
        resetFirstLoad();
    }
    const auto client = getClient();
    // The comparison is strict: 4 seconds after the last reply nothing is loaded, 5 seconds after
    // it is. The pending check keeps a second request from overlapping the first.
    if (client && !client->isUserInfoPending() && client->secondsSinceUserInfo() > refreshSeconds) {
        client->loadUserInfo(0);
    }
}

void HomeSight::pollOnlineStatus()
{
    if (!isLoaded()) {
        // Too early to ask, so it tries again in 0.2 s instead of losing the whole 10 s round.
        m_onlinePoll = { onlinePollSoonSeconds, 1.0 };
        return;
    }
    if (const auto client = getClient()) {
        client->requestOnlineStatus();
    }
    // Armed even when there is no client, so that polling goes on once one is there.
    m_onlinePoll = { onlinePollSeconds, 1.0 };
}

} // namespace kren::home_v2
