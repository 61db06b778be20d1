// The filter list's operations keep one picture filter at most, admit the pass-through filter only
// where it is allowed, and keep the order in which entries were chosen.

#include "kren/capture/Stamps.h"
#include "kren/framework/MemoryOption.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using kren::framework::MemoryOption;
using List = std::vector<int>;

void setList(MemoryOption& option, const List& list)
{
    option.editFilterList([&](List& stored) { stored = list; });
}

} // namespace

TEST(FilterList, GetFilterAnswersTheFirstPictureFilter)
{
    const struct {
        List list;
        int expected;
    } cases[] = {
        { {}, 0 }, { { 6, 9, 15 }, 0 }, // stamps only
        { { 7, 3, 9 }, 3 }, { { 5, 8 }, 5 },
        { { 0, 2 }, 0 }, // a stored 0 counts as "no filter" and comes first
    };
    for (const auto& c : cases) {
        MemoryOption option;
        setList(option, c.list);
        EXPECT_EQ(option.getFilter(), c.expected) << testing::PrintToString(c.list);
    }
}

TEST(FilterList, SetFilterReplacesThePictureFilterAndAppendsTheNewOne)
{
    const struct {
        List before;
        int value;
        bool allow;
        int kept;
        List after;
    } cases[] = {
        { { 7, 2, 9 }, 3, false, 3, { 7, 9, 3 } },
        { { 7, 2, 9 }, 2, false, 2, { 7, 9, 2 } }, // the same value moves to the end
        { { 2, 9 }, 5, false, 0, { 9 } }, // pass-through not allowed: the filter is only removed
        { { 2, 9 }, 5, true, 5, { 9, 5 } },
        { { 2, 9 }, 0, false, 0, { 9 } },
        { { 9 }, 11, true, 0, { 9 } }, // a stamp is no picture filter
        { { 9 }, -1, true, 0, { 9 } },
        { {}, 1, false, 1, { 1 } },
    };
    for (const auto& c : cases) {
        MemoryOption option;
        setList(option, c.before);
        EXPECT_EQ(option.setFilter(c.value, c.allow), c.kept) << c.value;
        EXPECT_EQ(option.filterList(), c.after) << c.value;
    }
}

TEST(FilterList, ValidateFilterRemovesAPassThroughFilterThatIsNotAllowed)
{
    MemoryOption option;
    setList(option, { 8, 5, 9 });
    EXPECT_EQ(option.validateFilter(true), 5);
    EXPECT_EQ(option.filterList(), (List { 8, 5, 9 }));
    EXPECT_EQ(option.validateFilter(false), 0);
    EXPECT_EQ(option.filterList(), (List { 8, 9 }));

    setList(option, { 4, 6 });
    EXPECT_EQ(option.validateFilter(false), 4);
    EXPECT_EQ(option.filterList(), (List { 4, 6 }));
}

TEST(FilterList, IsLastStampLooksAtTheLastEntryOnly)
{
    MemoryOption option;
    EXPECT_FALSE(option.isLastStamp(0));
    setList(option, { 6, 2, 9 });
    EXPECT_TRUE(option.isLastStamp(9));
    EXPECT_FALSE(option.isLastStamp(6));
}

TEST(FilterList, TheLockIsRecursiveAndReleasedWhenTheEditThrows)
{
    MemoryOption option;
    setList(option, { 2, 7 });
    option.editFilterList([&](List&) { EXPECT_EQ(option.setFilter(3, false), 3); });
    EXPECT_EQ(option.filterList(), (List { 7, 3 }));
    EXPECT_THROW(option.editFilterList([](List&) { throw std::runtime_error("edit"); }), std::runtime_error);
    EXPECT_EQ(option.getFilter(), 3); // the lock is free again
}

TEST(FilterList, StampSlotsFollowTheFiveFilterValues)
{
    EXPECT_EQ(kren::capture::stampSlot(1), 6);
    EXPECT_EQ(kren::capture::stampSlot(10), 15);
    EXPECT_EQ(kren::capture::stampSlot(255), 260);
}
