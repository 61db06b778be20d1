// The album dialog: rows and thumbnails from the album reply, the picture viewer, the clicks.
// Threads: the frame thread only.

#include "kren/home/AlbumDialog.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelGroup.h"
#include "engine/model/MeshObject.h"
#include "kren/client/records/AlbumImage.h"
#include "kren/client/records/AlbumList.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/ProfileMeshObject.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/home/IHomeUi.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/sight/Sight.h"
#include "kren/text/Markup.h"
#include "kren/ui/WindowLayout.h"

#include <algorithm>

namespace kren::home {

namespace {

constexpr uint32_t headerFirstText = 0x79f95852;
constexpr uint32_t headerSecondText = 0x3ebefa4f;
constexpr uint32_t columnNode = 0x229600f8;
// Each pair holds a mesh of the column node first and the id of the text it shows second; `open`
// unpacks them in that order.
constexpr std::array<std::pair<uint32_t, uint32_t>, 5> columnLabels
    = { { { 0x0071d8f2, 0x2a76f1b8 }, { 0x19788948, 0x337fa002 }, { 0x6e7fb9de, 0x44789094 },
        { 0x701b2c7d, 0x5a1c0537 }, { 0x071c1ceb, 0x2d1b35a1 } } };
constexpr uint32_t rowAppearClip = resource::scene::clip::shown;
constexpr uint32_t viewerOpenSound = resource::effect::openAProfile;
constexpr uint32_t closeSound = resource::effect::dialogNoOrClose;

} // namespace

AlbumDialog::AlbumDialog(IHomeUi* owner)
    : HomeDialog(owner)
{
}

AlbumDialog::~AlbumDialog() = default;

// The open bit goes up first because `passToNodes` drops events while it is clear, and the album
// reply comes back as an event. `m_targetUser` is stored, not used here: the row to scroll to
// exists once `onAlbumList` has built it, and a later reply scrolls to the same player again.
void AlbumDialog::open(uint32_t targetUser)
{
    setOpenBit(true);
    m_targetUser = targetUser;
    layout();
    // This opens the main group alone; the viewer's group waits for `openImage`.
    if (const auto group = findGroup(mainGroup)) {
        group->open();
    }
    setTitleAndHeader(headerFirstText, headerSecondText);
    if (const auto columns = findObject(columnNode)) {
        for (const auto& [mesh, text] : columnLabels) {
            columns->setText(getText(text), mesh);
        }
    }
    m_scroll = ui::window::findList(*this);
    if (const auto client = m_owner->getClient()) {
        client->requestAlbum();
    }
}

void AlbumDialog::onEvent(std::shared_ptr<zek::event::Event> event)
{
    // `keep` is never read, but it holds the dialog alive until the handler below has returned.
    const auto [keep, generic] = passToNodes(event);
    if (!generic) {
        return;
    }
    switch (generic->kind) {
    case event::Event::click:
        onClick(*generic);
        break;
    case event::Event::albumListLoaded:
        if (generic->albumList) {
            onAlbumList(*generic->albumList);
        }
        break;
    case event::Event::albumImageLoaded:
        if (generic->albumImage) {
            onFullImage(*generic->albumImage);
        }
        break;
    case event::Event::albumThumbnailLoaded:
        if (generic->albumImage) {
            onThumbnail(*generic->albumImage);
        }
        break;
    default:
        break;
    }
}

std::shared_ptr<zek::cluster::ClusterObject> AlbumDialog::intoList(
    std::shared_ptr<zek::cluster::ClusterObject> object)
{
    if (object && m_scroll) {
        ui::window::addToList(*m_scroll, object);
    }
    return object;
}

// Rebuilds the list from nothing, so a second reply leaves no old rows behind. Rows start at the
// view's height and go down by `rowHeight` per entry.
void AlbumDialog::onAlbumList(const client::AlbumList& list)
{
    if (m_scroll) {
        m_scroll->clearItems();
    }
    m_rows.clear();
    float y = m_scroll ? m_scroll->getViewSize().y : 0.0f;
    size_t target = 0;
    const size_t shown = std::min(list.size(), maxRows);
    for (size_t n = 0; n < shown; ++n) {
        addRow(list[n], y);
        // The loop goes on after a match, so of two entries for one player the later one wins. A
        // player who is not among the shown rows leaves `target` at 0, the first row.
        if (m_targetUser != 0 && list[n].playerId == m_targetUser) {
            target = n;
        }
        // The step is taken even if `addRow` could not create its object, so row n stays n row
        // heights below the first and the scroll position below stays right.
        y -= rowHeight;
    }
    if (m_scroll) {
        // With a view height of 850 and 10 entries, y ends at 850 - 1700 = -850, which becomes the
        // lower limit. With 3 entries it ends at 340, and the minimum with 0 leaves nothing to
        // scroll.
        m_scroll->scrollMin = { 0.0f, std::min(0.0f, y) };
        // The position is negative like `scrollMin`: a target in row 3 gives -510.
        m_scroll->setScrollPosition(0.0f, -rowHeight * static_cast<float>(target));
    }
    if (const auto client = m_owner->getClient()) {
        // The date comes from the whole list, so entries past `maxRows` count as seen too.
        client->setAlbumMarker(list.latestDate());
    }
}

void AlbumDialog::addRow(const client::AlbumEntry& entry, float y)
{
    const auto manager = getClusterManager();
    const auto object = manager ? manager->createObject(rowModel) : nullptr;
    if (!object) {
        return;
    }
    object->locator().setPosition({ 0.0f, y, 0.0f });
    object->setText(text::htmlEscape(entry.name), nameMesh);
    object->playAnimation(rowAppearClip);
    intoList(object);
    // The row is stored before its thumbnails are requested, because `onThumbnail` looks the
    // player up in `m_rows`. The reference from `back()` holds since nothing else is pushed before
    // this method returns.
    m_rows.push_back({ entry.playerId, object, {} });
    Row& row = m_rows.back();
    for (size_t column = 0; column < slotCount; ++column) {
        const client::AlbumSlot& slot = entry.slots[column];
        // A slot with 0 pieces gets no object and no request. Its thumbnail pointer stays null,
        // which `onThumbnail` checks for and which can't match a clicked object.
        if (slot.piece != 0) {
            addThumbnail(row, column, slot.piece);
            if (const auto client = m_owner->getClient()) {
                // Columns count from 0 and rarities from 1, so column 4 asks for rarity 5.
                client->requestAlbumThumbnail(entry.playerId, static_cast<int32_t>(column) + 1);
            }
        }
        object->setHidden(newBadges[column], !slot.isNew());
    }
}

void AlbumDialog::addThumbnail(Row& row, size_t column, int32_t pieces)
{
    const auto manager = getClusterManager();
    const auto thumbnail = manager ? manager->createObject(thumbnailModel) : nullptr;
    if (!thumbnail) {
        return;
    }
    const glm::vec3 at = row.object->locator().getPosition();
    // The thumbnail joins the list beside the row object, not beneath it, so its place is worked
    // out from the row's. Column 2 of a row at (0, 680) lands at x = 0 + 100 + 360 = 460 and y =
    // 590.
    thumbnail->locator().setPosition(
        { at.x + 100.0f + 180.0f * static_cast<float>(column), at.y - 90.0f, at.z });
    showPieceMask(*thumbnail, pieces);
    intoList(thumbnail);
    row.slots[column] = { pieces, thumbnail };
}

void AlbumDialog::showPieceMask(zek::cluster::ClusterObject& object, int32_t pieces)
{
    // The check comes before the cast: a count of 0 would otherwise turn into a huge index after
    // the subtraction. A count of 7 uses the last mask, index 6.
    if (pieces < 1 || pieces > static_cast<int32_t>(pieceMasks.size())) {
        return;
    }
    if (const auto mask = object.findMeshObject(pieceMasks[static_cast<size_t>(pieces - 1)], 0)) {
        // The qualified name calls the setter of `Renderable` itself, not one that a derived mesh
        // class declares.
        mask->zek::render::Renderable::setVisible(true);
    }
}

void AlbumDialog::onThumbnail(const client::AlbumImage& image)
{
    // A rarity outside 1 to 5 names no slot.
    if (image.rarity < 1 || image.rarity > static_cast<int32_t>(slotCount)) {
        return;
    }
    // The picture is matched by player and not by row index, so an answer that arrives after the
    // list was rebuilt still finds its row. If the player has left the list, it is dropped.
    const auto row = std::find_if(
        m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.userId == image.playerId; });
    if (row == m_rows.end()) {
        return;
    }
    const auto& thumbnail = row->slots[static_cast<size_t>(image.rarity - 1)].thumbnail;
    if (!thumbnail) {
        return;
    }
    if (const auto mesh
        = std::dynamic_pointer_cast<cluster::ProfileMeshObject>(thumbnail->findMeshObject(pictureMesh, 0))) {
        mesh->setImage(image.image);
    }
}

void AlbumDialog::onFullImage(const client::AlbumImage& image)
{
    // Drops an answer that no longer fits what the viewer shows: the viewer was closed, or another
    // picture was opened while this one was loading.
    if (!m_imageRequest || m_imageRequest->userId != image.playerId
        || m_imageRequest->rarity != image.rarity) {
        return;
    }
    const auto picture = findObject(viewerPicture);
    if (!picture) {
        return;
    }
    if (const auto mesh
        = std::dynamic_pointer_cast<cluster::ProfileMeshObject>(picture->findMeshObject(pictureMesh, 0))) {
        mesh->setImage(image.image);
    }
    // The piece count comes from the clicked slot, kept in the request by `openImage`.
    showPieceMask(*picture, m_imageRequest->pieces);
}

void AlbumDialog::openImage(uint32_t userId, int32_t rarity, int32_t pieces)
{
    const auto viewer = findGroup(viewerGroup);
    if (!viewer) {
        return;
    }
    playSound(viewerOpenSound);
    viewer->open();
    // The request record does two jobs: `onFullImage` matches the answer against it, and `onClick`
    // takes its presence to mean that the viewer is open. It is set after the viewer was found, so
    // a missing viewer can't make the next click count as a closing one.
    m_imageRequest = ImageRequest { userId, rarity, pieces };
    if (const auto client = m_owner->getClient()) {
        client->requestAlbumImage(userId, rarity);
    }
}

void AlbumDialog::onClick(const event::Event& click)
{
    // This comes before the look at the clicked node, so a click that hit no object closes the
    // viewer as well, and none reaches the rows behind it.
    if (m_imageRequest) {
        playSound(closeSound);
        m_imageRequest.reset();
        if (const auto viewer = findGroup(viewerGroup)) {
            viewer->close();
        }
        return;
    }
    const auto object = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(click.node);
    if (!object) {
        return;
    }
    const uint32_t id = object->getId();
    // The id tells what kind of object was clicked, as the thumbnails share one model; the pointer
    // comparison then tells which one. An object from a list that has since been replaced matches
    // nothing.
    if (id == thumbnailModel) {
        for (const Row& row : m_rows) {
            for (size_t column = 0; column < slotCount; ++column) {
                if (row.slots[column].thumbnail == object) {
                    openImage(row.userId, static_cast<int32_t>(column) + 1, row.slots[column].pieces);
                    return;
                }
            }
        }
    } else if (id == rowModel) {
        for (const Row& row : m_rows) {
            if (row.object == object) {
                m_owner->openProfile(row.userId);
                return;
            }
        }
    } else if (id == closeButtons[0] || id == closeButtons[1]) {
        closeAfterPress(object);
    }
}

void AlbumDialog::releaseContents()
{
    m_rows.clear();
}

} // namespace kren::home
