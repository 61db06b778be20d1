// Game requests on the greeting template, the per-area game modes, and the invitation, match and offer
// flows as the game server drives them.

#include "../../support/ClientFixture.h"

#include "kren/client/session/Client.h"
#include "kren/event/OfferedEvent.h"
#include "kren/framework/Option.h"

#include <gtest/gtest.h>

namespace {

using kren::client::Client;
using kren::client::InviteBattle;
using krentest::line;

// Drives a client with game requests and game-server lines and checks what it stores, queues and
// sends. Requests are read back from the greeting template behind hello(), which they share, so
// keys of an earlier request could leak into a later one. Server lines go through feed(), which
// queues one command and runs one frame. The constructor enters a scene first because queued
// commands wait until there is one. Tests build their own Fixture, some one per table row, so
// queues, options and the template start fresh.
struct Fixture {
    Fixture() { harness.enterSight(); }
    void feed(const std::string& text)
    {
        tov::Command command = line(text);
        harness.client->onCommand(command);
        // onCommand() only queues. The command is handled in update(), so without this call the
        // checks after feed() would see the old state.
        harness.client->update();
    }
    std::shared_ptr<kren::client::UserInfo> ownUser(const std::string& type, int32_t level = 7)
    {
        // The web session's player id decides which record is the own user, so it is set to the
        // record's id before the record is stored.
        harness.context->web->playerId = 10;
        auto own = std::make_shared<kren::client::UserInfo>(10);
        own->type = type;
        own->setLevel(level);
        harness.client->storeUserInfo(own, { 1, 0, 0 });
        return own;
    }
    tov::Command& hello() { return harness.client->helloCommand(); }
    krentest::ClientHarness harness;
};

TEST(ClientRequests, AreaRequestAfterDeskRequestCarriesOnlyItsKeys)
{
    Fixture f;
    // With 2000 achieved the requests leave out "dontMatchPlayer". The next test leaves this unset
    // and finds the key.
    f.harness.context->web->achieved = { 2000 };
    f.harness.client->requestDeskGame("desk-9");
    EXPECT_EQ(f.hello().get("deskid"), "desk-9");
    EXPECT_EQ(f.hello().get("gamemode"), "2");
    // The second request writes over the same template: "deskid" from the first must be gone,
    // while the lasting keys "name" and "tov" must still be there.
    f.harness.client->requestAreaGame(3);
    EXPECT_EQ(f.hello().get("gamemode"), "0");
    EXPECT_EQ(f.hello().get("area"), "3");
    EXPECT_FALSE(f.hello().hasKey("deskid"));
    EXPECT_FALSE(f.hello().hasKey("dontMatchPlayer"));
    EXPECT_EQ(f.hello().get("name"), "プレイヤー");
    EXPECT_TRUE(f.hello().hasKey("tov"));
    // The requested area is kept twice, in the stored option and in the client, and both must
    // agree.
    EXPECT_EQ(f.harness.context->getOption().selectArea.load(), 3);
    EXPECT_EQ(f.harness.client->getCurrentArea(), 3);
}

TEST(ClientRequests, WithoutTheMilestoneEveryRequestStaysAmongComputerPlayers)
{
    Fixture f;
    f.harness.client->requestGameById("G-5");
    EXPECT_EQ(f.hello().get("dontMatchPlayer"), "true");
    EXPECT_EQ(f.hello().get("dontInviteOffer"), "true");
    EXPECT_EQ(f.hello().get("gameid"), "G-5");
}

TEST(ClientRequests, LevelIsSentOnlyForRegularAccounts)
{
    const std::pair<const char*, bool> cases[]
        = { { "member", false }, { "pro", false }, { "guest", false }, { "user", true }, { "masked", true } };
    for (const auto& [type, sends] : cases) {
        // A fixture per row is needed because storing a known id keeps the first record: a second
        // own user with id 10 would not bring in its type.
        Fixture f;
        f.ownUser(type, 12);
        f.harness.client->requestAreaGame(1);
        EXPECT_EQ(f.hello().hasKey("level"), sends) << type;
        if (sends) {
            EXPECT_EQ(f.hello().get("level"), "12");
        }
    }
}

TEST(ClientRequests, SetGameIsPrivateAndNamesItsSetAndCreator)
{
    Fixture f;
    auto& client = *f.harness.client;
    // A set game also switches area 4 to mode 1, in the client and in the stored option, besides
    // filling the template with gamemode 3.
    client.requestSetGame(4, "set-1", 77);
    EXPECT_EQ(f.hello().get("gamemode"), "3");
    EXPECT_EQ(f.hello().get("setid"), "set-1");
    EXPECT_EQ(f.hello().get("creatoruserid"), "77");
    EXPECT_EQ(client.getAreaGameMode(4), 1);
    EXPECT_EQ(f.harness.context->getOption().getAreaGameMode(4), 1);
    EXPECT_TRUE(client.isPrivateGame());
    EXPECT_FALSE(client.isOfferAllowed());
    EXPECT_EQ(client.getCreatorUserId(), 77u);
    EXPECT_EQ(client.getSetId(), "set-1");
}

TEST(ClientRequests, ToggleAreaGameModeStoresInsideTheAreasOnly)
{
    Fixture f;
    auto& client = *f.harness.client;
    // Toggling goes 0, 1, 0, and the stored option follows at both steps.
    EXPECT_EQ(client.toggleAreaGameMode(5), 1);
    EXPECT_EQ(f.harness.context->getOption().getAreaGameMode(5), 1);
    EXPECT_EQ(client.toggleAreaGameMode(5), 0);
    EXPECT_EQ(f.harness.context->getOption().getAreaGameMode(5), 0);
    // Area 30 lies outside the areas. Nothing is kept for it, so both calls start from 0 and
    // answer 1, and the option stays without a value.
    EXPECT_EQ(client.toggleAreaGameMode(30), 1);
    EXPECT_EQ(client.toggleAreaGameMode(30), 1);
    EXPECT_FALSE(f.harness.context->getOption().getAreaGameMode(30).has_value());
    // A mode above 1 does not survive as given: 3 reads back as 1.
    client.setAreaGameMode(6, 3);
    EXPECT_EQ(client.getAreaGameMode(6), 1);
}

TEST(ClientRequests, AreaSettingsAreLoadedFromTheStore)
{
    Fixture f;
    auto& option = f.harness.context->getOption();
    // The option is changed behind the client's back, so loadAreaSettings() alone can bring these
    // values in. Area 3 has no stored mode and reads as 0.
    option.selectArea = 8;
    option.setAreaGameMode(2, 1);
    f.harness.client->loadAreaSettings();
    EXPECT_EQ(f.harness.client->getCurrentArea(), 8);
    EXPECT_EQ(f.harness.client->getAreaGameMode(2), 1);
    EXPECT_EQ(f.harness.client->getAreaGameMode(3), 0);
}

TEST(ClientRequests, NewerInvitationOfTheSameUserReplacesTheOlder)
{
    Fixture f;
    auto& client = *f.harness.client;
    // The arguments are the key, the area, the inviting user's id and the number.
    f.feed("0 _ex_ invite K1 3 42 5");
    f.feed("0 _ex_ invite K2 3 42 6");
    f.feed("0 _ex_ invite K3 1 43 1");
    // Three invitations from two users leave two entries, since K2 took the place of K1 from user
    // 42.
    ASSERT_EQ(client.inviteQueue().size(), 2u);
    // The three flags admit invitations, matches and not-match notices, in that order.
    const auto front = client.peekInvite(true, true, true);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->key, "K2");
    EXPECT_EQ(front->kind, InviteBattle::kInvite);
    EXPECT_EQ(front->notice, 739327783u);
    EXPECT_EQ(front->area, 3);
    EXPECT_EQ(front->number, 6);
    EXPECT_EQ(f.harness.sight->nextInvites, 3);
    // The scene is asked to close for the user on every accepted invitation, even the first one,
    // when there is no older entry to replace.
    EXPECT_EQ(f.harness.sight->closedFor, (std::vector<uint32_t> { 42, 42, 43 }));
    // Too few arguments: ignored.
    f.feed("0 _ex_ invite K4 3 44");
    EXPECT_EQ(client.inviteQueue().size(), 2u);
}

TEST(ClientRequests, MatchReplacesTheInvitationAndIsShownFirst)
{
    Fixture f;
    auto& client = *f.harness.client;
    f.feed("0 _ex_ invite K1 3 42 5");
    f.feed("0 _ex_ invite K5 3 50 5");
    f.feed("0 _ex_ match K1 3 42 5 type=a");
    // The match for user 42 takes K1 out and leaves K5 of user 50.
    EXPECT_EQ(client.inviteQueue().size(), 1u);
    // With every kind admitted the match comes before K5, although K5 arrived earlier.
    const auto front = client.peekInvite(true, true, true);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->kind, InviteBattle::kMatch);
    EXPECT_EQ(front->notice, 466604469u);
    // Held matches: the invitation shows.
    EXPECT_EQ(client.peekInvite(true, false, true)->key, "K5");
    // The entry that peekInvite() returned is handed back to remove it. Peeking alone leaves it
    // queued.
    client.removeInvite(front);
    EXPECT_TRUE(client.matchQueue().empty());
    // An unknown type queues nothing but still removes the user's invitation.
    f.feed("0 _ex_ match K5 3 50 5 type=z");
    EXPECT_TRUE(client.matchQueue().empty());
    EXPECT_TRUE(client.inviteQueue().empty());
}

TEST(ClientRequests, NotMatchOfTypeDCancelsTheRequestAndQueuesTheNotice)
{
    Fixture f;
    auto& client = *f.harness.client;
    // Type d does two things: it cancels the running request through the scene, counted in
    // cancels, and it queues a notice.
    f.feed("0 _ex_ notmatch K1 3 42 5 type=d");
    EXPECT_EQ(f.harness.sight->cancels, 1);
    const auto front = client.peekInvite(false, false, true);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->notice, 1019092335u);
    EXPECT_EQ(front->kind, InviteBattle::kNotMatch);
    // The second notice for user 42 replaces the first, so the size stays 1 and the front shows
    // the text for type b.
    f.feed("0 _ex_ notmatch K2 3 42 5 type=b");
    EXPECT_EQ(client.notMatchQueue().size(), 1u);
    EXPECT_EQ(client.peekInvite(false, false, true)->notice, 1440594010u);
    // With the three flags off the result is empty, even though a notice is still queued.
    EXPECT_FALSE(client.peekInvite(false, false, false));
}

TEST(ClientRequests, NonNumericInvitationArgumentsDoNotEndTheProgram)
{
    Fixture f;
    // Words in the number positions do not drop the invitation. The area falls back to -1, because
    // 0 could be read as a real value, while user id and number fall back to 0.
    f.feed("0 _ex_ invite K1 area who number");
    const auto front = f.harness.client->peekInvite(true, true, true);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->area, -1);
    EXPECT_EQ(front->userId, 0u);
    EXPECT_EQ(front->number, 0);
}

TEST(ClientRequests, OfferAcceptedAndMatchedIsGoneAndTheSettingFollows)
{
    Fixture f;
    auto& client = *f.harness.client;
    auto& option = f.harness.context->getOption();
    f.feed("0 _ex_ offer +42 300 member=true");
    // A repeated offer for user 42 adds no second entry, and the member flag of the first one
    // survives although this line lacks it.
    f.feed("0 _ex_ offer +42 300");
    ASSERT_EQ(client.getPendingOffers().size(), 1u);
    EXPECT_TRUE(client.getPendingOffers()[0].member);
    EXPECT_TRUE(option.hasOffer.load());
    // A withdrawal that carries an invitation key counts as acceptance: the offer stays pending
    // and also appears among the accepted ones under K7.
    f.feed("0 _ex_ offer -42 invite=K7");
    EXPECT_EQ(client.getPendingOffers().size(), 1u);
    ASSERT_EQ(client.getAcceptedOffers().size(), 1u);
    EXPECT_EQ(client.getAcceptedOffers()[0].inviteKey, "K7");
    // The match for K7 completes the accepted offer, which empties both lists and turns the stored
    // hasOffer setting off.
    f.feed("0 _ex_ match K7 3 42 1 type=a");
    EXPECT_TRUE(client.getPendingOffers().empty());
    EXPECT_TRUE(client.getAcceptedOffers().empty());
    EXPECT_FALSE(option.hasOffer.load());
    // Removing an offer that does not exist changes nothing.
    f.feed("0 _ex_ offer -43");
    // A plus sign without a user id adds no offer.
    f.feed("0 _ex_ offer +");
    EXPECT_TRUE(client.getPendingOffers().empty());
}

TEST(ClientRequests, OfferWithdrawnWithoutInvitationIsRemoved)
{
    Fixture f;
    f.feed("0 _ex_ offer +42 300");
    // Without "invite=" the offer is dropped at once instead of becoming accepted.
    f.feed("0 _ex_ offer -42");
    EXPECT_TRUE(f.harness.client->getPendingOffers().empty());
    // Nothing is left for user 42, so cancelling reports false.
    EXPECT_FALSE(f.harness.client->cancelOffer(42));
}

TEST(ClientRequests, OfferedCountsAddUpAndClampAtZero)
{
    struct Case {
        const char* line;
        std::pair<int32_t, int32_t> counts;
    };
    // Two further numbers are added to the first two before clamping: -2 and 1 give -1, which
    // becomes 0, and 1 and 1 give 2. Text that is no number counts as 0.
    const Case cases[] = {
        { "0 _ex_ offered 3 4", { 3, 4 } },
        { "0 _ex_ offered -2 1 1 1", { 0, 2 } },
        { "0 _ex_ offered x 2", { 0, 2 } },
    };
    for (const Case& c : cases) {
        Fixture f;
        f.feed(c.line);
        // Gives an event that was queued while feed() handled the command a further frame to reach
        // the context.
        f.harness.client->update();
        EXPECT_EQ(f.harness.client->getOfferedCounts(), c.counts) << c.line;
        EXPECT_EQ(f.harness.context->front().count<kren::event::OfferedEvent>(), 1) << c.line;
    }
    // A single count is too few, so no event is sent.
    Fixture few;
    few.feed("0 _ex_ offered 3");
    few.harness.client->update();
    EXPECT_EQ(few.harness.context->front().count<kren::event::OfferedEvent>(), 0);
}

TEST(ClientRequests, OfferStatusChecksOfferedFollowCapacityAndStones)
{
    Fixture f;
    auto& client = *f.harness.client;
    Client::OfferStatus status;
    // Without an own user or a record for 42 the offer is refused with notice 0, so there is no
    // text to show.
    EXPECT_FALSE(client.getOfferStatus(42, status));
    EXPECT_EQ(status.notice, 0u);

    auto own = f.ownUser("user");
    // Free and paid stones count together, 150 here. followMax is the present capacity and
    // followLimit how far it can grow.
    own->freeStone = 100;
    own->paidStone = 50;
    own->followMax = 1;
    own->followLimit = 5;
    auto other = std::make_shared<kren::client::UserInfo>(42);
    other->name = "other";
    other->offerStone = 120;
    client.storeUserInfo(other, { 1, 0, 0 });
    auto third = std::make_shared<kren::client::UserInfo>(43);
    third->offerStone = 200;
    client.storeUserInfo(third, { 1, 0, 0 });

    EXPECT_TRUE(client.getOfferStatus(42, status));
    EXPECT_EQ(status.name, "other");
    EXPECT_EQ(status.cost, 120);
    // The pending offer takes 120 of the 150 stones and leaves 30. A second offer to the same user
    // is refused without a notice.
    f.feed("0 _ex_ offer +42 120");
    EXPECT_FALSE(client.getOfferStatus(42, status));
    EXPECT_EQ(status.notice, 0u);
    EXPECT_EQ(client.getRemainingOfferStones(), 30);
    EXPECT_EQ(client.getOfferCapacity(), 30);
    // One offer fills a capacity of one that can still grow.
    EXPECT_FALSE(client.getOfferStatus(43, status));
    EXPECT_EQ(status.notice, 1505406374u);
    // Capacity and limit are now both 1, so it can no longer grow and a different notice is given.
    own->followLimit = 1;
    EXPECT_FALSE(client.getOfferStatus(43, status));
    EXPECT_EQ(status.notice, 899665881u);
    // With room again the stones decide: 200 against 30 left is short by 170. They were short in
    // the two checks before as well, which shows that capacity is tested first.
    own->followMax = 5;
    EXPECT_FALSE(client.getOfferStatus(43, status));
    EXPECT_EQ(status.notice, 133861841u);
    EXPECT_EQ(status.shortfall, 170);
}

// The stones left after the pending offers against the price: exactly enough
// is enough, one short is short by one.
TEST(ClientRequests, AnOfferCostingExactlyTheStonesLeftIsAllowed)
{
    struct Case {
        int32_t freeStones;
        int32_t paidStones;
        int32_t price;
        bool allowed;
        int32_t shortfall;
    };
    const Case cases[] = {
        { 100, 20, 120, true, 0 },
        { 120, 0, 120, true, 0 },
        { 0, 120, 120, true, 0 },
        { 100, 19, 120, false, 1 },
        { 0, 0, 0, true, 0 },
        { 0, 0, 1, false, 1 },
    };
    for (const Case& c : cases) {
        Fixture f;
        auto& client = *f.harness.client;
        auto own = f.ownUser("user");
        own->freeStone = c.freeStones;
        own->paidStone = c.paidStones;
        // A capacity of 5 keeps the follow check out of the way, so the stones alone decide.
        own->followMax = 5;
        own->followLimit = 5;
        auto other = std::make_shared<kren::client::UserInfo>(42);
        other->offerStone = c.price;
        client.storeUserInfo(other, { 1, 0, 0 });
        Client::OfferStatus status;
        EXPECT_EQ(client.getOfferStatus(42, status), c.allowed) << c.freeStones << "+" << c.paidStones;
        EXPECT_EQ(status.notice, c.allowed ? 0u : 133861841u);
        EXPECT_EQ(status.shortfall, c.shortfall);
    }
    // The same edge once an offer is pending: 150 stones, 30 held by the offer to 43.
    Fixture f;
    auto& client = *f.harness.client;
    auto own = f.ownUser("user");
    own->freeStone = 100;
    own->paidStone = 50;
    own->followMax = 5;
    own->followLimit = 5;
    for (const auto& [id, price] : { std::pair { 42u, 120 }, std::pair { 43u, 30 } }) {
        auto user = std::make_shared<kren::client::UserInfo>(id);
        user->offerStone = price;
        client.storeUserInfo(user, { 1, 0, 0 });
    }
    // 150 less 30 leaves exactly the 120 that user 42 costs.
    f.feed("0 _ex_ offer +43 30");
    Client::OfferStatus status;
    EXPECT_TRUE(client.getOfferStatus(42, status));
    // The status is worked out anew from the own record: 149 less 30 is 119, one short of 120.
    own->paidStone = 49;
    EXPECT_FALSE(client.getOfferStatus(42, status));
    EXPECT_EQ(status.shortfall, 1);
}

} // namespace
