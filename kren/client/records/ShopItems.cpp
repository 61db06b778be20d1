/*
 * Derives an item's kind, newness and picture from the reply's plain numbers and finds the latest
 * sale start in a list.
 */
#include "kren/client/records/ShopItems.h"

#include <algorithm>

namespace kren::client {

namespace {

uint8_t kindOfType(int32_t type)
{
    switch (type) {
    case 0:
        return 1;
    case 10:
        return 2;
    case 11:
        return 3;
    case 40:
        return 4;
    default:
        return 0;
    }
}

} // namespace

ShopItem::ShopItem(int64_t reference, int32_t skuId, std::string name, int32_t type, int32_t price,
    int32_t discount, int64_t start, int64_t end)
    : skuId(skuId)
    , name(std::move(name))
    , kind(kindOfType(type))
    , price(price)
    , discount(discount)
    , start(start)
    , end(end)
    , isNew(start > reference)
{
}

int32_t ShopItem::getIconIndex() const
{
    // 1001 gives 1 and 1007 gives 7; the two ids below continue with 8 and 9.
    if (skuId >= 1001 && skuId <= 1007)
        return skuId - 1000;
    if (skuId == 2001)
        return 8;
    if (skuId == 2002)
        return 9;
    return 0;
}

int64_t ShopItemList::getLatestStart() const
{
    if (empty())
        return 0;
    // Starting from the first item and not from 0 keeps the result right when all starts are
    // negative.
    int64_t latest = front().start;
    for (const ShopItem& item : *this) {
        latest = std::max(latest, item.start);
    }
    return latest;
}

} // namespace kren::client
