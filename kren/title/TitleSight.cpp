// The title scene's data, lifecycle, taps, migration code and account information; the login chain
// and the dialog answers are in TitleLoginChain.cpp. Frame thread.

#include "kren/title/TitleSight.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelGroup.h"
#include "engine/render/Renderable.h"
#include "kren/client/session/Client.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/platform/MessageDialog.h"
#include "kren/platform/TextEntry.h"
#include "kren/sound/PlayRequest.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/text/Markup.h"
#include "kren/ui/UiLevel.h"
#include "kren/ui/UiManager.h"

namespace kren::title {

namespace {

constexpr float fullVolume = 1.0f;
// The music of another scene fades out over this when the title's starts.
constexpr float musicFadeOutSeconds = 0.5f;
// A press's action runs this long after the tap.
constexpr zek::util::Duration pressDelay { 0.2, 1.0 };

// (object, text) pairs set when the level is shown.
struct NodeText {
    uint32_t object;
    uint32_t text;
};
// An entry whose object is missing from the level is passed over, because setNodeText does nothing
// when the lookup fails.
constexpr NodeText loadTexts[] = {
    { TitleSight::startPrompt, 0x7bff89e7 },
    { TitleSight::accountButtonsButton, 0x3901d730 },
    { TitleSight::migrationButton, 0x60d13fd2 },
    { TitleSight::accountInfoButton, 0x10b1e111 },
    { TitleSight::webPageLabel, 0x5c7dce15 },
};

// The object's own display bits (the cluster object's same-named calls reach a mesh by id).
void setObjectHidden(zek::cluster::ClusterObject& object, bool hidden)
{
    static_cast<zek::render::Renderable&>(object).setHidden(hidden);
}
void setObjectVisible(zek::cluster::ClusterObject& object, bool visible)
{
    static_cast<zek::render::Renderable&>(object).setVisible(visible);
}

} // namespace

TitleSight::TitleSight(std::weak_ptr<framework::Context> context)
    : Sight(std::move(context))
{
}

TitleSight::~TitleSight() = default;

// The unchecked cast holds because the object is a TitleSight. The result is null unless a
// shared_ptr owns the scene, so this is of no use in the constructor.
std::shared_ptr<TitleSight> TitleSight::selfTitle()
{
    return std::static_pointer_cast<TitleSight>(weak_from_this().lock());
}

// Null without a context. The pointer does not keep the context alive, since the local handle is
// gone on return, so use it at once and do not store it.
framework::Option* TitleSight::option() const
{
    const auto context = getContext();
    return context ? &context->getOption() : nullptr;
}

// --- lifecycle

void TitleSight::onCreate()
{
    Sight::onCreate();
    createUiManager();
    // Without a manager m_level stays null for the scene's whole life, which is why the later
    // steps test it before each use.
    if (const auto& manager = getUiManager()) {
        m_level = std::make_shared<ui::UiLevel>(manager);
        addChild(m_level);
        m_level->load(levelPath);
    }
    if (const auto context = getContext()) {
        context->settleLoadingMark();
    }
    createDevelopmentMenu();
}

void TitleSight::onLoad()
{
    Sight::onLoad();
    sound::PlayRequest music;
    // Applies to whatever music is playing already, so the request has to carry it before
    // playMusic is called.
    music.fadeOutPrevious = musicFadeOutSeconds;
    music.volume = fullVolume;
    playMusic(musicPath, music);
    if (m_level) {
        m_level->layout();
        m_level->open();
        m_level->setOpenBit(true);
    }
    for (const NodeText& entry : loadTexts) {
        setNodeText(entry.object, entry.text);
    }
    const std::string versionLine = text::formatPlaceholders(getText(versionText), { version });
    if (m_level) {
        if (const auto emptied = m_level->findObject(emptiedLabel)) {
            emptied->setText("", 0);
        }
        if (const auto label = m_level->findObject(versionLabel)) {
            label->setText(versionLine, 0);
        }
    }
    // The start group stays hidden until reveal() runs on a tap or onUpdate finds the intro
    // settled; both then set startRevealed.
    setGroupHidden(startGroup, true);
    setGroupHidden(hiddenGroup, true);
    // A non-zero access id counts as a stored account. The flag is taken once here, so an account
    // gained later in this scene does not change it.
    if (const auto* settings = option(); settings && settings->accessId.load() != 0) {
        m_flags |= hasAccount;
    }
    // Stays null when the level or the object is missing. onUpdate and resetStartNode both check
    // for that.
    m_startEffect = m_level ? m_level->findObject(startEffectObject) : nullptr;
    if (m_startEffect) {
        setObjectVisible(*m_startEffect, false);
    }
}

void TitleSight::onEnter()
{
    Sight::onEnter();
    // The client's flag is cleared as soon as the notice is queued, so the next title scene does
    // not repeat it. This notice goes in ahead of the offer notice.
    if (const auto client = getClient(); client && client->hasFlag(client::Client::kBattleEndedInactive)) {
        m_dialogQueue.push_back(removedForInactivityDialog);
        client->clearFlags(client::Client::kBattleEndedInactive);
    }
    // hasOffer is only read here. onDialogClosed clears it when the notice closes, so an offer
    // whose notice was never closed is queued again at the next entry.
    if (const auto* settings = option(); settings && settings->hasOffer.load()) {
        m_dialogQueue.push_back(offerWaitingDialog);
    }
}

void TitleSight::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    // Holds the scene until the method returns, in case something run by the base update drops its
    // last other owner.
    const std::shared_ptr<TitleSight> keep = selfTitle();
    Sight::onUpdate(std::move(context));
    // One queued dialog at a time: the next waits until the one shown has closed.
    if (!isModalOpen() && !m_dialogQueue.empty()) {
        const uint32_t type = m_dialogQueue.front();
        m_dialogQueue.pop_front();
        showDialog(type);
    }
    // Runs once, as startRevealed then blocks it. Unlike reveal(), it leaves the intro group
    // alone, because its clips have already come to rest.
    if (isLoaded() && !hasTitleFlag(startRevealed) && isIntroSettled()) {
        setGroupHidden(startGroup, false);
        playGroupAnimation(startGroup, settledClip);
        m_flags |= startRevealed;
    }
    // The effect is hidden only in the first resting clip. The second one leaves it visible,
    // though resetStartNode accepts either as a reason to play again.
    if (m_startEffect && m_startEffect->currentAnimationId() == effectRestingClip) {
        setObjectVisible(*m_startEffect, false);
    }
}

bool TitleSight::isActive() const
{
    return !isInputLocked() && isShown() && !isLeaving() && isIdle();
}

// --- level helpers

void TitleSight::setNodeText(uint32_t objectId, uint32_t textId)
{
    if (const auto object = m_level ? m_level->findObject(objectId) : nullptr) {
        object->setText(getText(textId), 0);
    }
}

void TitleSight::forEachGroupObject(
    uint32_t groupId, const std::function<void(const std::shared_ptr<zek::cluster::ClusterObject>&)>& visit)
{
    const auto group = m_level ? m_level->findGroup(groupId) : nullptr;
    if (!group) {
        return;
    }
    // Nodes that are not clusters, and clusters without an object, are skipped, so a visitor can
    // dereference what it gets without a null check.
    group->forEachNode([&visit](const std::shared_ptr<zek::level::LevelNode>& node) {
        if (const auto cluster = std::dynamic_pointer_cast<zek::level::LevelCluster>(node)) {
            if (const auto& object = cluster->object()) {
                visit(object);
            }
        }
    });
}

void TitleSight::setGroupHidden(uint32_t groupId, bool hidden)
{
    forEachGroupObject(groupId, [hidden](const auto& object) { setObjectHidden(*object, hidden); });
}

void TitleSight::playGroupAnimation(uint32_t groupId, uint32_t animationId)
{
    forEachGroupObject(groupId, [animationId](const auto& object) { object->playAnimation(animationId); });
}

// An object is settled when it plays nothing (id 0) or has reached settledClip. Ids 0 and
// settledClip together give true, while a single object on another clip gives false. An empty or
// missing group also gives true, so the start area then appears at the first update after loading.
bool TitleSight::isIntroSettled()
{
    bool settled = true;
    forEachGroupObject(introGroup, [&settled](const auto& object) {
        const uint32_t current = object->currentAnimationId();
        settled = settled && (current == 0 || current == settledClip);
    });
    return settled;
}

// Cuts the intro short by putting its objects straight into the settled clip. Setting the flag
// keeps onUpdate from starting the start group's clip a second time.
void TitleSight::reveal()
{
    playGroupAnimation(introGroup, settledClip);
    setGroupHidden(startGroup, false);
    playGroupAnimation(startGroup, settledClip);
    m_flags |= startRevealed;
}

// --- taps

void TitleSight::press(const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    playEffect(tapSound, fullVolume);
    object->playAnimation(pressClip);
}

void TitleSight::onClick(const std::shared_ptr<zek::cluster::ClusterObject>& object, int32_t modifiers)
{
    // While a login runs no tap has an effect, so a second request cannot start beside the first.
    // The object is null when the clicked node is not a cluster object.
    if ((sceneFlags() & loginInProgress) != 0 || !object) {
        return;
    }
    // The delayed actions below capture this weak handle, so a waiting timer neither keeps a
    // closed scene alive nor calls into a destroyed one.
    std::weak_ptr<TitleSight> weak = selfTitle();
    switch (object->getId()) {
    case startArea:
        if (!m_level || !m_level->findObject(startPrompt)) {
            return;
        }
        // The tap that reveals the start area does not log in; that takes another tap.
        if (!hasTitleFlag(startRevealed)) {
            reveal();
            return;
        }
        // Drops what an earlier attempt or migration left behind. Flags of 11 (revealed, account,
        // fresh) become 3, so the user-information step will not clear local data unless this
        // login sets freshAccount again.
        m_flags &= ~freshAccount;
        m_loginParam = {};
        if ((modifiers & shiftModifier) != 0) {
            if (auto* settings = option()) {
                // Sets just this bit and leaves the other runtime flags as they are; resetLogin
                // takes it out again when a login fails.
                settings->runFlags.fetch_or(shiftLoginRunFlag);
            }
        }
        startLogin();
        return;
    case migrationButton:
        press(object);
        blockingTimers().addAfterAnimation(object, [weak] {
            const auto scene = weak.lock();
            if (!scene) {
                return;
            }
            // The account is looked up when the press clip has ended, not at the tap. With one
            // stored, the player must confirm first, and a yes leads to askMigrationCode as well.
            const auto* settings = scene->option();
            if (settings && settings->accessId.load() != 0) {
                scene->showDialog(migrationConfirmDialog);
            } else {
                scene->askMigrationCode();
            }
        });
        return;
    case accountInfoButton:
        // Matches the disabled clip that resetButtons gives this button when there is no account.
        if (!hasTitleFlag(hasAccount)) {
            playEffect(refusedSound, fullVolume);
            return;
        }
        press(object);
        blockingTimers().addAfterAnimation(object, [weak] {
            if (const auto scene = weak.lock()) {
                scene->showAccountInfo();
            }
        });
        return;
    case accountButtonsButton:
        press(object);
        blockingTimers().addTimer(pressDelay, [weak] {
            if (const auto scene = weak.lock()) {
                scene->resetButtons();
            }
        });
        return;
    case webPageButton: {
        press(object);
        // The page needs only the context, so the timer holds that weakly and not the scene. The
        // braces around this case are required, as a later label may not jump past an initialized
        // variable.
        std::weak_ptr<framework::Context> context = getContext();
        blockingTimers().addTimer(pressDelay, [context] {
            if (const auto held = context.lock()) {
                held->openTitleScreenPage();
            }
        });
        return;
    }
    default:
        return;
    }
}

// Unhides both account buttons. Account information is shown even without an account, but in its
// disabled clip.
void TitleSight::resetButtons()
{
    if (!m_level) {
        return;
    }
    const auto migration = m_level->findObject(migrationButton);
    const auto accountInfo = m_level->findObject(accountInfoButton);
    for (const auto& object : { migration, accountInfo }) {
        if (object) {
            setObjectHidden(*object, false);
        }
    }
    if (migration) {
        migration->playAnimation(enabledClip);
    }
    if (accountInfo) {
        accountInfo->playAnimation(hasTitleFlag(hasAccount) ? enabledClip : disabledClip);
    }
}

// --- the login's start

void TitleSight::startLogin()
{
    const auto* settings = option();
    if (settings && settings->hasVoskId.load()) {
        m_flags |= accountServiceLogin;
        loginWithAccount();
        return;
    }
    m_flags &= ~accountServiceLogin;
    showDialog(accountServiceOfferDialog);
}

void TitleSight::loginWithAccount()
{
    if (const auto client = getClient()) {
        client->login(m_loginParam);
    }
    onLoginStarted();
}

// Shared by loginWithAccount and the token event, both of which send the request first. Setting
// the step afterwards is early enough, because the reply comes as a queued event on this same
// thread.
void TitleSight::onLoginStarted()
{
    playEffect(loginSound, fullVolume);
    // Blocks taps, and also tells onLoginError that an error has a login to reset.
    setSceneFlags(loginInProgress);
    m_step = LoginStep::webLogin;
    if (const auto context = getContext()) {
        context->startLoadingMark();
    }
    resetStartNode();
}

void TitleSight::resetStartNode()
{
    if (!m_startEffect) {
        return;
    }
    // An effect in any other clip, such as one still playing, is left to run and does not start
    // over.
    const uint32_t current = m_startEffect->currentAnimationId();
    if (current == effectRestingClip || current == effectRestingClip2) {
        m_startEffect->playAnimation(effectPlayingClip);
        setObjectVisible(*m_startEffect, true);
    }
}

void TitleSight::restartTitle()
{
    if (const auto context = getContext()) {
        context->jumpToTitle(false);
    }
}

// --- migration code

void TitleSight::askMigrationCode()
{
    // Declared first, so it lasts to the end of the function and is released on the early return
    // too.
    const InputLockGuard lock(*this, selfTitle());
    auto entry = makeTextEntry(
        getText(migrationMessageText), getText(migrationCaptionText), getText(migrationDefaultText));
    if (!entry) {
        return;
    }
    entry->options |= platform::TextEntry::kOptionCode;
    std::weak_ptr<TitleSight> weak = selfTitle();
    // Set before show, so that an answer finds its handler. The weak handle lets the answer arrive
    // after the scene has gone, and it is then dropped.
    entry->onResult = [weak](bool accepted, const std::string& code) {
        if (const auto scene = weak.lock()) {
            scene->onMigrationCode(accepted, code);
        }
    };
    entry->show(getContext());
}

void TitleSight::onMigrationCode(bool accepted, const std::string& code)
{
    if (!accepted) {
        playEffect(refusedSound, fullVolume);
        return;
    }
    setConnectionCheck();
    m_loginParam = {};
    const auto client = getClient();
    if (client && client->useMigrationCode(code)) {
        // Must be set before startLogin: it makes the user-information step clear the previous
        // player's local data. This path skips the start tap, which would remove the flag.
        m_flags |= freshAccount;
        startLogin();
    }
    // A refused code: the web client has posted the error that the base shows.
}

// --- account information

void TitleSight::showAccountInfo()
{
    const InputLockGuard lock(*this, selfTitle());
    const auto* settings = option();
    // Checks the current setting again, as hasAccount only reflects the moment of loading.
    if (!settings || settings->accessId.load() == 0) {
        return;
    }
    setConnectionCheck();
    const auto client = getClient();
    if (!client) {
        return;
    }
    const auto [code, expiry] = client->requestMigrationCode();
    // Without a code there is nothing to show, so no box opens.
    if (code.empty()) {
        return;
    }
    auto dialog = makeMessageDialog(
        code, getText(accountInfoCaptionText), text::brToLineBreaks(getText(accountInfoNoteText)));
    if (dialog) {
        dialog->show(getContext());
    }
}

// --- seams

void TitleSight::playEffect(uint32_t soundId, float volume)
{
    playSound(soundId, volume);
}

void TitleSight::playMusic(const std::string& path, const sound::PlayRequest& request)
{
    if (auto* sound = getSoundPlayer()) {
        sound->playBgm(path, request, false);
    }
}

std::shared_ptr<platform::TextEntry> TitleSight::makeTextEntry(
    std::string message, std::string caption, std::string value)
{
    return platform::makeTextEntry(std::move(message), std::move(caption), std::move(value));
}

std::shared_ptr<platform::MessageDialog> TitleSight::makeMessageDialog(
    std::string message, std::string caption, std::string extendedMessage)
{
    return platform::makeMessageDialog(std::move(message), std::move(caption), std::move(extendedMessage));
}

} // namespace kren::title
