#pragma once
// The home screen's album: one row per album entry (a player), each with five picture slots (rarity
// 1 to 5). A slot with pieces shows the picture's thumbnail under the mask of its piece count (masks
// for 1 to 7 pieces); a click on a thumbnail shows the picture large in the viewer, any click while
// the viewer is open closes it, a click on the row opens the player's profile. Every list arrival
// marks the album as seen. Names come from the server and are escaped before they reach the text
// meshes' markup; a reply shows at most `maxRows` entries.
//
// Threads: the frame thread only; the album list and pictures arrive as events through the client's
// queue.

#include "kren/home/HomeDialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kren::client {
class AlbumImage;
class AlbumList;
struct AlbumEntry;
} // namespace kren::client
namespace kren::cluster {
class ScrollMeshObject;
}
namespace kren::event {
class Event;
}

namespace kren::home {

class IHomeUi;

class AlbumDialog : public HomeDialog {
public:
    static constexpr const char* levelPath = "resource/ui/album/album.tmlvlx";
    static constexpr uint32_t mainGroup = 0x37b44942;
    static constexpr uint32_t rowModel = 0x38d92a8d;
    static constexpr uint32_t nameMesh = 0x789ac33f;
    static constexpr std::array<uint32_t, 5> newBadges
        = { 0x476c3ea3, 0x5e656f19, 0x29625f8f, 0x3706ca2c, 0x4001faba };
    static constexpr uint32_t thumbnailModel = 0x47f8f1e2;
    static constexpr uint32_t pictureMesh = 0x62427d4e;
    static constexpr std::array<uint32_t, 7> pieceMasks
        = { 0x0f9cf2e1, 0x1695a35b, 0x619293cd, 0x7ff6066e, 0x08f136f8, 0x11f86742, 0x66ff57d4 };
    static constexpr uint32_t viewerGroup = 0x17f22466;
    static constexpr uint32_t viewerPicture = 0x1ea5ccef;
    static constexpr uint32_t closeButtons[2] = { 0x1062929e, 0x4d49917e };
    static constexpr float rowHeight = 170.0f;
    static constexpr size_t slotCount = 5;
    // A reply with more entries shows only the first this many.
    static constexpr size_t maxRows = 300;

    struct Slot {
        int32_t pieces = 0;
        std::shared_ptr<zek::cluster::ClusterObject> thumbnail;
    };
    struct Row {
        uint32_t userId = 0;
        std::shared_ptr<zek::cluster::ClusterObject> object;
        std::array<Slot, slotCount> slots;
    };
    struct ImageRequest {
        uint32_t userId = 0;
        int32_t rarity = 0;
        int32_t pieces = 0;
    };

    // The owner is the home UI; it outlives the dialog.
    explicit AlbumDialog(IHomeUi* owner);
    ~AlbumDialog() override;

    // Opens the dialog and asks for the album; the list scrolls to `targetUser` (0: none).
    void open(uint32_t targetUser = 0);
    void onEvent(std::shared_ptr<zek::event::Event> event) override;

    // Switches on the mask of that piece count (1 to 7); other counts change nothing.
    static void showPieceMask(zek::cluster::ClusterObject& object, int32_t pieces);

    const std::vector<Row>& rows() const { return m_rows; }
    const std::optional<ImageRequest>& imageRequest() const { return m_imageRequest; }
    const std::shared_ptr<cluster::ScrollMeshObject>& scroll() const { return m_scroll; }
    uint32_t targetUser() const { return m_targetUser; }

private:
    void onAlbumList(const client::AlbumList& list);
    void addRow(const client::AlbumEntry& entry, float y);
    void addThumbnail(Row& row, size_t column, int32_t pieces);
    void onThumbnail(const client::AlbumImage& image);
    void onFullImage(const client::AlbumImage& image);
    void openImage(uint32_t userId, int32_t rarity, int32_t pieces);
    void onClick(const event::Event& click);
    void releaseContents() override;
    std::shared_ptr<zek::cluster::ClusterObject> intoList(
        std::shared_ptr<zek::cluster::ClusterObject> object);

    std::shared_ptr<cluster::ScrollMeshObject> m_scroll;
    std::vector<Row> m_rows;
    std::optional<ImageRequest> m_imageRequest;
    uint32_t m_targetUser = 0;
};

} // namespace kren::home
