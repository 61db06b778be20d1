#pragma once
// The game's generic event: one class for many results, told apart by `kind`. Every slot starts
// empty and every number 0; the maker fills the slots of its kind before posting and nobody changes
// them afterwards.
//
// Kinds: 0 UI left press, 1 UI right press, 2 UI click, 3 a user record was refreshed, 4 notes loaded,
// 5 prior notes loaded, 7 album list loaded, 8 album picture and 9 album thumbnail, 10 shop list loaded,
// 11 a marker reply arrived. Kind 6 is not used.

#include "engine/event/Event.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zek::framework {
class Component;
}
namespace kren::client {
class AlbumImage;
class AlbumList;
class Notebook;
class ShopItemList;
class UserInfo;
} // namespace kren::client

namespace kren::event {

class Event : public zek::event::Event {
public:
    static constexpr int32_t press = 0;
    static constexpr int32_t rightPress = 1;
    static constexpr int32_t click = 2;
    static constexpr int32_t userRefreshed = 3;
    static constexpr int32_t notesLoaded = 4;
    static constexpr int32_t priorNotesLoaded = 5;
    static constexpr int32_t albumListLoaded = 7;
    static constexpr int32_t albumImageLoaded = 8; // the full picture
    static constexpr int32_t albumThumbnailLoaded = 9;
    static constexpr int32_t shopListLoaded = 10;
    static constexpr int32_t markerReply = 11;

    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };

    explicit Event(int32_t kind)
        : kind(kind)
    {
    }

    int32_t kind;
    // Kinds 0 to 2: the UI node that was hit.
    std::shared_ptr<zek::framework::Component> node;
    // Kinds 0 to 2.
    Point pressPoint;
    // Kind 2.
    Point releasePoint;
    // Kind 3.
    std::shared_ptr<client::UserInfo> user;
    // Kind 3.
    std::array<uint8_t, 3> userAttributes {};
    // Kinds 4 and 5.
    std::shared_ptr<client::Notebook> notebook;
    // Kind 7.
    std::shared_ptr<client::AlbumList> albumList;
    // Kinds 8 and 9.
    std::shared_ptr<client::AlbumImage> albumImage;
    // Kind 10.
    std::shared_ptr<client::ShopItemList> shopItems;
    // Kind 2: three modifier bits of the input event.
    int32_t modifiers = 0;
};

} // namespace kren::event
