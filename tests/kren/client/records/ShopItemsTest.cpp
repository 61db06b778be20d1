// Shop items: kind from the reply's type, the new mark against the shop marker, the picture index and the
// latest start of a list.

#include "kren/client/records/ShopItems.h"

#include <gtest/gtest.h>

namespace {

using kren::client::ShopItem;
using kren::client::ShopItemList;

TEST(ShopItems, KindFromType)
{
    // The match is exact, not by range: 1, -1 and 41 lie next to listed types and still fall to
    // kind 0.
    const std::pair<int32_t, uint8_t> cases[]
        = { { 0, 1 }, { 10, 2 }, { 11, 3 }, { 40, 4 }, { 1, 0 }, { -1, 0 }, { 41, 0 } };
    for (const auto& [type, kind] : cases) {
        EXPECT_EQ(ShopItem(0, 1, "n", type, 0, 0, 0, 0).kind, kind) << type;
    }
}

TEST(ShopItems, NewWhenStartIsAfterTheMarker)
{
    struct Case {
        int64_t marker;
        int64_t start;
        bool isNew;
    };
    // The comparison is strict, so a start equal to the marker is not new. A start of 0 is
    // compared like any other value, which makes it new against -10.
    const Case cases[] = { { 100, 100, false }, { 100, 101, true }, { 0, 0, false }, { 5, 0, false },
        { -10, 0, true }, { 1LL << 40, (1LL << 40) + 1, true } };
    for (const Case& c : cases) {
        EXPECT_EQ(ShopItem(c.marker, 1, "n", 0, 0, 0, c.start, 0).isNew, c.isNew)
            << c.marker << " " << c.start;
    }
}

TEST(ShopItems, IconIndex)
{
    // 1001 to 1007 give 1 to 7, and 2001 and 2002 carry on with 8 and 9. Their neighbours 1000,
    // 1008 and 2003 give 0.
    const std::pair<int32_t, int32_t> cases[] = { { 1001, 1 }, { 1007, 7 }, { 1000, 0 }, { 1008, 0 },
        { 2001, 8 }, { 2002, 9 }, { 2003, 0 }, { 0, 0 } };
    for (const auto& [sku, index] : cases) {
        EXPECT_EQ(ShopItem(0, sku, "n", 0, 0, 0, 0, 0).getIconIndex(), index) << sku;
    }
}

TEST(ShopItems, LatestStart)
{
    ShopItemList list;
    EXPECT_EQ(list.getLatestStart(), 0);
    list.emplace_back(0, 1, "a", 0, 0, 0, -20, 0);
    list.emplace_back(0, 2, "b", 0, 0, 0, -5, 0);
    // With -20 and -5 the answer is -5, so the 0 of an empty list must not take part in the
    // maximum.
    EXPECT_EQ(list.getLatestStart(), -5);
    list.emplace_back(0, 3, "c", 0, 0, 0, 300, 0);
    list.emplace_back(0, 4, "d", 0, 0, 0, 200, 0);
    EXPECT_EQ(list.getLatestStart(), 300);
}

} // namespace
