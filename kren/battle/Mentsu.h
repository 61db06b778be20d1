#pragma once
// A called meld of a seat as the table shows it: its tiles in table order and where the called
// tile lies. The winning-hand display and the meld placement read it. Frame thread.

#include <cstdint>
#include <vector>

namespace tov::mj {
class Tile;
}

namespace kren::battle {

class Mentsu {
public:
    // 3: a meld without a called tile (a concealed kan).
    static constexpr std::int32_t noCalledTile = 3;

    Mentsu(std::vector<const tov::mj::Tile*> tiles, std::int32_t sidewaysIndex)
        : m_tiles(std::move(tiles))
        , m_sidewaysIndex(sidewaysIndex)
    {
    }

    const std::vector<const tov::mj::Tile*>& tiles() const { return m_tiles; }
    // Position of the called tile, 0 to 2, or noCalledTile.
    std::int32_t sidewaysIndex() const { return m_sidewaysIndex; }

private:
    std::vector<const tov::mj::Tile*> m_tiles;
    std::int32_t m_sidewaysIndex;
};

} // namespace kren::battle
