// Player levels: rewards, the master and its top level, the level predicates and the level reader of
// reply members.

#include "kren/client/records/PlayerLevelStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using kren::client::PlayerLevel;
using kren::client::PlayerLevelMaster;
using kren::client::PlayerLevelSet;

// The fixed arguments give a reward of type 1 with amount 100, which these tests do not look at.
// The default notice of -1 means the level has none, so no progress reaches it.
std::shared_ptr<PlayerLevel> level(int32_t id, std::string name, int32_t notice = -1)
{
    return std::make_shared<PlayerLevel>(id, std::move(name), "s", 1, 100, 0, 0, notice, 0);
}

// Handing the list to a master also replaces the table of names that findLevelIdByName and the
// JSON reader use. That table is shared by the whole process, so the effect remains even when the
// returned master is thrown away, and the latest call decides which names are known.
std::shared_ptr<PlayerLevelMaster> masterOf(const std::vector<std::shared_ptr<PlayerLevel>>& levels)
{
    auto set = std::make_shared<PlayerLevelSet>();
    for (const auto& l : levels) {
        set->add(l);
    }
    auto master = std::make_shared<PlayerLevelMaster>();
    master->setLevels(set);
    return master;
}

TEST(PlayerLevelStore, RewardAmountByType)
{
    struct Case {
        int32_t type;
        int32_t param1;
        int32_t amount;
        const char* text;
    };
    // Types 1, 2, 10, 20 and 100 pay out the first parameter as it is, even when it is negative.
    // With another type, such as 5 or 0, the amount is 0 whatever the parameter says. The text is
    // the same number in decimal.
    const Case cases[] = {
        { 1, 300, 300, "300" },
        { 2, 5, 5, "5" },
        { 10, -7, -7, "-7" },
        { 20, 0, 0, "0" },
        { 100, 12345, 12345, "12345" },
        { 5, 300, 0, "0" },
        { 0, 300, 0, "0" },
    };
    for (const Case& c : cases) {
        const PlayerLevel l(1, "n", "s", c.type, c.param1, 0, 0, 0, 0);
        EXPECT_EQ(l.getRewardAmount(), c.amount) << c.type;
        EXPECT_EQ(l.getRewardAmountText(), c.text) << c.type;
    }
}

TEST(PlayerLevelStore, MasterSortsAndNamesItsTopLevel)
{
    // A master that never received a list answers with 0 and null instead of failing, so callers
    // may ask it before the levels have arrived.
    PlayerLevelMaster empty;
    EXPECT_FALSE(empty.isLoaded());
    EXPECT_EQ(empty.getTopLevel(), 0);
    EXPECT_EQ(empty.find(1), nullptr);

    // Added as 3, 1, 2, so neither the order of insertion nor the last element added gives the
    // right sorted list by itself. The top level is the highest id.
    const auto master = masterOf({ level(3, "three"), level(1, "one"), level(2, "two") });
    EXPECT_TRUE(master->isLoaded());
    EXPECT_EQ(master->getTopLevel(), 3);
    std::vector<int32_t> ids;
    const auto sorted = master->getSortedLevels();
    for (const auto& l : *sorted) {
        ids.push_back(l->id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t> { 1, 2, 3 }));
    EXPECT_EQ(master->getLevels()->findByName("two")->id, 2);
    EXPECT_EQ(kren::client::findLevelIdByName("three"), 3);
    // An unknown name gives 0, the same value that stands for having no top level.
    EXPECT_EQ(kren::client::findLevelIdByName("four"), 0);

    // An empty list still counts as loaded. That sets it apart from the untouched master above,
    // although both report a top level of 0.
    const auto cleared = masterOf({});
    EXPECT_TRUE(cleared->isLoaded());
    EXPECT_EQ(cleared->getTopLevel(), 0);
    EXPECT_EQ(kren::client::findLevelIdByName("three"), 0); // the name table follows the last list
}

TEST(PlayerLevelStore, ListCloneIsASeparateList)
{
    const auto master = masterOf({ level(1, "one"), level(2, "two") });
    // Removing an element from the copy must leave the list of the master at two, so callers can
    // change a clone freely.
    const auto copy = master->getSortedLevels()->clone();
    copy->pop_back();
    EXPECT_EQ(copy->size(), 1u);
    EXPECT_EQ(master->getSortedLevels()->size(), 2u);
}

TEST(PlayerLevelStore, LevelReached)
{
    // Level 1 asks for a progress of 10, level 2 has no notice, and level 3 has notice 0. Any
    // progress would satisfy a notice of 0, so level 3 can only be refused because it is the top
    // level, with nothing above it to reach.
    const auto master = masterOf({ level(1, "one", 10), level(2, "two", -1), level(3, "top", 0) });
    struct Case {
        int32_t level;
        int32_t progress;
        bool reached;
    };
    // The limit is inclusive: progress 10 reaches level 1 and 9 does not. A level that is not in
    // the list is never reached.
    const Case cases[] = {
        { 1, 10, true }, { 1, 9, false }, { 1, 11, true }, { 2, 1000, false }, // no notice
        { 3, 1000, false }, // the top level
        { 4, 1000, false }, // unknown
    };
    for (const Case& c : cases) {
        EXPECT_EQ(master->isLevelReached(c.level, c.progress), c.reached) << c.level << " " << c.progress;
    }
}

TEST(PlayerLevelStore, LevelPredicates)
{
    struct Case {
        int32_t level;
        bool tier1;
        bool tier2;
        bool above20;
        bool is21;
    };
    // The values sit on both sides of each border: the first tier runs from 1 to 10, the second
    // from 11 to 20, and above that lies everything from 21. Level 21 satisfies two predicates at
    // once. 0 and -1 belong to no tier, so the first tier needs its lower limit.
    const Case cases[] = {
        { 0, false, false, false, false },
        { 1, true, false, false, false },
        { 10, true, false, false, false },
        { 11, false, true, false, false },
        { 20, false, true, false, false },
        { 21, false, false, true, true },
        { 22, false, false, true, false },
        { -1, false, false, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kren::client::isLevelTier1(c.level), c.tier1) << c.level;
        EXPECT_EQ(kren::client::isLevelTier2(c.level), c.tier2) << c.level;
        EXPECT_EQ(kren::client::isLevelAbove20(c.level), c.above20) << c.level;
        EXPECT_EQ(kren::client::isLevel21(c.level), c.is21) << c.level;
    }
}

TEST(PlayerLevelStore, MaxPlayerLevelFollowsTheLastList)
{
    // The highest level is kept for the whole process. It is set to 0 here, and again at the end,
    // so this test neither depends on the tests around it nor changes them.
    kren::client::setMaxPlayerLevel(0);
    EXPECT_TRUE(kren::client::isMaxPlayerLevel(1)); // before any list every level is the highest
    EXPECT_TRUE(kren::client::isMaxPlayerLevel(0));

    const auto master = masterOf({ level(100, "hundred"), level(5, "five") });
    // The limit is the top level of the list, 100, and not its size of two or the element added
    // last. A level above it counts as the highest too.
    kren::client::setMaxPlayerLevel(master->getTopLevel());
    EXPECT_EQ(kren::client::getMaxPlayerLevel(), 100);
    EXPECT_FALSE(kren::client::isMaxPlayerLevel(99));
    EXPECT_TRUE(kren::client::isMaxPlayerLevel(100));
    EXPECT_TRUE(kren::client::isMaxPlayerLevel(101));
    kren::client::setMaxPlayerLevel(0);
}

TEST(PlayerLevelStore, JsonReaderReadsNumbersAndLevelNames)
{
    // The master is not kept. The call is made for its side effect on the shared name table, where
    // the reader finds "Seven".
    masterOf({ level(7, "Seven") });
    // Fractions are cut off, so 3.9 gives 3. Values too large for 32 bits stop at the upper limit:
    // 4294967296 is 2 to the power of 32, and simply dropping its upper bits would give 0. A
    // string is looked up as a level name.
    const nlohmann::json object = { { "n", 12 }, { "f", 3.9 }, { "big", 1e12 }, { "u", 4294967296u },
        { "name", "Seven" }, { "other", "Nine" }, { "neg", -3 } };
    const kren::client::JsonReader reader(object);
    struct Case {
        const char* key;
        int32_t value;
    };
    const Case cases[] = {
        { "n", 12 },
        { "f", 3 },
        { "big", 2147483647 },
        { "u", 2147483647 },
        { "name", 7 },
        { "other", 0 },
        { "neg", -3 },
        { "missing", 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reader.read(c.key), c.value) << c.key;
    }

    // These values are present but are neither numbers nor names, and the reader throws for them.
    // A missing key, by contrast, is read as 0.
    for (const nlohmann::json& odd : { nlohmann::json(nullptr), nlohmann::json(true), nlohmann::json::array(),
             nlohmann::json::object() }) {
        const nlohmann::json holder = { { "k", odd } };
        try {
            kren::client::JsonReader(holder).read("k");
            // Reached only if read() returned instead of throwing.
            ADD_FAILURE() << odd.dump();
        } catch (const nlohmann::json::type_error& error) {
            // The message has to name the type that was found, for example "but is null", so that
            // a bad reply can be understood from the error alone.
            EXPECT_NE(
                std::string(error.what()).find(std::string("type must be number, but is ") + odd.type_name()),
                std::string::npos)
                << error.what();
        }
    }
}

} // namespace
