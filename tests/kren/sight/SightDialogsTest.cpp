// The scene base's dialogs with the dialog table: showing and closing by type, the invitation and
// notice dialogs of the client's queues (one at a time, held during game requests, answered through
// the client), error dialogs, and the account-link dialogs.

#include "SceneFixture.h"

#include "kren/client/records/UserInfo.h"
#include "kren/client/session/InviteBattle.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/framework/AreaInfo.h"
#include "kren/framework/Option.h"
#include "kren/text/DateFormat.h"
#include "kren/ui/Dialog.h"

#include "engine/sight/SightManager.h"

#include <gtest/gtest.h>

using kren::client::InviteBattle;
using kren::ui::Dialog;
using krentest::SceneHarness;

namespace {

// Runs the scene's dialogs against the real client and a dialog table that holds only the rows a
// test asks for. Records pushed into the client's invitation, match and not-match queues are
// picked by showNextInvite, and the result set on a dialog before it closes decides what happens
// to its record. The scene keeps one current invite and a set of hold flags, and the tests read
// both together with the queues. A test that opens dialogs makes the scene current first.
constexpr uint32_t inviteType = 739327783;
constexpr uint32_t matchType = 466604469;
constexpr uint32_t notMatchType = 1975627929;
constexpr uint32_t plainType = 1001;
constexpr uint32_t otherType = 1002;

// Builds a record whose notice is the dialog type that will open for it. The caller must push it
// into the queue that fits its kind: 0 for invitations, 1 for matches, 2 for not-matches. Area 1
// and number 3 are plain defaults that the parameter test overwrites.
std::shared_ptr<InviteBattle> invite(int32_t kind, uint32_t notice, uint32_t userId, std::string key = "K")
{
    auto made = std::make_shared<InviteBattle>();
    made->kind = kind;
    made->notice = notice;
    made->userId = userId;
    made->key = std::move(key);
    made->area = 1;
    made->number = 3;
    return made;
}

// Goes through the scene's children in order and returns the first dialog of the type, or null.
// The cast skips children that are no dialogs, such as the UI manager.
std::shared_ptr<Dialog> firstDialog(kren::sight::Sight& scene, uint32_t type)
{
    for (uint32_t i = 0; i < scene.childCount(); ++i) {
        auto dialog = std::dynamic_pointer_cast<Dialog>(scene.getChild(i));
        if (dialog && dialog->getType() == type) {
            return dialog;
        }
    }
    return nullptr;
}

// The scene on screen as the context's current scene, so that the context's dispatch reaches it.
void makeCurrent(SceneHarness& h)
{
    h.context->sightManager()->changeSight(h.scene, nullptr);
    h.scene->createUiManager();
}

// Closes the open dialog of the type with the result, as its buttons would.
void answer(SceneHarness& h, uint32_t type, int32_t result)
{
    const auto dialog = firstDialog(*h.scene, type);
    ASSERT_TRUE(dialog) << type;
    dialog->setResult(result);
    dialog->close();
}

} // namespace

TEST(GameSightDialogs, DialogsAreShownClosedAndCountedByType)
{
    SceneHarness h;
    makeCurrent(h);
    h.dialogs({ plainType, otherType, kren::ui::DialogTable::defaultType });
    EXPECT_FALSE(h.scene->isModalOpen());
    ASSERT_TRUE(h.scene->showDialog(plainType));
    ASSERT_TRUE(h.scene->showDialog(plainType));
    ASSERT_TRUE(h.scene->showTextDialog("a", "b", 4));
    EXPECT_TRUE(h.scene->isDialogOpen(plainType));
    EXPECT_TRUE(h.scene->isDialogOpen(kren::ui::DialogTable::defaultType)); // the text dialog has no row here
    EXPECT_TRUE(h.scene->isModalOpen());

    h.scene->closeDialog(plainType); // the first only
    EXPECT_TRUE(h.scene->isDialogOpen(plainType));
    h.scene->closeDialog(otherType); // none open: nothing
    h.scene->closeAllDialogs();
    EXPECT_FALSE(h.scene->isDialogOpen(plainType));
    EXPECT_FALSE(h.scene->isModalOpen());
    // The plain close-all leaves the stop flag unset. Only closeAllDialogsForDialog below sets it,
    // and from then on error events show no dialog.
    EXPECT_EQ(h.scene->sceneFlags() & kren::sight::Sight::stopDialogShownFlag, 0u);

    h.scene->showDialog(plainType);
    h.scene->closeAllDialogsForDialog();
    EXPECT_FALSE(h.scene->isModalOpen());
    EXPECT_NE(h.scene->sceneFlags() & kren::sight::Sight::stopDialogShownFlag, 0u);
}

TEST(GameSightDialogs, ErrorEventsShowTheErrorDialogUnlessAStopDialogWasShown)
{
    SceneHarness h;
    makeCurrent(h);
    h.dialogs({ kren::ui::DialogTable::defaultType });
    h.scene->onEvent(std::make_shared<kren::event::ErrorEvent>(1, 0, 3, "m", "t"));
    EXPECT_TRUE(h.scene->isDialogOpen(kren::ui::DialogTable::defaultType));
    // This closes the first error dialog and also sets the stop flag, so the same event sent again
    // must leave the scene without a dialog.
    h.scene->closeAllDialogsForDialog();
    h.scene->onEvent(std::make_shared<kren::event::ErrorEvent>(1, 0, 3, "m", "t"));
    EXPECT_FALSE(h.scene->isModalOpen());
}

TEST(GameSightDialogs, InviteParametersFollowTheAreaRow)
{
    const auto& first = kren::framework::getAreaInfo(1);
    const auto& fourth = kren::framework::getAreaInfo(4);
    // The name ids are taken from the area rows, so the texts land on whatever ids the table
    // holds. The {1} in the second and third texts is replaced by the amount, and the two "no"
    // texts stand in when there is none.
    SceneHarness h(
        { { first.nameTextId, "Area One" }, { fourth.nameTextId, "Area Four" }, { 1720762932, "second {1}" },
            { 1947917478, "no second" }, { 696619089, "third {1}" }, { 135284297, "no third" } });
    kren::client::UserInfoAttr attributes {};
    auto user = std::make_shared<kren::client::UserInfo>(77);
    // The ampersand and the angle brackets of the name must come out as entities, while the marks
    // that the scene itself adds behind the amounts stay as they are.
    user->name = "A&<B>";
    h.client->storeUserInfo(user, attributes);

    auto record = invite(0, inviteType, 77);
    record->number = -12;
    record->area = 4; // 50000 entry, 3 stones, 1000000 third amount
    auto params = h.scene->inviteParameters(*record);
    // The third amount is written in units of ten thousand, 1000000 / 10000 = 100, while the entry
    // of 50000 keeps all its digits. The negative number -12 passes through unchanged.
    const std::vector<std::string> four = { "Area Four", "50000<G>", "A&amp;&lt;B&gt;", "-12", "麻石3<個>",
        "100<万><G>", "second 麻石3<個>", "third 100<万><G>", "[" + kren::text::formatDateTime(0) + "]" };
    EXPECT_EQ(params, four);

    record->area = 1; // 500 entry, 10000 in gold, 20000
    // Only user 77 was stored, so the name stays empty, but the list still has its nine entries
    // and the later positions do not shift.
    record->userId = 78; // unknown
    params = h.scene->inviteParameters(*record);
    ASSERT_EQ(params.size(), 9u);
    EXPECT_EQ(params[0], "Area One");
    EXPECT_EQ(params[1], "500<G>");
    EXPECT_EQ(params[2], "");
    EXPECT_EQ(params[4], "10000<G>");
    EXPECT_EQ(params[6], "second 10000<G>");

    record->area = 27; // named as area 1
    EXPECT_EQ(h.scene->inviteParameters(*record)[0], "Area One");

    record->area = -1; // no area: no name, entry 1, nothing else
    params = h.scene->inviteParameters(*record);
    // The last entry is compared with itself, which leaves the date out of this check and still
    // fixes the length at nine.
    const std::vector<std::string> none
        = { "", "1<G>", "", "-12", "0<G>", "0<G>", "no second", "no third", params[8] };
    EXPECT_EQ(params, none);
}

TEST(GameSightDialogs, AnInvitationClosedWithoutAnAnswerIsOfferedAgain)
{
    SceneHarness h;
    makeCurrent(h);
    h.dialogs({ inviteType });
    auto first = invite(0, inviteType, 5);
    h.client->inviteQueue().push(first);
    h.scene->showNextInvite();
    EXPECT_EQ(h.scene->currentInvite(), first);
    EXPECT_NE(first->shown, 0);
    EXPECT_TRUE(h.scene->isDialogOpen(inviteType));
    h.scene->showNextInvite(); // one at a time
    EXPECT_EQ(h.scene->childCount(), 2u); // the UI manager and one dialog

    // Closing without an answer stamps the record as closed but leaves it at the front of the
    // queue, so the next showNextInvite finds the same object again.
    answer(h, inviteType, Dialog::resultNone);
    EXPECT_EQ(h.scene->currentInvite(), nullptr);
    EXPECT_NE(first->closed, 0);
    EXPECT_FALSE(h.scene->isDialogOpen(inviteType));
    EXPECT_EQ(h.client->inviteQueue().front(), first);
    h.scene->showNextInvite();
    EXPECT_EQ(h.scene->currentInvite(), first);
    EXPECT_TRUE(h.scene->isDialogOpen(inviteType));
}

TEST(GameSightDialogs, AnAcceptedInvitationRequestsItsGameAndHoldsTheNotices)
{
    SceneHarness h;
    makeCurrent(h);
    h.dialogs({ inviteType });
    auto first = invite(0, inviteType, 5, "KEY-1");
    auto second = invite(0, inviteType, 6, "KEY-2");
    h.client->inviteQueue().push(first);
    h.client->inviteQueue().push(second);
    h.scene->showNextInvite();
    answer(h, inviteType, Dialog::resultYes);
    EXPECT_EQ(h.scene->taken(), std::vector<std::string> { "requested" });
    // All the request flags must be set, because together they hold back the three queues. That is
    // why KEY-2 waits at the front without a dialog.
    EXPECT_EQ(
        h.scene->sceneFlags() & kren::sight::Sight::gameRequestFlags, kren::sight::Sight::gameRequestFlags);
    EXPECT_EQ(h.client->inviteQueue().front(), second);
    EXPECT_EQ(h.scene->currentInvite(), nullptr); // held while the request runs
    EXPECT_FALSE(h.scene->isModalOpen());

    // Without the cancel the flags would still be set and the next call would show nothing.
    h.scene->cancelMatchRequest();
    h.scene->showNextInvite();
    EXPECT_EQ(h.scene->currentInvite(), second);
    answer(h, inviteType, Dialog::resultNo); // declined: removed, the next (none) is looked for
    EXPECT_TRUE(h.client->inviteQueue().empty());
    EXPECT_EQ(h.scene->currentInvite(), nullptr);
    // The earlier taken() emptied the record, so this list covers the cancel and the refusal
    // together: answering No calls no hook.
    EXPECT_EQ(h.scene->taken(), std::vector<std::string> { "cancelled" });
}

TEST(GameSightDialogs, NoticesComeFirstAndOneClosedByCodeShowsNoNext)
{
    SceneHarness h;
    makeCurrent(h);
    h.dialogs({ inviteType, matchType, notMatchType });
    auto asked = invite(0, inviteType, 5);
    auto match = invite(1, matchType, 6);
    auto notMatch = invite(2, notMatchType, 7);
    // The records are pushed in the reverse of the order in which they must appear, so the order
    // seen below comes from the choice between queues and not from the time of the push.
    h.client->inviteQueue().push(asked);
    h.client->notMatchQueue().push(notMatch);
    h.client->matchQueue().push(match);

    h.scene->showNextInvite();
    EXPECT_EQ(h.scene->currentInvite(), match);
    h.scene->closeInviteDialogById(InviteBattle::kNotMatch); // another kind: stays
    EXPECT_TRUE(h.scene->isDialogOpen(matchType));
    // Closing by kind sets no result on the dialog. A match record is removed all the same, unlike
    // an invitation, but the next record waits for another call of showNextInvite.
    h.scene->closeInviteDialogById(InviteBattle::kMatch);
    EXPECT_FALSE(h.scene->isModalOpen());
    EXPECT_TRUE(h.client->matchQueue().empty()); // removed even without an answer
    EXPECT_EQ(h.scene->currentInvite(), nullptr); // and no next one yet

    h.scene->showNextInvite();
    EXPECT_EQ(h.scene->currentInvite(), notMatch);
    answer(h, notMatchType, Dialog::resultNo); // answered: the next one follows at once
    EXPECT_EQ(h.scene->currentInvite(), asked);
    EXPECT_TRUE(h.scene->isDialogOpen(inviteType));
}

TEST(GameSightDialogs, EachHoldFlagKeepsItsQueueBack)
{
    struct Case {
        uint32_t flags;
        int32_t shownKind; // -1 none
    };
    // Bit 0x08 holds invitations, 0x10 matches and 0x20 not-matches. With 0x30 both notices are
    // held and the invitation is left. The first row would show the match even without its flag,
    // so it is the last row, compared with the third, that proves 0x08.
    const Case cases[] = {
        { 0x08, InviteBattle::kMatch },
        { 0x10, InviteBattle::kNotMatch },
        { 0x30, InviteBattle::kInvite },
        { 0x38, -1 },
    };
    for (const Case& c : cases) {
        // Each row needs its own harness, since the flags, the queues and the current invite would
        // carry over to the next one.
        SceneHarness h;
        makeCurrent(h);
        h.dialogs({ inviteType, matchType, notMatchType });
        h.client->inviteQueue().push(invite(0, inviteType, 5));
        h.client->matchQueue().push(invite(1, matchType, 6));
        h.client->notMatchQueue().push(invite(2, notMatchType, 7));
        h.scene->setSceneFlags(c.flags);
        h.scene->showNextInvite();
        const auto& current = h.scene->currentInvite();
        EXPECT_EQ(current ? current->kind : -1, c.shownKind) << c.flags;
        EXPECT_EQ(h.scene->isModalOpen(), c.shownKind >= 0) << c.flags;
    }
}

TEST(GameSightDialogs, ANewerInvitationOfTheSameUserClosesTheShownOne)
{
    SceneHarness h;
    makeCurrent(h);
    h.dialogs({ inviteType });
    h.client->inviteQueue().push(invite(0, inviteType, 5));
    h.scene->showNextInvite();
    // The incoming records differ only in the user id, as both use the default key. User 6 leaves
    // the dialog of user 5 open, and the second record closes it although it is a different
    // object.
    h.scene->closeInviteDialogForEvent(invite(0, inviteType, 6));
    EXPECT_TRUE(h.scene->isDialogOpen(inviteType));
    h.scene->closeInviteDialogForEvent(invite(0, inviteType, 5));
    EXPECT_FALSE(h.scene->isDialogOpen(inviteType));
    EXPECT_EQ(h.scene->currentInvite(), nullptr);
}

TEST(GameSightDialogs, NothingIsShownWhileTheSceneChanges)
{
    SceneHarness h;
    makeCurrent(h);
    h.dialogs({ inviteType });
    h.client->inviteQueue().push(invite(0, inviteType, 5));
    h.scene->setSceneFlags(kren::sight::Sight::titleLoginFlag);
    h.scene->showNextInvite();
    EXPECT_EQ(h.scene->currentInvite(), nullptr);
    h.scene->clearSceneFlags(kren::sight::Sight::titleLoginFlag);
    // Clearing the flag shows nothing by itself here; onEntered is what looks for the waiting
    // invitation.
    h.scene->onEntered();
    EXPECT_NE(h.scene->currentInvite(), nullptr);
}

TEST(GameSightDialogs, AnInviteThatFindsNoDialogDoesNotBlockTheNextOnes)
{
    SceneHarness h; // no rows at all
    makeCurrent(h);
    h.client->inviteQueue().push(invite(0, inviteType, 5));
    h.scene->showNextInvite();
    // The current invite must be empty again after the failed opening. If it stayed set, the rule
    // of one at a time would keep back everything that follows.
    EXPECT_EQ(h.scene->currentInvite(), nullptr);
}

TEST(GameSightDialogs, TheAccountLinkDialogsForgetTheLink)
{
    // The plain type is the counter-check: it gets the same Yes, and its link must survive. The
    // expected value is therefore true for that type alone.
    for (const uint32_t type : { 681994253u, 2111860705u, plainType }) {
        SceneHarness h;
        makeCurrent(h);
        h.dialogs({ type });
        h.context->getOption().hasVoskId = true;
        h.scene->showDialog(type);
        answer(h, type, Dialog::resultYes);
        EXPECT_EQ(h.context->getOption().hasVoskId.load(), type == plainType) << type;
    }
}

TEST(GameSightDialogs, TheConnectionLossClosesTheInviteOnTheFrameThread)
{
    SceneHarness h;
    makeCurrent(h);
    h.dialogs({ inviteType });
    h.client->inviteQueue().push(invite(0, inviteType, 5));
    h.scene->showNextInvite();
    h.scene->onConnectionLost();
    EXPECT_TRUE(h.scene->isDialogOpen(inviteType)); // not yet: handed over
    h.context->updateFrame();
    EXPECT_FALSE(h.scene->isDialogOpen(inviteType));
    EXPECT_EQ(h.scene->currentInvite(), nullptr);
    // The dialog was closed without an answer, so the invitation stays queued and can be offered
    // again.
    EXPECT_FALSE(h.client->inviteQueue().empty());
}

TEST(GameSightDialogs, ReleaseClosesTheDialogs)
{
    SceneHarness h;
    makeCurrent(h);
    h.dialogs({ plainType });
    h.scene->showDialog(plainType);
    h.scene->create();
    h.scene->dispose();
    EXPECT_FALSE(h.scene->isModalOpen());
    // Zero also covers the UI manager that makeCurrent added, not just the dialog.
    EXPECT_EQ(h.scene->childCount(), 0u);
}
