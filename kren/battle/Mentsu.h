#pragma once
// A called meld of a seat as the table shows it: its tiles in table order and where the called
// tile lies. The winning-hand display and the meld placement read it. Frame thread.

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

namespace tov::mj {
class Mentsu;
class Tile;
} // namespace tov::mj

namespace kren::battle {

class HaiObject;
class Player;

class Mentsu {
public:
    // 3: a meld without a called tile (a concealed kan).
    static constexpr std::int32_t noCalledTile = 3;

    Mentsu(std::vector<const tov::mj::Tile*> tiles, std::int32_t sidewaysIndex)
        : m_tiles(std::move(tiles))
        , m_sidewaysIndex(sidewaysIndex)
    {
    }
    // Takes the meld's own tiles out of the player's hand, adds a copy of the called discard and
    // moves them all to their places at `origin`.
    Mentsu(Player& player, const glm::mat4& origin, std::shared_ptr<tov::mj::Mentsu> meld);

    const std::vector<const tov::mj::Tile*>& tiles() const { return m_tiles; }
    // Position of the called tile, 0 to 2, or noCalledTile.
    std::int32_t sidewaysIndex() const { return m_sidewaysIndex; }
    const std::vector<std::shared_ptr<HaiObject>>& objects() const { return m_objects; }
    const glm::mat4& origin() const { return m_origin; }
    const std::shared_ptr<tov::mj::Mentsu>& meld() const { return m_meld; }

    // The fourth tile of an added quad, behind the sideways tile.
    void addKanTile(const std::shared_ptr<HaiObject>& object);

private:
    std::vector<const tov::mj::Tile*> m_tiles;
    std::int32_t m_sidewaysIndex;
    std::vector<std::shared_ptr<HaiObject>> m_objects;
    glm::mat4 m_origin { 1.0f };
    std::shared_ptr<tov::mj::Mentsu> m_meld;
};

} // namespace kren::battle
