#pragma once

// One album picture: what the album screen asks for (player, rarity, full
// picture or thumbnail) and what the album image job fills in (the hash the
// web service sent and the picture). Shared between the asking screen, the
// job and its event; written only on the web-service worker before the event
// is posted.

#include <cstdint>
#include <memory>
#include <string>

namespace kren::render {
class Image;
}

namespace kren::client {

class AlbumImage {
public:
    AlbumImage(uint32_t playerId, int32_t rarity, int32_t thumbnail)
        : playerId(playerId)
        , rarity(rarity)
        , thumbnail(thumbnail)
    {
    }

    bool wantsThumbnail() const { return thumbnail == 1; }

    const uint32_t playerId;
    std::shared_ptr<render::Image> image; // empty until loaded
    const int32_t rarity; // 1 to 5
    const int32_t thumbnail; // 1: the thumbnail; anything else: the full picture
    std::string hash; // empty until the web service has sent it
};

} // namespace kren::client
