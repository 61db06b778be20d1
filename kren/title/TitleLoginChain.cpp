// The title scene's event handler: the login chain, one request at a time, each started by the event
// that reports the previous one's result; the answers of the title's dialogs; the reset after an error;
// and the taps. Frame thread (the client hands its queued events over one at a time, in posting order).
//
// The chain keeps the step it has reached (`LoginStep`) and takes an event only when it is the one that
// step waits for: a reply that arrives twice, late, or with no login running changes nothing.

#include "kren/title/TitleSight.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/session/Client.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/Event.h"
#include "kren/event/GetAchievementRecordEvent.h"
#include "kren/event/LoadAchievementMasterEvent.h"
#include "kren/event/LoadPlayerLevelMasterEvent.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/LoginEvent.h"
#include "kren/event/TovLoginEvent.h"
#include "kren/event/UpdateFollowEvent.h"
#include "kren/event/VoskIdLoginEvent.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/ui/Dialog.h"

#include <algorithm>

namespace kren::title {

namespace {

// The web login's modes: a new game account, the stored account, the account service without and with
// a stored account.
constexpr int32_t newAccountMode = 1;
constexpr int32_t storedAccountMode = 2;
constexpr int32_t accountServiceMode = 3;
constexpr int32_t accountServiceStoredMode = 4;

template<typename T> bool is(const std::shared_ptr<zek::event::Event>& event)
{
    return dynamic_cast<const T*>(event.get()) != nullptr;
}

} // namespace

void TitleSight::onEvent(std::shared_ptr<zek::event::Event> event)
{
    const std::shared_ptr<TitleSight> keep = selfTitle();
    Sight::onEvent(event);
    if (!event) {
        return;
    }
    const auto client = getClient();
    if (const auto closed = std::dynamic_pointer_cast<event::CloseDialogEvent>(event)) {
        if (const auto dialog = std::dynamic_pointer_cast<ui::Dialog>(closed->dialog)) {
            onDialogClosed(dialog->getType(), dialog->getResult());
        }
    } else if (const auto token = std::dynamic_pointer_cast<event::VoskIdLoginEvent>(event)) {
        if (token->token.empty()) {
            return;
        }
        m_flags |= accountServiceLogin;
        m_loginParam = {};
        m_loginParam.token = token->token;
        if (client) {
            client->login(m_loginParam);
        }
        onLoginStarted();
    } else if (const auto login = std::dynamic_pointer_cast<event::LoginEvent>(event)) {
        if (waitsFor(LoginStep::webLogin)) {
            onLoginEvent(login->ok, login->login ? login->login->mode : 0,
                login->login ? login->login->newAccount : false);
        }
    } else if (is<event::LoadAchievementMasterEvent>(event)) {
        if (waitsFor(LoginStep::achievementMaster) && client) {
            m_step = LoginStep::playerLevelMasters;
            client->loadPlayerLevelMasters();
        }
    } else if (is<event::LoadPlayerLevelMasterEvent>(event)) {
        if (waitsFor(LoginStep::playerLevelMasters) && client) {
            m_step = LoginStep::userInfo;
            // 1: the title's load, which also brings the own profile picture.
            client->loadUserInfo(1);
        }
    } else if (is<event::LoadUserInfoEvent>(event)) {
        if (!waitsFor(LoginStep::userInfo) || !client) {
            return;
        }
        m_step = LoginStep::follows;
        if (hasTitleFlag(freshAccount)) {
            // Another player's local data must not carry over to this account.
            if (auto* settings = option()) {
                settings->clearUserData();
            }
            client->storeRatingBeforeGame();
        } else {
            client->initRatingBeforeGame();
        }
        client->requestFollow();
        if (hasTitleFlag(accountServiceLogin)) {
            if (const auto context = getContext()) {
                context->showNotice(accountServiceNoticeText);
            }
        }
    } else if (is<event::UpdateFollowEvent>(event)) {
        if (waitsFor(LoginStep::follows) && client) {
            m_step = LoginStep::achievements;
            client->requestAchievements();
        }
    } else if (is<event::GetAchievementRecordEvent>(event)) {
        if (waitsFor(LoginStep::achievements) && client) {
            m_step = LoginStep::gameServer;
            client->markAchievementsUpToMarker();
            client->tryReconnect();
        }
    } else if (const auto session = std::dynamic_pointer_cast<event::TovLoginEvent>(event)) {
        if (!waitsFor(LoginStep::gameServer)) {
            return;
        }
        m_step = LoginStep::done;
        // A running game: the server's battle message takes the player back to the table.
        if (!session->reconnect) {
            if (const auto context = getContext()) {
                context->jumpToHome();
            }
        }
    } else if (is<event::ErrorEvent>(event)) {
        onLoginError();
    } else if (const auto generic = std::dynamic_pointer_cast<event::Event>(event)) {
        if (generic->kind == event::Event::click) {
            onClick(
                std::dynamic_pointer_cast<zek::cluster::ClusterObject>(generic->node), generic->modifiers);
        }
    }
}

void TitleSight::onLoginEvent(bool ok, int32_t mode, bool isNew)
{
    if (!ok) {
        m_step = LoginStep::idle;
        restartTitle();
        return;
    }
    const auto context = getContext();
    auto* settings = option();
    const bool linked = settings && settings->hasVoskId.load();
    if (mode == storedAccountMode || mode == accountServiceStoredMode) {
        if (hasTitleFlag(accountServiceLogin) && !linked) {
            // The account lost its account-service link: the chain ends on the notice.
            m_flags &= ~accountServiceLogin;
            m_step = LoginStep::stopped;
            if (context) {
                context->hideLoadingMark();
            }
            showDialog(accountServiceUnlinkedDialog);
            return;
        }
        m_flags = linked ? (m_flags | accountServiceLogin) : (m_flags & ~accountServiceLogin);
    } else if (mode == accountServiceMode && !isNew) {
        // An existing account-service account new to this machine: the chain waits for its notice.
        m_flags |= freshAccount;
        m_step = LoginStep::newAccountNotice;
        if (context) {
            context->hideLoadingMark();
        }
        showDialog(accountServiceNewDialog);
        return;
    } else if (mode == accountServiceMode || mode == newAccountMode) {
        m_flags |= freshAccount;
    }
    loadAchievementMaster();
}

void TitleSight::loadAchievementMaster()
{
    m_step = LoginStep::achievementMaster;
    if (const auto client = getClient()) {
        client->loadAchievementMaster();
    }
}

void TitleSight::onLoginError()
{
    if ((sceneFlags() & loginInProgress) == 0) {
        return; // the base's error dialog is all
    }
    resetLogin();
}

void TitleSight::resetLogin()
{
    clearSceneFlags(loginInProgress);
    m_step = LoginStep::idle;
    if (const auto context = getContext()) {
        context->hideLoadingMark();
    }
    if (auto* settings = option()) {
        settings->runFlags.fetch_and(~shiftLoginRunFlag);
    }
    if (const auto client = getClient()) {
        client->resetSession();
    }
    resetStartNode();
}

void TitleSight::onDialogClosed(uint32_t type, int32_t result)
{
    const auto client = getClient();
    const auto context = getContext();
    auto* settings = option();
    const bool yes = result == ui::Dialog::resultYes;
    const bool no = result == ui::Dialog::resultNo;
    if (type == migrationConfirmDialog) {
        if (yes) {
            askMigrationCode();
        }
    } else if (type == accountServiceOfferDialog) {
        if (yes && client) {
            client->openAccountLoginPage();
        } else if (no) {
            loginWithAccount();
        }
    } else if (type == offerWaitingDialog) {
        if (settings) {
            settings->hasOffer = false;
            settings->markDirty();
        }
    } else if (type == accountServiceNewDialog) {
        if (!waitsFor(LoginStep::newAccountNotice)) {
            return;
        }
        if (result == ui::Dialog::resultNone) {
            // Closed without a button: the login ends, so the player is not left waiting for nothing.
            resetLogin();
            return;
        }
        if (context) {
            context->startLoadingMark();
        }
        loadAchievementMaster();
    } else if (type == termsDialog) {
        if (yes) {
            if (settings) {
                settings->isAgreed = true;
                settings->markDirty();
            }
            startLogin();
        }
    } else if (std::find(std::begin(retryAsNewDialogs), std::end(retryAsNewDialogs), type)
        != std::end(retryAsNewDialogs)) {
        if (yes) {
            if (context) {
                context->startLoadingMark();
            }
            m_loginParam.force = false;
            m_loginParam.fresh = true;
            m_step = LoginStep::webLogin;
            if (client) {
                client->login(m_loginParam);
            }
        } else if (no) {
            restartTitle();
        }
    }
}

} // namespace kren::title
