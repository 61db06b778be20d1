/*
 * Turns a player's level into a texture offset and shows or hides an icon mesh accordingly. The
 * user and forced variants only prepare arguments for setPlayerLevelIcon, which makes every change
 * to the mesh.
 */
#include "kren/cluster/LevelIcon.h"

#include "engine/model/MeshObject.h"
#include "engine/model/ModelObject.h"
#include "kren/client/records/UserInfo.h"

namespace kren::cluster {

glm::vec2 levelIconOffset(std::int32_t level)
{
    // Levels count from 1, cells from 0: level 12 gives index 11, column 1, row 1, so (0.1,
    // 0.333). The divisions by 10 stay in integers to give whole cells.
    const std::int32_t index = level - 1;
    return { static_cast<float>(index % 10) * 0.1f, static_cast<float>(index / 10) / 3.0f };
}

bool isOrdinaryAccountKind(std::string_view kind)
{
    return !kind.empty() && kind != "pro" && kind != "guest" && kind != "member";
}

bool textDiffers(std::string_view text, const char* cString)
{
    // A string view must not be built from a null pointer.
    const std::string_view other = cString != nullptr ? std::string_view(cString) : std::string_view();
    return text.size() != other.size() || text != other;
}

bool setPlayerLevelIcon(zek::model::ModelObject* owner, std::uint32_t nodeId, std::string_view accountKind,
    std::int32_t level, bool forced)
{
    if (owner == nullptr) {
        return false;
    }
    const std::shared_ptr<zek::model::MeshObject> icon = owner->findMeshObject(nodeId, 0);
    if (!icon) {
        return false;
    }
    // With `forced` the kind is never looked at, which lets the forced variant pass an empty one;
    // a level below 1 still hides the icon.
    if (level < 1 || (!forced && !isOrdinaryAccountKind(accountKind))) {
        icon->setVisible(false);
        return false;
    }
    const glm::vec2 offset = levelIconOffset(level);
    icon->setUvOffset(offset.x, offset.y);
    icon->setVisible(true);
    return true;
}

bool setPlayerLevelIconOfUser(
    zek::model::ModelObject* owner, std::uint32_t nodeId, const client::UserInfo* user, bool forced)
{
    return user != nullptr && setPlayerLevelIcon(owner, nodeId, user->getType(), user->getLevel(), forced);
}

bool setPlayerLevelIconForced(zek::model::ModelObject* owner, std::uint32_t nodeId, std::int32_t level)
{
    return setPlayerLevelIcon(owner, nodeId, {}, level, true);
}

} // namespace kren::cluster
