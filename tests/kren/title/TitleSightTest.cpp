// The title scene made by the context's jump and faded in by the sight manager, over the pack's title
// level and dialog table, with the real client over a recording web service: what the level shows at
// load, the reveal, the taps and their sounds, the account buttons, the migration code, the dialogs
// queued at entry, and the login chain step by step (the web service's calls are what would reach the
// server), including replies that come twice, late or with no login running.

#include "TitleFixture.h"

#include "kren/client/session/Client.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/GetAchievementRecordEvent.h"
#include "kren/event/LoadAchievementMasterEvent.h"
#include "kren/event/LoadPlayerLevelMasterEvent.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/LoginEvent.h"
#include "kren/event/TovLoginEvent.h"
#include "kren/event/UpdateFollowEvent.h"
#include "kren/event/VoskIdLoginEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using kren::title::TitleSight;
using Step = TitleSight::LoginStep;
using SightKind = kren::framework::Context::SightKind;
using Stage = krentest::TitleStage<krentest::TitleContextOf<krentest::ClientContext>>;

// The web login's reply as the client would hand it to the title. The mode picks the branch of the
// chain, and isNew tells apart the two outcomes of mode 3; EachLoginModeTakesItsBranchOfTheChain
// walks through the combinations.
std::shared_ptr<kren::event::LoginEvent> loginEvent(bool ok, int32_t mode, bool isNew = false)
{
    auto param = std::make_shared<kren::client::LoginParam>();
    param->mode = mode;
    param->newAccount = isNew;
    return std::make_shared<kren::event::LoginEvent>(17, param, ok);
}

// One fixed error for all the tests that need one: they check how the title ends its login, not
// how the fields of the error are shown.
std::shared_ptr<kren::event::ErrorEvent> errorEvent()
{
    return std::make_shared<kren::event::ErrorEvent>(1, 0, 3, "lost", "error");
}

// Compares whole strings, so the call must be written with its arguments: "getAchievement 0"
// matches, "getAchievement" alone does not.
bool has(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Returns int so that it compares with plain literals without mixing signed and unsigned. It
// counts exact matches, which lets a test tell "shown once" from "shown again".
int count(const std::vector<std::string>& steps, const std::string& step)
{
    return static_cast<int>(std::count(steps.begin(), steps.end(), step));
}

// A fresh stage is built for each test, and show() brings its title on screen. After that a test
// drives the scene by taps, dialog answers and posted replies, and reads back the recorded calls,
// sounds and overlay steps. The title is declared after the stage, so the fixture lets go of its
// scene before the stage finalizes the context.
class TitleTest : public ::testing::Test {
protected:
    // The title on screen, with the settings the test gives before the jump.
    void show(uint32_t accessId = 0, bool linked = false)
    {
        // The options must be in place before the jump, since the title reads them on the way in:
        // an access id of 5 gives it the hasAccount flag, 0 does not.
        stage->option().accessId = accessId;
        stage->option().securityCode = "S-5";
        stage->option().hasVoskId = linked;
        stage->start();
        title = stage->showTitle();
        // A fatal assertion in a helper leaves the helper, not the test that called it.
        ASSERT_TRUE(title);
        // Drops what start and entry recorded, so that the test's first look at calls and sounds
        // holds just what its own steps caused.
        stage->context->web->taken();
        title->takeEffects();
    }
    // Reading empties the record. Successive checks therefore see only what came since the last
    // one, and a bare calls() is used to throw away earlier requests.
    std::vector<std::string> calls() { return stage->context->web->taken(); }
    // The scene's own mark of a running login. It is separate from loginStep(): a retry from an
    // error dialog stands at webLogin without this mark.
    bool loginRuns() const { return (title->sceneFlags() & TitleSight::loginInProgress) != 0; }
    // A start tap that logs in at once (the account-service setting on) or through the offer's "no".
    void startLogin()
    {
        // The same tap takes one of two ways: with hasVoskId set the login starts at once,
        // otherwise the offer dialog opens and the login waits for its answer.
        stage->tap(TitleSight::startArea);
        if (!stage->option().hasVoskId.load()) {
            ASSERT_TRUE(stage->answer(TitleSight::accountServiceOfferDialog, kren::ui::Dialog::resultNo));
        }
        ASSERT_TRUE(loginRuns());
    }
    // The chain from the web login's reply up to the achievement records.
    void runChainThroughAchievements(int32_t mode)
    {
        // Each post runs a frame, so a reply is handled before the next one arrives; the title
        // ignores replies that its current step does not await. The last one leaves the chain at
        // the gameServer step, with the TovLoginEvent still to come.
        stage->post(loginEvent(true, mode));
        stage->post(std::make_shared<kren::event::LoadAchievementMasterEvent>());
        stage->post(std::make_shared<kren::event::LoadPlayerLevelMasterEvent>());
        stage->post(std::make_shared<kren::event::LoadUserInfoEvent>(1));
        stage->post(std::make_shared<kren::event::UpdateFollowEvent>());
        stage->post(std::make_shared<kren::event::GetAchievementRecordEvent>(0, nullptr));
    }

    // Remade for each row of a table of cases.
    void restage()
    {
        // The old scene is released first. The new stage is then built before the assignment
        // destroys the old one, so two contexts exist for a moment, each with its own temporary
        // folder.
        title = nullptr;
        stage = std::make_unique<Stage>();
    }

    // Built with the fixture, so a test can change options or the context before it calls show().
    std::unique_ptr<Stage> stage = std::make_unique<Stage>();
    std::shared_ptr<krentest::RecordingTitleSight> title;
};

TEST_F(TitleTest, LoadShowsTheLevelTextsAndRevealsOnceTheIntroHasSettled)
{
    show();
    EXPECT_EQ(title->getKind(), 0x362556b4u);
    EXPECT_EQ(stage->textOf(TitleSight::startPrompt), "タップしてスタート");
    EXPECT_EQ(stage->textOf(TitleSight::accountButtonsButton), "アカウント");
    EXPECT_EQ(stage->textOf(TitleSight::migrationButton), "引き継ぎコード");
    EXPECT_EQ(stage->textOf(TitleSight::accountInfoButton), "アカウント情報");
    EXPECT_EQ(stage->textOf(TitleSight::webPageLabel), "お知らせ");
    EXPECT_EQ(stage->textOf(TitleSight::versionLabel), "Ver. 2.05.00.009");
    EXPECT_EQ(stage->textOf(TitleSight::emptiedLabel), "");
    // Asserted rather than expected, because the next lines index the first music request.
    ASSERT_EQ(title->music, std::vector<std::string> { "resource/sound/bgm/bgm_001.vcd" });
    EXPECT_FLOAT_EQ(title->musicRequests[0].fadeOutPrevious, 0.5f);
    EXPECT_FLOAT_EQ(title->musicRequests[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(title->musicRequests[0].fadeIn, 0.0f);
    EXPECT_TRUE(stage->isHidden(0x7a3c0003)) << "the group that is never shown";
    // The start area was hidden at load and came out by itself once the banner's intro had settled.
    EXPECT_TRUE(title->startHiddenAtLoad);
    // The flag was noted at the end of onLoad. By the time show() returns the start area has
    // already been revealed, so its hidden state can no longer be seen on the object.
    EXPECT_TRUE(title->hasTitleFlag(TitleSight::startRevealed));
    EXPECT_FALSE(stage->isHidden(TitleSight::startArea));
    EXPECT_EQ(stage->clipOf(TitleSight::startArea), TitleSight::settledClip);
    EXPECT_EQ(stage->clipOf(TitleSight::startPrompt), TitleSight::settledClip);
    // The start effect rests, unseen.
    EXPECT_EQ(title->startEffect(), stage->object(TitleSight::startEffectObject));
    EXPECT_FALSE(stage->isVisible(TitleSight::startEffectObject));
    EXPECT_EQ(stage->clipOf(TitleSight::startEffectObject), TitleSight::effectRestingClip);
    EXPECT_FALSE(title->hasTitleFlag(TitleSight::hasAccount));
    // The scene's development menu is on although the context is not in development mode: the two
    // are independent here.
    EXPECT_TRUE(title->developmentMenu());
    EXPECT_FALSE(stage->context->isDevelopmentMode());
    EXPECT_EQ(count(stage->loadingMark().steps, "settle"), 1);
}

TEST_F(TitleTest, ATapBeforeTheIntroHasSettledOnlyReveals)
{
    // Must be set before the jump: the scene factory copies it into the new title, and onLoad
    // reads it there.
    stage->context->holdIntro = true;
    show();
    // One second at 60 frames per second, time enough for a reveal that did not depend on the
    // intro to show itself.
    stage->frames(60);
    ASSERT_FALSE(title->hasTitleFlag(TitleSight::startRevealed)) << "no reveal while the intro plays";
    EXPECT_TRUE(stage->isHidden(TitleSight::startArea));

    // This tap is used up by the reveal. The checks below make sure it does nothing else: no
    // sound, no dialog and no request.
    stage->tap(TitleSight::startArea);
    EXPECT_TRUE(title->hasTitleFlag(TitleSight::startRevealed));
    EXPECT_FALSE(stage->isHidden(TitleSight::startArea));
    EXPECT_EQ(stage->clipOf(TitleSight::startArea), TitleSight::settledClip);
    EXPECT_EQ(stage->clipOf(0x7a3c0001), TitleSight::settledClip) << "the intro jumps to its end";
    EXPECT_TRUE(title->takeEffects().empty());
    EXPECT_TRUE(stage->dialogTypes().empty());
    EXPECT_TRUE(calls().empty());

    // The next tap starts the login: without the account-service setting, its offer first.
    stage->tap(TitleSight::startArea);
    EXPECT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::accountServiceOfferDialog });
}

TEST_F(TitleTest, WithoutAnAccountTheAccountInfoButtonOnlyRefusesAndShowsDisabled)
{
    show();
    // With access id 0 there is no account to show, so the tap is refused at once and no press
    // animation starts.
    stage->tap(TitleSight::accountInfoButton);
    EXPECT_EQ(title->takeEffects(), std::vector<uint32_t> { TitleSight::refusedSound });
    EXPECT_NE(stage->clipOf(TitleSight::accountInfoButton), TitleSight::pressClip);
    // Twice the 15 frames that a press needs before its action runs, so a wrongly queued action
    // would have shown by now.
    stage->frames(30);
    EXPECT_TRUE(title->messageDialogs.empty());
    EXPECT_TRUE(calls().empty());

    // Hidden by hand, so that finding it visible below proves that the press of the account
    // buttons brought it back.
    static_cast<zek::render::Renderable&>(*stage->object(TitleSight::migrationButton)).setHidden(true);
    stage->tap(TitleSight::accountButtonsButton);
    EXPECT_EQ(title->takeEffects(), std::vector<uint32_t> { TitleSight::tapSound });
    EXPECT_EQ(stage->clipOf(TitleSight::accountButtonsButton), TitleSight::pressClip);
    EXPECT_FALSE(title->acceptsInput()) << "the press's action is queued";
    stage->frames(15); // 0.25 s
    EXPECT_FALSE(stage->isHidden(TitleSight::migrationButton));
    EXPECT_EQ(stage->clipOf(TitleSight::migrationButton), TitleSight::enabledClip);
    // The account info button is laid out disabled for want of an account; the next test sees the
    // enabled clip in the same place with access id 5.
    EXPECT_EQ(stage->clipOf(TitleSight::accountInfoButton), TitleSight::disabledClip);
}

TEST_F(TitleTest, WithAnAccountTheAccountInfoButtonShowsTheMigrationCode)
{
    show(5);
    EXPECT_TRUE(title->hasTitleFlag(TitleSight::hasAccount));
    stage->tap(TitleSight::accountInfoButton);
    EXPECT_EQ(title->takeEffects(), std::vector<uint32_t> { TitleSight::tapSound });
    EXPECT_EQ(stage->clipOf(TitleSight::accountInfoButton), TitleSight::pressClip);
    EXPECT_TRUE(title->messageDialogs.empty()) << "only once the press has ended";
    // The request and the dialog are the press's queued action, so frames run until it has
    // happened, for one second at most.
    ASSERT_TRUE(stage->framesUntil([&] { return !title->messageDialogs.empty(); }, 60));
    const auto& dialog = *title->messageDialogs[0];
    EXPECT_EQ(dialog.shows, 1);
    EXPECT_EQ(dialog.message, "M-1");
    EXPECT_EQ(dialog.caption, "引き継ぎコード");
    EXPECT_EQ(dialog.extendedMessage,
        "このコードで別の端末にアカウントを引き継げます。\n他の人には教えないでください。");
    // The request carries the access id 5 and the security code that show() put into the options.
    EXPECT_EQ(calls(), std::vector<std::string> { "getMigrationCode 5 S-5" });
    // The lock taken for the request must be given back, or the taps that follow would be dropped.
    EXPECT_EQ(title->inputLockCount(), 0);

    stage->tap(TitleSight::accountButtonsButton);
    stage->frames(15);
    EXPECT_EQ(stage->clipOf(TitleSight::accountInfoButton), TitleSight::enabledClip);
}

TEST_F(TitleTest, TheMigrationButtonAsksForConfirmationOnlyWithAnAccount)
{
    struct Case {
        uint32_t accessId;
        bool confirms;
    };
    // Access id 0 has no account to lose and goes straight to the text entry; 5 has one, so the
    // confirmation comes first.
    for (const Case& row : { Case { 0, false }, Case { 5, true } }) {
        SCOPED_TRACE(row.accessId);
        restage();
        show(row.accessId);
        stage->tap(TitleSight::migrationButton);
        EXPECT_EQ(title->takeEffects(), std::vector<uint32_t> { TitleSight::tapSound });
        // Waits for the press's timer rather than for a result, because the two rows end
        // differently: one in a text entry, the other in a dialog.
        stage->framesUntil([&] { return title->blockingTimers().size() == 0; }, 60);
        if (row.confirms) {
            // Nothing may be asked of the platform before the player has confirmed; the entry
            // appears after the "yes" below.
            EXPECT_TRUE(title->textEntries.empty());
            ASSERT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::migrationConfirmDialog });
            ASSERT_TRUE(stage->answer(TitleSight::migrationConfirmDialog, kren::ui::Dialog::resultYes));
        } else {
            EXPECT_TRUE(stage->dialogTypes().empty());
        }
        ASSERT_EQ(title->textEntries.size(), 1u);
        const auto& entry = *title->textEntries[0];
        EXPECT_EQ(entry.shows, 1);
        EXPECT_EQ(entry.message, "引き継ぎコードを入力してください");
        EXPECT_EQ(entry.caption, "引き継ぎコード");
        EXPECT_EQ(entry.value, "");
        // A bit test, so other options may be set beside the code option.
        EXPECT_NE(entry.options & kren::platform::TextEntry::kOptionCode, 0);
        EXPECT_EQ(title->inputLockCount(), 0);
    }
}

TEST_F(TitleTest, AMigrationCodeCancelledRefusesAndOneAcceptedStartsAFreshLogin)
{
    show();
    stage->tap(TitleSight::migrationButton);
    ASSERT_TRUE(stage->framesUntil([&] { return !title->textEntries.empty(); }, 60));
    // Drops the sound of the button press, so that the refusal is the one sound left to check.
    title->takeEffects();
    // The fake is answered directly, as the platform would call back. No frame runs in between, so
    // the title must react within the callback itself.
    title->textEntries[0]->onResult(false, "");
    EXPECT_EQ(title->takeEffects(), std::vector<uint32_t> { TitleSight::refusedSound });
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(title->hasTitleFlag(TitleSight::freshAccount));
    EXPECT_TRUE(stage->dialogTypes().empty());

    stage->tap(TitleSight::migrationButton);
    // Each press makes a new text entry and the fixture keeps the earlier ones, so the second
    // prompt is the entry at index 1.
    ASSERT_TRUE(stage->framesUntil([&] { return title->textEntries.size() == 2; }, 60));
    title->textEntries[1]->onResult(true, "AB-12");
    EXPECT_EQ(calls(), std::vector<std::string> { "useMigrationCode AB-12" });
    // The account taken over counts as a fresh one. The login is then started the usual way, which
    // opens the offer first because the account service is not set.
    EXPECT_TRUE(title->hasTitleFlag(TitleSight::freshAccount));
    EXPECT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::accountServiceOfferDialog });
}

TEST_F(TitleTest, TheWebPageButtonOpensTheTitlePageAfterThePress)
{
    show();
    stage->tap(TitleSight::webPageButton);
    EXPECT_EQ(title->takeEffects(), std::vector<uint32_t> { TitleSight::tapSound });
    EXPECT_EQ(stage->clipOf(TitleSight::webPageButton), TitleSight::pressClip);
    // The tap has already run one frame; the page must still wait until the press has ended.
    EXPECT_TRUE(stage->context->webViews.empty());
    stage->frames(15);
    ASSERT_EQ(stage->context->webViews.size(), 1u);
    EXPECT_EQ(stage->context->webViews[0]->getUrl(), stage->context->texts[TitleSight::webPageAddressText]);
    EXPECT_EQ(stage->context->webViews[0]->shows, 1);
}

TEST_F(TitleTest, TheEntryDialogsShowOneAfterTheOther)
{
    stage->option().hasOffer = true;
    // show() is not used here: the client exists only after start(), and its flag has to be set
    // before the jump to the title.
    stage->start();
    stage->client->setFlags(kren::client::Client::kBattleEndedInactive);
    title = stage->showTitle();
    ASSERT_TRUE(title);
    // The title takes the flag down as it queues the dialog, so the message does not come back
    // with the next title.
    EXPECT_FALSE(stage->client->hasFlag(kren::client::Client::kBattleEndedInactive));
    EXPECT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::removedForInactivityDialog });
    stage->frames(30);
    EXPECT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::removedForInactivityDialog })
        << "the second waits for the first to close";
    ASSERT_TRUE(stage->answer(TitleSight::removedForInactivityDialog, kren::ui::Dialog::resultYes));
    // The frame inside answer() closes the first dialog; one more lets the second take its place.
    stage->frame();
    EXPECT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::offerWaitingDialog });
    // Showing the offer does not clear it; that waits for the answer.
    EXPECT_TRUE(stage->option().hasOffer.load());
    ASSERT_TRUE(stage->answer(TitleSight::offerWaitingDialog, kren::ui::Dialog::resultNone));
    EXPECT_FALSE(stage->option().hasOffer.load()) << "any answer clears the pending offer";
    stage->frames(5);
    EXPECT_TRUE(stage->dialogTypes().empty());
}

TEST_F(TitleTest, AStartTapWithShiftHeldSetsTheRuntimeBit)
{
    for (const int32_t modifiers : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(modifiers);
        restage();
        show(5, true);
        // Starts at 1 rather than 0 to show that the tap adds its bit and keeps the others: with
        // modifiers 3, 3 & 2 is not zero and 1 | 4 gives 5; with modifiers 1, 1 & 2 is 0 and the
        // value stays 1.
        stage->option().runFlags = 1;
        stage->tap(TitleSight::startArea, modifiers);
        EXPECT_TRUE(loginRuns());
        EXPECT_EQ(stage->option().runFlags.load(), (modifiers & 2) != 0 ? 5u : 1u);
    }
}

TEST_F(TitleTest, AFirstRunLogsInAsANewAccountDropsTheOldLocalDataAndGoesHome)
{
    show();
    // Set after the title is up: set earlier, the pending offer would queue its own dialog at
    // entry. Both values stand for data left by a previous player.
    stage->option().hasOffer = true;
    stage->option().selectArea = 7;
    stage->tap(TitleSight::startArea);
    ASSERT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::accountServiceOfferDialog });
    EXPECT_FALSE(loginRuns());
    ASSERT_TRUE(stage->answer(TitleSight::accountServiceOfferDialog, kren::ui::Dialog::resultNo));
    EXPECT_EQ(calls(), std::vector<std::string> { "login " });
    EXPECT_TRUE(loginRuns());
    EXPECT_EQ(title->takeEffects(), std::vector<uint32_t> { TitleSight::loginSound });
    EXPECT_EQ(stage->loadingMark().steps.back(), "show now");
    EXPECT_TRUE(stage->isVisible(TitleSight::startEffectObject));
    EXPECT_EQ(stage->clipOf(TitleSight::startEffectObject), TitleSight::effectPlayingClip);
    // The effect plays its clip, comes back to rest and hides itself.
    stage->frames(30);
    EXPECT_EQ(stage->clipOf(TitleSight::startEffectObject), TitleSight::effectRestingClip);
    EXPECT_FALSE(stage->isVisible(TitleSight::startEffectObject));
    // Taps are dropped while the login runs, without a sound.
    stage->tap(TitleSight::accountInfoButton);
    stage->tap(TitleSight::startArea);
    EXPECT_TRUE(title->takeEffects().empty());
    EXPECT_TRUE(stage->dialogTypes().empty());

    // Mode 1 marks the account as fresh. From here each reply leads to exactly one request, and
    // the next reply is posted only after that request has been checked.
    stage->post(loginEvent(true, 1));
    EXPECT_TRUE(title->hasTitleFlag(TitleSight::freshAccount));
    EXPECT_EQ(calls(), std::vector<std::string> { "loadAchievement" });
    stage->post(std::make_shared<kren::event::LoadAchievementMasterEvent>());
    EXPECT_EQ(calls(), std::vector<std::string> { "loadPlayerLevelMasters" });
    stage->post(std::make_shared<kren::event::LoadPlayerLevelMasterEvent>());
    EXPECT_EQ(calls(), std::vector<std::string> { "loadUserInfo 1" });
    // The fresh account alone does not drop the old data; that happens when the user information
    // arrives.
    EXPECT_TRUE(stage->option().hasOffer.load());
    stage->post(std::make_shared<kren::event::LoadUserInfoEvent>(1));
    EXPECT_FALSE(stage->option().hasOffer.load()) << "the previous player's data is dropped";
    EXPECT_EQ(stage->option().selectArea.load(), 0);
    EXPECT_EQ(calls(), std::vector<std::string> { "getFollow" });
    // A user-information reply that comes again asks for nothing more.
    stage->post(std::make_shared<kren::event::LoadUserInfoEvent>(0));
    EXPECT_TRUE(calls().empty());
    stage->post(std::make_shared<kren::event::UpdateFollowEvent>());
    EXPECT_EQ(calls(), std::vector<std::string> { "getAchievement 0" });
    EXPECT_EQ(title->loginStep(), Step::achievements);
    stage->post(std::make_shared<kren::event::GetAchievementRecordEvent>(0, nullptr));
    EXPECT_EQ(title->loginStep(), Step::gameServer);
    EXPECT_EQ(stage->context->countAsked(SightKind::home), 0);
    // False means that no game is running, so the title may leave; true would keep it, as
    // ARunningGameKeepsTheTitle shows.
    stage->post(std::make_shared<kren::event::TovLoginEvent>(false));
    EXPECT_EQ(stage->context->countAsked(SightKind::home), 1);
    // The account-service notice belongs to logins made through that service, and this one was
    // not.
    EXPECT_EQ(
        count(stage->notice().steps, "text " + stage->context->texts[TitleSight::accountServiceNoticeText]),
        0);
    // A second confirmation does not jump again.
    stage->post(std::make_shared<kren::event::TovLoginEvent>(false));
    EXPECT_EQ(stage->context->countAsked(SightKind::home), 1);
}

TEST_F(TitleTest, AReturningPlayerWithTheAccountServiceLogsInAtOnceAndIsNoticed)
{
    show(5, true);
    // Set after entry so that no offer dialog stands in the way of the tap.
    stage->option().hasOffer = true;
    stage->tap(TitleSight::startArea);
    EXPECT_TRUE(stage->dialogTypes().empty());
    EXPECT_EQ(calls(), std::vector<std::string> { "login " });
    EXPECT_TRUE(title->hasTitleFlag(TitleSight::accountServiceLogin));
    runChainThroughAchievements(2);
    EXPECT_FALSE(title->hasTitleFlag(TitleSight::freshAccount));
    EXPECT_TRUE(stage->option().hasOffer.load()) << "the local data stays with the same account";
    const std::string notice = "text " + stage->context->texts[TitleSight::accountServiceNoticeText];
    EXPECT_EQ(count(stage->notice().steps, notice), 1);
    // Kept in a variable because reading empties the record, and two lookups follow. The chain
    // made other requests too, so the list is searched instead of compared whole.
    const auto asked = calls();
    EXPECT_TRUE(has(asked, "getFollow"));
    EXPECT_TRUE(has(asked, "getAchievement 0"));
}

TEST_F(TitleTest, AnAccountThatLostItsLinkStopsTheChainOnItsNotice)
{
    show(5, true);
    startLogin();
    calls();
    // Changed between the start tap and the reply. The tap had set the accountServiceLogin flag,
    // and the title has to notice at the reply that the setting no longer agrees with it.
    stage->option().hasVoskId = false; // as the web login leaves it
    stage->post(loginEvent(true, 2));
    EXPECT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::accountServiceUnlinkedDialog });
    EXPECT_EQ(stage->loadingMark().steps.back(), "hide now");
    EXPECT_FALSE(title->hasTitleFlag(TitleSight::accountServiceLogin));
    EXPECT_TRUE(calls().empty());
    // A state of its own, neither idle nor waiting for a reply: no achievement request went out,
    // so the chain does not go on from here.
    EXPECT_EQ(title->loginStep(), Step::stopped);
}

TEST_F(TitleTest, ARunningGameKeepsTheTitle)
{
    show(5, true);
    startLogin();
    runChainThroughAchievements(2);
    stage->post(std::make_shared<kren::event::TovLoginEvent>(true));
    // A few spare frames, so that a jump queued for a later frame would be caught as well.
    stage->frames(5);
    EXPECT_EQ(stage->context->countAsked(SightKind::home), 0);
    EXPECT_EQ(stage->context->getCurrentSight(), title);
}

TEST_F(TitleTest, AnErrorMidChainResetsTheLoginOnceAndLaterRepliesAreIgnored)
{
    show(5, true);
    startLogin();
    stage->post(loginEvent(true, 2));
    stage->post(std::make_shared<kren::event::LoadAchievementMasterEvent>());
    stage->frames(30); // the start effect back at rest
    calls();
    // The bit that a start tap with shift sets; the reset must clear it, or it would carry over
    // into the next login.
    stage->option().runFlags = 4;
    // Emptied so that the last step found below can only come from the error.
    stage->loadingMark().steps.clear();

    stage->post(errorEvent());
    EXPECT_FALSE(loginRuns());
    EXPECT_EQ(title->loginStep(), Step::idle);
    EXPECT_EQ(stage->loadingMark().steps.back(), "hide now");
    EXPECT_EQ(stage->option().runFlags.load(), 0u);
    EXPECT_EQ(calls(), std::vector<std::string> { "clearSession" });
    EXPECT_TRUE(stage->isVisible(TitleSight::startEffectObject)) << "the start effect plays again";
    EXPECT_EQ(stage->clipOf(TitleSight::startEffectObject), TitleSight::effectPlayingClip);
    EXPECT_FALSE(stage->dialogTypes().empty()) << "the base's error dialog";
    // Lets the effect finish again. Without this, the check after the second error could not tell
    // a replayed effect from the first one still running.
    stage->frames(30);

    // A second error: only the base's dialog, no reset, no effect.
    stage->post(errorEvent());
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(stage->isVisible(TitleSight::startEffectObject));
    // The reply of the request that was under way changes nothing.
    stage->post(std::make_shared<kren::event::LoadPlayerLevelMasterEvent>());
    EXPECT_TRUE(calls().empty());
    // The start area can be tapped again once the error dialogs are gone.
    for (const auto& dialog : stage->dialogs()) {
        dialog->close();
    }
    stage->frames(2);
    stage->tap(TitleSight::startArea);
    EXPECT_EQ(calls(), std::vector<std::string> { "login " });
    EXPECT_TRUE(loginRuns());
}

TEST_F(TitleTest, EachLoginModeTakesItsBranchOfTheChain)
{
    struct Case {
        const char* what;
        uint32_t accessId;
        bool linked; // the account-service setting before the start tap and after the web login
        int32_t mode;
        bool isNew;
        bool fresh; // the previous player's data is dropped at the user information
        std::vector<std::string> next; // what the web service is asked for at once
        std::vector<uint32_t> dialogs;
        Step step;
    };
    // The mode decides whether the data is fresh (1 and 3) or kept (2 and 4). In mode 3 isNew
    // decides further: a new account goes on to loadAchievement, one seen before stops on its
    // notice and asks for nothing.
    const std::vector<Case> cases {
        { "mode 1: a new game account", 0, false, 1, false, true, { "loadAchievement" }, {},
            Step::achievementMaster },
        { "mode 2: the stored account", 5, false, 2, false, false, { "loadAchievement" }, {},
            Step::achievementMaster },
        { "mode 3: a new account-service account", 0, true, 3, true, true, { "loadAchievement" }, {},
            Step::achievementMaster },
        { "mode 3: an account-service account seen before", 0, true, 3, false, true, {},
            { TitleSight::accountServiceNewDialog }, Step::newAccountNotice },
        { "mode 4: the stored account through the account service", 5, true, 4, false, false,
            { "loadAchievement" }, {}, Step::achievementMaster },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restage();
        show(c.accessId, c.linked);
        startLogin();
        // Throws away the login request, so that c.next is compared with what the reply alone
        // caused.
        calls();
        stage->post(loginEvent(true, c.mode, c.isNew));
        EXPECT_EQ(calls(), c.next);
        EXPECT_EQ(stage->dialogTypes(), c.dialogs);
        EXPECT_EQ(title->loginStep(), c.step);
        EXPECT_EQ(title->hasTitleFlag(TitleSight::freshAccount), c.fresh);
        // This flag follows the setting at the start tap and not the mode: modes 1 and 2 run here
        // without it.
        EXPECT_EQ(title->hasTitleFlag(TitleSight::accountServiceLogin), c.linked);
    }
}

TEST_F(TitleTest, AnErrorAtEachStepEndsTheLoginAndTheStepsReplyThenChangesNothing)
{
    // The replies of the chain in order; an error arrives while the reply at `at` is awaited.
    const std::vector<std::function<std::shared_ptr<zek::event::Event>()>> replies {
        [] { return loginEvent(true, 2); },
        [] { return std::make_shared<kren::event::LoadAchievementMasterEvent>(); },
        [] { return std::make_shared<kren::event::LoadPlayerLevelMasterEvent>(); },
        [] { return std::make_shared<kren::event::LoadUserInfoEvent>(1); },
        [] { return std::make_shared<kren::event::UpdateFollowEvent>(); },
        [] { return std::make_shared<kren::event::GetAchievementRecordEvent>(0, nullptr); },
        [] { return std::make_shared<kren::event::TovLoginEvent>(false); },
    };
    for (std::size_t at = 0; at < replies.size(); ++at) {
        SCOPED_TRACE("error while awaiting reply " + std::to_string(at));
        restage();
        show(5, true);
        startLogin();
        // Brings the chain to the step under test: at 0 nothing is posted and the web login is
        // still awaited; at 6 everything but the TovLoginEvent has been answered.
        for (std::size_t i = 0; i < at; ++i) {
            stage->post(replies[i]());
        }
        calls();
        stage->post(errorEvent());
        EXPECT_FALSE(loginRuns());
        EXPECT_EQ(title->loginStep(), Step::idle);
        EXPECT_EQ(calls(), std::vector<std::string> { "clearSession" });
        EXPECT_EQ(stage->loadingMark().steps.back(), "hide now");
        // The awaited reply arrives after the error has reset the login, as a slow request would
        // deliver it.
        stage->post(replies[at]());
        EXPECT_TRUE(calls().empty());
        // This matters most in the last round, where the late reply would cause a jump home rather
        // than a request.
        EXPECT_EQ(stage->context->countAsked(SightKind::home), 0);
    }
}

TEST_F(TitleTest, StrayLoginRepliesAndEmptyTokensChangeNothing)
{
    show(5, true);
    // Nobody has tapped start, so the step is idle and none of these replies is awaited, although
    // each would be valid within a chain.
    stage->post(loginEvent(true, 2));
    stage->post(std::make_shared<kren::event::LoadUserInfoEvent>(1));
    stage->post(std::make_shared<kren::event::TovLoginEvent>(false));
    stage->post(std::make_shared<kren::event::VoskIdLoginEvent>(""));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(title->loginStep(), Step::idle);
    EXPECT_FALSE(loginRuns());
    EXPECT_EQ(title->titleFlags() & TitleSight::accountServiceLogin, 0u);
    EXPECT_EQ(stage->context->countAsked(SightKind::home), 0);

    // A token from the account-service page starts its login.
    stage->post(std::make_shared<kren::event::VoskIdLoginEvent>("tok"));
    EXPECT_EQ(calls(), std::vector<std::string> { "login tok" });
    EXPECT_TRUE(title->hasTitleFlag(TitleSight::accountServiceLogin));
    EXPECT_TRUE(loginRuns());
}

TEST_F(TitleTest, TheNewAccountServiceNoticeResumesOnAButtonAndEndsTheLoginWhenClosedWithout)
{
    struct Case {
        int32_t result;
        bool resumes;
    };
    for (const Case& row : { Case { kren::ui::Dialog::resultYes, true },
             Case { kren::ui::Dialog::resultNo, true }, Case { kren::ui::Dialog::resultNone, false } }) {
        SCOPED_TRACE(row.result);
        restage();
        show();
        // The token login stands in for the start tap; hasVoskId stays unset, which is why the
        // offer returns at the end of the row without a resume.
        stage->post(std::make_shared<kren::event::VoskIdLoginEvent>("tok"));
        stage->post(loginEvent(true, 3, false));
        EXPECT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::accountServiceNewDialog });
        EXPECT_EQ(stage->loadingMark().steps.back(), "hide now");
        EXPECT_TRUE(title->hasTitleFlag(TitleSight::freshAccount));
        // The chain is paused: the reply was accepted but loadAchievement has not been asked for
        // yet.
        EXPECT_EQ(calls(), std::vector<std::string> { "login tok" });
        stage->frames(30);
        ASSERT_TRUE(stage->answer(TitleSight::accountServiceNewDialog, row.result));
        if (row.resumes) {
            EXPECT_EQ(calls(), std::vector<std::string> { "loadAchievement" });
            EXPECT_EQ(stage->loadingMark().steps.back(), "show now");
            EXPECT_TRUE(loginRuns());
        } else {
            // The player gets the start area back instead of a login that waits for ever.
            EXPECT_EQ(calls(), std::vector<std::string> { "clearSession" });
            EXPECT_EQ(stage->loadingMark().steps.back(), "hide now");
            EXPECT_FALSE(loginRuns());
            EXPECT_TRUE(stage->isVisible(TitleSight::startEffectObject));
            stage->frames(2);
            stage->tap(TitleSight::startArea);
            EXPECT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::accountServiceOfferDialog });
        }
    }
}

TEST_F(TitleTest, TheErrorDialogsRetryAsANewAccountOrRestartTheTitle)
{
    show(5, true);
    startLogin();
    stage->post(errorEvent());
    calls();
    // The dialog the table shows for an error is its own business; the answers are the title's.
    title->showDialog(0x41189128);
    ASSERT_TRUE(stage->answer(0x41189128, kren::ui::Dialog::resultYes));
    EXPECT_EQ(calls(), std::vector<std::string> { "login " });
    EXPECT_TRUE(title->loginParam().fresh);
    EXPECT_FALSE(title->loginParam().force);
    EXPECT_EQ(title->loginStep(), Step::webLogin);
    EXPECT_FALSE(loginRuns()) << "no login mark of the scene";
    // The reply is accepted although loginRuns() is false: the step webLogin is what lets it in,
    // where the same reply at idle would be ignored.
    stage->post(loginEvent(true, 1));
    EXPECT_EQ(calls(), std::vector<std::string> { "loadAchievement" });

    // The terms, agreed to: the setting is kept and the login starts again.
    stage->option().isAgreed = false;
    title->showDialog(TitleSight::termsDialog);
    ASSERT_TRUE(stage->answer(TitleSight::termsDialog, kren::ui::Dialog::resultYes));
    EXPECT_TRUE(stage->option().isAgreed.load());
    // The chain from the retry was waiting for the achievement reply; agreeing begins again at the
    // web login, and this time the scene's login mark is set.
    EXPECT_EQ(calls(), std::vector<std::string> { "login " });
    EXPECT_TRUE(loginRuns());

    // Counted before the dialog, because the new scene is already made by the frame that answer()
    // runs.
    const size_t titles = stage->context->titles.size();
    title->showDialog(0x07ee4a67);
    ASSERT_TRUE(stage->answer(0x07ee4a67, kren::ui::Dialog::resultNo));
    EXPECT_EQ(stage->context->titles.size(), titles + 1) << "a fresh title";
}

} // namespace
