// The ranking store: answers from the cache or asks the web service, the rating's minute, the rankings
// shared by every area, the order check and the removals.

#include "kren/client/records/RankingStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/RankingEvent.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using kren::client::Ranking;
using kren::client::RankingStore;
using kren::client::UserInfo;
using std::chrono::seconds;

// Takes the place of the web service and the event queue. A request is only noted and never
// answered, so a test decides itself when the answer arrives by calling store().
class RecordingOwner : public RankingStore::Owner {
public:
    void requestRanking(int32_t area, int32_t type) override { requests.emplace_back(area, type); }
    void postEvent(std::shared_ptr<zek::event::Event> event) override
    {
        // Events of other kinds are dropped without a failure; only the rankings they carry are of
        // interest here.
        if (auto ranking = std::dynamic_pointer_cast<kren::event::RankingEvent>(event))
            events.push_back(ranking->ranking);
    }
    std::vector<std::pair<int32_t, int32_t>> requests;
    std::vector<std::shared_ptr<Ranking>> events;
};

struct Fixture {
    // The store reads the time through this function, so a test moves the clock by changing now.
    // The function holds the address of this fixture, and a copied fixture would still read the
    // clock of the original.
    Fixture()
        : store(owner, [this] { return now; })
    {
    }
    // Sets one value in one area and leaves the rest at 0. Both numbers are used as indexes
    // without a check, so only areas and types that have a slot may be passed.
    std::shared_ptr<UserInfo> user(uint32_t pid, int32_t area, int32_t type, int32_t value)
    {
        auto made = std::make_shared<UserInfo>(pid);
        made->areas[static_cast<size_t>(area)].rankingValues[static_cast<size_t>(type)] = value;
        return made;
    }
    // Users with the values in place order.
    std::shared_ptr<Ranking> ranking(int32_t area, int32_t type, const std::vector<int32_t>& values)
    {
        auto made = std::make_shared<Ranking>(area, type);
        // Places after the last value stay null, which is how a short ranking looks. The user ids
        // count up from 100 in place order.
        for (size_t i = 0; i < values.size() && i < Ranking::kPlaces; ++i) {
            made->users[i] = user(static_cast<uint32_t>(100 + i), area, type, values[i]);
        }
        return made;
    }

    // The store is declared last because it is built from the owner and from a function that reads
    // now, so both exist before it does.
    RecordingOwner owner;
    std::chrono::steady_clock::time_point now { seconds(1000) };
    RankingStore store;
};

TEST(RankingStore, SecondRequestIsAnsweredFromTheCache)
{
    Fixture f;
    f.store.request(2, 0);
    // Nothing is held yet, so the owner is asked, and no event goes out until the answer is
    // stored.
    ASSERT_EQ(f.owner.requests.size(), 1u);
    EXPECT_EQ(f.owner.requests[0], std::make_pair(2, 0));
    EXPECT_TRUE(f.owner.events.empty());

    const auto stored = f.ranking(2, 0, { 30, 20, 10 });
    f.store.store(stored);
    ASSERT_EQ(f.owner.events.size(), 1u);
    EXPECT_EQ(f.owner.events[0], stored);

    // Answered by posting the very same ranking object again. The number of requests stays at one.
    f.store.request(2, 0);
    EXPECT_EQ(f.owner.requests.size(), 1u);
    ASSERT_EQ(f.owner.events.size(), 2u);
    EXPECT_EQ(f.owner.events[1], stored);
    EXPECT_FALSE(f.store.has(3, 0));
}

TEST(RankingStore, RatingAgesAfterAMinute)
{
    struct Case {
        seconds later;
        bool asksAgain;
    };
    // The minute is exclusive: after 59 seconds the ranking is still good, after exactly 60 it has
    // aged.
    const Case cases[] = { { seconds(59), false }, { seconds(60), true }, { seconds(61), true } };
    for (const Case& c : cases) {
        Fixture f;
        f.store.request(4, 5);
        f.store.store(f.ranking(4, 5, { 1600 }));
        // The clock stood still between the request and the storing, so this step is the exact age
        // of the ranking.
        f.now += c.later;
        f.store.request(4, 5);
        EXPECT_EQ(f.owner.requests.size(), c.asksAgain ? 2u : 1u) << c.later.count();
        EXPECT_EQ(f.store.has(4, 5), !c.asksAgain) << c.later.count();
    }
}

TEST(RankingStore, SharedTypesHoldForEveryArea)
{
    Fixture f;
    // Type 3 is stored for area 2 only. The store has to make it available in the other areas and
    // also write each user's value there: the first user starts with 50 in area 2 and ends with 50
    // everywhere.
    const auto stored = f.ranking(2, 3, { 50, 40 });
    f.store.store(stored);
    for (int32_t area = 0; area < RankingStore::kAreaCount; ++area) {
        EXPECT_TRUE(f.store.has(area, 3)) << area;
        EXPECT_EQ(stored->users[0]->areas[static_cast<size_t>(area)].rankingValues[3], tov::Bignum(50))
            << area;
    }
    // The other areas list the same user objects and not copies of them.
    EXPECT_EQ(f.store.find(7, 3)->users, stored->users);
    EXPECT_FALSE(f.store.has(0, 2));

    // An ordinary type stays with its area.
    f.store.store(f.ranking(2, 1, { 5 }));
    EXPECT_TRUE(f.store.has(2, 1));
    EXPECT_FALSE(f.store.has(3, 1));
}

TEST(RankingStore, AreaThirtyIsRankedButWritesNoAreaValue)
{
    Fixture f;
    // The user and the ranking are built by hand, because the helper would use 30 as an index into
    // the user's areas.
    const auto user = f.user(7, 2, 3, 1234);
    auto ranking = std::make_shared<Ranking>(30, 3);
    ranking->users[0] = user;
    f.store.request(30, 3);
    EXPECT_EQ(f.owner.requests.size(), 1u);
    f.store.store(ranking);
    EXPECT_TRUE(f.store.has(30, 3));
    ASSERT_EQ(f.owner.events.size(), 1u);
    EXPECT_EQ(f.owner.events[0], ranking);
    // Type 3 is one of the shared types, whose values are otherwise copied to the other areas.
    // Area 30 must leave the user as it was: 1234 in area 2 and 0 elsewhere.
    for (int32_t area = 0; area < RankingStore::kAreaCount; ++area)
        EXPECT_EQ(user->areas[static_cast<size_t>(area)].rankingValues[3], tov::Bignum(area == 2 ? 1234 : 0))
            << area;
}

TEST(RankingStore, OutOfRangeRankingsAreSkipped)
{
    Fixture f;
    struct Case {
        int32_t area;
        int32_t type;
    };
    // The pairs lie just outside the valid ranges, which are 0 to 30 for the area and 0 to 5 for
    // the type, with one pair far outside on both.
    const Case cases[] = { { 31, 0 }, { -1, 0 }, { 0, 6 }, { 0, -1 }, { 1000, 1000 } };
    for (const Case& c : cases) {
        f.store.store(std::make_shared<Ranking>(c.area, c.type));
        f.store.request(c.area, c.type);
        EXPECT_FALSE(f.store.has(c.area, c.type));
        // The user itself is built with valid indexes, so the refusal comes from the area and type
        // given to the store.
        EXPECT_FALSE(f.store.updateEntry(c.area, c.type, f.user(1, 0, 0, 1)));
    }
    // Checked once after all the cases: an invalid pair neither reaches the web service nor
    // produces an event.
    EXPECT_TRUE(f.owner.events.empty());
    EXPECT_TRUE(f.owner.requests.empty());
}

TEST(RankingStore, UpdateEntryChecksTheOrder)
{
    struct Case {
        const char* what;
        std::vector<int32_t> places;
        int32_t outsider; // < 0: the changed user is the first place
        bool inOrder;
    };
    // The result is true while the held list is still in the right order. An outsider equal to the
    // last place changes nothing, so 10 against 10 passes and 11 does not. In a short list the
    // last filled place counts: 80 stays below 90, but 95 would belong above it. For a listed user
    // the order of the places is checked, and 95 after 90 breaks it.
    const Case cases[] = {
        { "outsider below the tenth", { 100, 90, 80, 70, 60, 50, 40, 30, 20, 10 }, 5, true },
        { "outsider equal to the tenth", { 100, 90, 80, 70, 60, 50, 40, 30, 20, 10 }, 10, true },
        { "outsider beats the tenth", { 100, 90, 80, 70, 60, 50, 40, 30, 20, 10 }, 11, false },
        { "short list, outsider last", { 100, 90 }, 80, true },
        { "short list, outsider beats", { 100, 90 }, 95, false },
        { "listed user out of order", { 100, 90, 95 }, -1, false },
        { "listed user in order", { 100, 90, 80 }, -1, true },
    };
    for (const Case& c : cases) {
        Fixture f;
        const auto held = f.ranking(1, 0, c.places);
        f.store.store(held);
        // The listed user is the same object that the ranking holds, while the outsider has an id
        // that none of the places uses.
        const auto changed = c.outsider < 0 ? held->users[0] : f.user(999, 1, 0, c.outsider);
        EXPECT_EQ(f.store.updateEntry(1, 0, changed), c.inOrder) << c.what;
    }
    Fixture f;
    // A ranking that is not held gives false, the same answer as a broken order.
    EXPECT_FALSE(f.store.updateEntry(1, 0, f.user(1, 1, 0, 1))); // not held
}

TEST(RankingStore, RemovalsAndKey)
{
    Fixture f;
    f.store.store(f.ranking(1, 0, { 1 }));
    f.store.store(f.ranking(2, 0, { 1 }));
    f.store.store(f.ranking(1, 1, { 1 }));
    f.store.store(f.ranking(0, 5, { 1 }));
    // Type 0 is kept per area, so removing it for area 1 leaves area 2 alone.
    f.store.remove(1, 0);
    EXPECT_FALSE(f.store.has(1, 0));
    EXPECT_TRUE(f.store.has(2, 0));
    f.store.remove(7, 5); // type 5 goes in every area
    // The ranking came in through area 0 and was removed through area 7. A shared type is gone
    // everywhere, whichever area is named.
    EXPECT_FALSE(f.store.has(0, 5));
    EXPECT_FALSE(f.store.has(29, 5));
    f.store.removeType(0);
    EXPECT_FALSE(f.store.has(2, 0));
    EXPECT_TRUE(f.store.has(1, 1));

    std::set<uint32_t> ids { 7 };
    f.store.collectUserIds(ids);
    // The ids are added to the set that is passed in, and what it held before stays. Only the
    // ranking of area 1 and type 1 is left, and its single user has id 100.
    EXPECT_EQ(ids, (std::set<uint32_t> { 7, 100 }));
    f.store.clear();
    EXPECT_FALSE(f.store.has(1, 1));

    f.store.setRankingKey(0, "k0");
    f.store.setRankingKey(5, "k5");
    // The key set later for type 5 does not replace the one for type 0, which is the one returned.
    EXPECT_EQ(f.store.getRankingKey(), "k0");
}

} // namespace
