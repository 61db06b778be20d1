// The client's plain records: a user's defaults, values and account kinds, a note's flags, and the icon
// store's binding of text mesh objects to users and icon keys.

#include "kren/client/records/IconStore.h"
#include "kren/client/records/Note.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/text/TextMeshObject.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using kren::client::IconStore;
using kren::client::Note;
using kren::client::UserInfo;
using kren::text::TextMeshObject;

// Both constructor arguments are null because these tests touch just the object's binding and
// image data. The caller holds the owning pointer, which lets a test end the object's life by
// resetting it.
std::shared_ptr<TextMeshObject> slot()
{
    return std::make_shared<TextMeshObject>(nullptr, nullptr);
}

IconStore::Bytes bytes(std::vector<uint8_t> values)
{
    return std::make_shared<const std::vector<uint8_t>>(std::move(values));
}

} // namespace

TEST(UserRecords, AFreshUserHasNoLevelAndTheDefaultRatingEverywhere)
{
    UserInfo user(7);
    EXPECT_EQ(user.getLevel(), -1);
    EXPECT_EQ(user.getMaxLevel(), -1);
    EXPECT_EQ(user.getLevelProgress(), 0);
    EXPECT_DOUBLE_EQ(user.getRating(), 1500.0);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_DOUBLE_EQ(user.getModeRecord(i)->rating, 1500.0);
    for (size_t i = 0; i < UserInfo::kAreaCount; ++i)
        EXPECT_DOUBLE_EQ(user.getAreaRecord(i)->rating, 1500.0);
    // Mode index 2 and area index 30 lie just past the last record. The lookup answers null there,
    // so a caller with an index from outside has to check the pointer before reading a rating.
    EXPECT_EQ(user.getModeRecord(2), nullptr);
    EXPECT_EQ(user.getAreaRecord(30), nullptr);
}

TEST(UserRecords, AssetValueCountsEachStoneAsTenThousand)
{
    UserInfo user(1);
    user.money = tov::Bignum(5);
    user.freeStone = 3;
    user.paidStone = 4;
    // 3 free and 4 paid stones make 7 * 10000, and the money of 5 brings it to 70005.
    EXPECT_EQ(user.getAssetValue(), tov::Bignum(70005));
    user.money = tov::Bignum("100000000000000000000");
    // The two counts add up to 4294967294, more than an int32_t holds, so they must be widened
    // before the addition. The money alone is already beyond 64 bits, so the total has to stay a
    // Bignum throughout.
    user.freeStone = 2147483647;
    user.paidStone = 2147483647;
    EXPECT_EQ(user.getAssetValue(), tov::Bignum("100000042949672940000"));
}

TEST(UserRecords, AreaValuesOutsideTheAreasAndTypesAreZeroAndIgnored)
{
    UserInfo user(1);
    struct Case {
        int32_t area;
        int32_t type;
        bool kept;
    };
    // Areas 0 to 29 and types 0 to 5 are kept. The refused cases step over each bound with one
    // index while the other stays valid, so area and type are each checked by themselves.
    for (const Case c : { Case { 0, 0, true }, Case { 29, 5, true }, Case { 30, 0, false },
             Case { -1, 0, false }, Case { 3, 6, false }, Case { 3, -1, false } }) {
        // It starts as true so that a refused update must write false itself; leaving the flag
        // untouched would fail the test.
        bool changed = true;
        user.updateAreaValue(c.area, c.type, tov::Bignum(42), changed);
        EXPECT_EQ(changed, c.kept) << c.area << " " << c.type;
        EXPECT_EQ(user.getAreaValue(c.area, c.type), c.kept ? tov::Bignum(42) : tov::Bignum())
            << c.area << " " << c.type;
        // A second update with the same value reports no change, whether the first one was stored
        // or ignored.
        user.updateAreaValue(c.area, c.type, tov::Bignum(42), changed);
        EXPECT_FALSE(changed) << c.area << " " << c.type;
    }
}

TEST(UserRecords, AccountKindsAnswerTheirQueries)
{
    struct Case {
        const char* type;
        bool guest, masked, member, pro, regularOrStaff, proOrGuest, staff;
    };
    // The kinds overlap: a masked account also counts as regular, dev and qa count as both staff
    // and regular, and pro and guest share a query. The match is exact and case-sensitive, so
    // "Guest" and the empty type answer no to all seven.
    const Case cases[] = {
        { "guest", true, false, false, false, false, true, false },
        { "masked", false, true, false, false, true, false, false },
        { "member", false, false, true, false, false, false, false },
        { "pro", false, false, false, true, false, true, false },
        { "user", false, false, false, false, true, false, false },
        { "dev", false, false, false, false, true, false, true },
        { "qa", false, false, false, false, true, false, true },
        { "", false, false, false, false, false, false, false },
        { "Guest", false, false, false, false, false, false, false },
    };
    for (const Case& c : cases) {
        UserInfo user(1);
        user.type = c.type;
        EXPECT_EQ(std::make_tuple(user.isGuest(), user.isMasked(), user.isMember(), user.isPro(),
                      user.isRegularOrStaff(), user.isProOrGuest(), user.isStaff()),
            std::make_tuple(c.guest, c.masked, c.member, c.pro, c.regularOrStaff, c.proOrGuest, c.staff))
            << c.type;
    }
}

TEST(UserRecords, TheNextLevelIsZeroAtTheHighestLevel)
{
    UserInfo user(1);
    user.setLevel(99);
    // The highest level is set by a free function and not on the user. Level 99 is below 100, so
    // the next is 100; at level 100 there is no next one and the answer is 0.
    kren::client::setMaxPlayerLevel(100);
    EXPECT_EQ(user.getNextLevel(), 100);
    user.setLevel(100);
    EXPECT_EQ(user.getNextLevel(), 0);
    // The maximum outlives this user, so it is set to 0 again before another test in the same
    // process can meet the 100.
    kren::client::setMaxPlayerLevel(0);
    EXPECT_TRUE(kren::client::isBigNumberNonZero(tov::Bignum(-1)));
    // A sign does not make a zero count as a value: "-0" is zero, while -1 above is non-zero.
    EXPECT_FALSE(kren::client::isBigNumberNonZero(tov::Bignum("-0")));
}

TEST(NoteRecords, FlagsFollowTheKindCodeAndTheMarker)
{
    struct Case {
        int64_t date;
        int32_t priority;
        const char* brief;
        const char* detail;
        const char* gameId;
        const char* param;
        uint32_t flags;
        bool action;
    };
    // The priority selects which field can make an action: the game id for 300 and 100, the
    // parameter for 500 and 850. That is why the second row, with priority 0, has both fields
    // filled and still gets just the unread flag. The two rows with 100 differ in the brief alone,
    // and that text decides whether the game action is offered. A parameter counts when it reads
    // as a non-zero number, including " -7" and one too long for 64 bits.
    const Case cases[] = {
        { 1000, 0, "", "", "", "", 0, false }, // dated at the marker: seen
        { 1001, 0, "", "", "g", "5", Note::kUnread, false },
        { 0, 300, "", "", "g", "", Note::kGameAction, true },
        { 0, 300, "", "", "", "", 0, false },
        { 0, 100, "本日の場代です", "", "g", "", 0, false },
        { 0, 100, "卓", "", "g", "", Note::kGameAction, true },
        { 0, 500, "", "", "", "42", Note::kPlayerAction, true },
        { 0, 500, "", "", "", "0", 0, false },
        { 0, 500, "", "", "", "x", 0, false },
        { 0, 850, "", "", "", "3", Note::kParamAction, true },
        { 0, 850, "", "", "", " -7", Note::kParamAction, true },
        { 0, 850, "", "", "", "99999999999999999999", Note::kParamAction, true },
        { 0, 850, "", "", "", "0", 0, false },
        { 0, 850, "", "", "", "page", 0, false },
        { 0, 850, "", "", "", "", 0, false },
        { 0, 0, "", "more", "", "", 0, true },
    };
    for (const Case& c : cases) {
        // The marker is 1000 for each row, so the rows dated 0 are seen and their flags show the
        // action bits alone.
        const Note note(1000, c.date, c.priority, c.brief, c.detail, "", c.gameId, c.param);
        EXPECT_EQ(note.flags, c.flags) << c.priority << " " << c.param;
        // The last row has no flag but does have a detail text, and that by itself is enough for
        // an action.
        EXPECT_EQ(note.hasAction(), c.action) << c.priority << " " << c.param;
        EXPECT_EQ(note.hasActionWithoutDetail(), c.action && !note.hasDetail()) << c.priority;
    }
    kren::client::Notebook book;
    EXPECT_EQ(book.getLatestDate(), 0);
    book.push_back(std::make_shared<Note>(0, 5, 0, "", "", "", "", ""));
    // The largest date sits in the middle and needs more than 32 bits. Taking the last note's
    // date, or narrowing the value, would give a different result.
    book.push_back(std::make_shared<Note>(0, int64_t { 1 } << 40, 0, "", "", "", "", ""));
    book.push_back(std::make_shared<Note>(0, 7, 0, "", "", "", "", ""));
    EXPECT_EQ(book.getLatestDate(), int64_t { 1 } << 40);
}

// Gives the store its two callbacks: one looks a user up in the map, the other records each id the
// store asks to have fetched. No fetch is answered by itself; a test plays the answer by calling
// updateUserIcon().
class IconStoreTest : public ::testing::Test {
protected:
    IconStoreTest()
        : store(
            [this](uint32_t id) {
                // A null result tells the store that the user is not known yet, which is what
                // leads to a fetch.
                const auto found = users.find(id);
                return found == users.end() ? nullptr : found->second;
            },
            [this](uint32_t id) { fetched.push_back(id); })
    {
    }
    // Registers the user in the map as well as returning it, so a later bindUser() with this id
    // finds an icon key and needs no fetch.
    std::shared_ptr<UserInfo> user(uint32_t id, const std::string& icon)
    {
        auto made = std::make_shared<UserInfo>(id);
        made->icon = icon;
        users[id] = made;
        return made;
    }

    // The callbacks reach the map and the list through this. Both are declared before the store,
    // so they are built before it and destroyed after it.
    std::map<uint32_t, std::shared_ptr<UserInfo>> users;
    std::vector<uint32_t> fetched;
    IconStore store;
};

TEST_F(IconStoreTest, ABoundObjectWaitsForItsIconThenShowsIt)
{
    const auto object = slot();
    store.bind(5, "k", object);
    EXPECT_EQ(
        std::make_pair(object->boundUserId(), object->boundIconKey()), std::make_pair(5, std::string("k")));
    EXPECT_FALSE(object->hasImageData());
    EXPECT_EQ(store.listenerCount(), 1u);
    // An icon under another key does not wake the waiting object, but it stays in the store and
    // serves the last bind of this test.
    store.storeIcon("other", bytes({ 9 }));
    store.storeIcon("k", bytes({ 1 }));
    // The worker's icons reach the objects on the frame thread's next pass.
    EXPECT_FALSE(object->hasImageData());
    store.pruneListeners();
    EXPECT_TRUE(object->hasImageData());
    EXPECT_EQ(store.listenerCount(), 0u);

    // The same key again changes nothing, even after the object was cleared.
    object->clearImageData();
    store.bind(5, "k", object);
    EXPECT_FALSE(object->hasImageData());
    // A key that is here shows at once, without listening.
    store.bind(5, "other", object);
    EXPECT_TRUE(object->hasImageData());
    EXPECT_EQ(store.listenerCount(), 0u);
}

TEST_F(IconStoreTest, AnIconWithoutBytesClearsAndReleasesItsWaitingObjects)
{
    const auto a = slot();
    const auto b = slot();
    store.bind(1, "k", a);
    store.bind(2, "k", b);
    // One object gets an old picture first, so that the clearing is visible; the other stays blank
    // and must be released all the same.
    a->setImageData(bytes({ 1 }));
    store.storeIcon("k", nullptr);
    store.pruneListeners();
    EXPECT_FALSE(a->hasImageData());
    EXPECT_FALSE(b->hasImageData());
    EXPECT_EQ(store.listenerCount(), 0u);
    // A key stored without bytes still counts as present. hasIcon() therefore tells "no picture
    // exists" from "not stored yet", which the null from findIcon() cannot.
    EXPECT_TRUE(store.hasIcon("k"));
    EXPECT_EQ(store.findIcon("k"), nullptr);
}

TEST_F(IconStoreTest, AnUnknownUserIsFetchedAndItsObjectFollowsItsIconKey)
{
    const auto object = slot();
    store.bindUser(8, object);
    store.bindUser(8, object);
    // The store passes on a fetch for each bind of an unknown user, so repeated requests are not
    // merged here. The object itself is still listed once.
    EXPECT_EQ(fetched, (std::vector<uint32_t> { 8, 8 }));
    EXPECT_EQ(store.listenerCount(), 1u);
    EXPECT_EQ(object->boundIconKey(), "");

    // The new key reaches the object on the next pruneListeners(). The object goes on waiting
    // after that, now for the bytes of "late".
    store.updateUserIcon(8, "late");
    store.pruneListeners();
    EXPECT_EQ(object->boundIconKey(), "late");
    EXPECT_FALSE(object->hasImageData());
    EXPECT_EQ(store.listenerCount(), 1u);
    store.storeIcon("late", bytes({ 2 }));
    store.pruneListeners();
    EXPECT_TRUE(object->hasImageData());
    EXPECT_EQ(store.listenerCount(), 0u);

    // A known user binds to its key; an empty new key releases the object blank.
    user(9, "nine");
    const auto known = slot();
    store.bindUser(9, known);
    EXPECT_EQ(known->boundIconKey(), "nine");
    store.updateUserIcon(9, "");
    store.pruneListeners();
    EXPECT_EQ(known->boundIconKey(), "");
    EXPECT_EQ(store.listenerCount(), 0u);
    // User 9 was in the map, so the two fetches for user 8 remain the only ones.
    EXPECT_EQ(fetched.size(), 2u);
}

TEST_F(IconStoreTest, EachKeyIsRequestedOnceAndDestroyedObjectsAreDropped)
{
    // An empty key means no icon, so there is nothing to request.
    EXPECT_FALSE(store.markRequested(""));
    EXPECT_TRUE(store.markRequested("a"));
    EXPECT_FALSE(store.markRequested("a"));
    store.storeIcon("a", bytes({ 1 }));
    // Storing the icon ends the request mark, yet the key cannot be marked again because its icon
    // is now here. A true from markRequested() thus means the caller should start a download.
    EXPECT_FALSE(store.isRequested("a"));
    EXPECT_FALSE(store.markRequested("a"));
    EXPECT_TRUE(store.markRequested("b"));

    auto gone = slot();
    const auto kept = slot();
    store.bind(1, "x", gone);
    store.bind(2, "y", kept);
    // This drops the test's owning pointer. The store must not keep the object alive by listening
    // for it, and the next pass removes its entry.
    gone.reset();
    store.pruneListeners();
    EXPECT_EQ(store.listenerCount(), 1u);
    store.bind(2, "z", kept); // rebinding leaves one entry
    EXPECT_EQ(store.listenerCount(), 1u);
}
