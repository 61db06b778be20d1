#pragma once
// The shop's catalogue as the shop-list reply reads it: one item per stock-keeping unit with its name,
// kind, price, discount and sale dates, new when its sale started after the last start the player has
// seen. Made on the web-service worker, then handed to the shop window in the shop-list event and not
// changed again.

#include <cstdint>
#include <string>
#include <vector>

namespace kren::client {

class ShopItem {
public:
    // `reference`: the shop marker, the last sale start the player has seen.
    ShopItem(int64_t reference, int32_t skuId, std::string name, int32_t type, int32_t price,
        int32_t discount, int64_t start, int64_t end);

    // The shop window's picture for the item: 1 to 9, 0 for none.
    int32_t getIconIndex() const;

    int32_t skuId;
    std::string name;
    uint8_t kind; // from the reply's type: 0 -> 1, 10 -> 2, 11 -> 3, 40 -> 4, any other -> 0
    int32_t price;
    int32_t discount;
    int64_t start;
    int64_t end;
    bool isNew;
};

class ShopItemList : public std::vector<ShopItem> {
public:
    // The latest sale start of all items, 0 for none; the shop window keeps it as the new shop marker.
    int64_t getLatestStart() const;
};

} // namespace kren::client
