#pragma once
// Player-level icons in clusters: a sheet of 10 columns by 3 rows of 70 x 30 pixel
// cells (levels 1 to 30), shown by moving the icon mesh's texture offset. Frame thread.

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string_view>

namespace zek::model {
class ModelObject;
}
namespace kren::client {
class UserInfo;
}

namespace kren::cluster {

// The texture offset of a level's cell: (((level - 1) mod 10) x 0.1, ((level - 1) div 10) / 3).
glm::vec2 levelIconOffset(std::int32_t level);

// True when the kind is not empty and is none of "pro", "guest", "member".
bool isOrdinaryAccountKind(std::string_view kind);
// True when the texts differ (length first, then bytes); a null C string is the empty text.
bool textDiffers(std::string_view text, const char* cString);

// Shows the icon mesh `nodeId` under `owner` at the level's cell when the level is at least 1 and
// the kind is ordinary or `forced`; hides it otherwise. True when shown; false (nothing changed)
// when the owner or the mesh is missing.
bool setPlayerLevelIcon(zek::model::ModelObject* owner, std::uint32_t nodeId, std::string_view accountKind,
    std::int32_t level, bool forced);
// With the kind and level of a user record; false (nothing changed) without one.
bool setPlayerLevelIconOfUser(
    zek::model::ModelObject* owner, std::uint32_t nodeId, const client::UserInfo* user, bool forced);
// Shown whatever the account kind.
bool setPlayerLevelIconForced(zek::model::ModelObject* owner, std::uint32_t nodeId, std::int32_t level);

} // namespace kren::cluster
