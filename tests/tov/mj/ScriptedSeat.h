#pragma once

// A seat for evaluator tests: concealed tiles, table groups and a rule
// configuration, answering the live-tile questions the way the game's seat
// does (copies seen in the division and on the table against copies in play).

#include "tov/mj/Config.h"
#include "tov/mj/Mentsu.h"
#include "tov/mj/Shanten.h"
#include "tov/mj/ShantenSeat.h"

#include <array>
#include <vector>

namespace qvtest {

class ScriptedSeat : public tov::mj::ShantenSeat {
public:
    bool isTileLive(const tov::mj::Shanten& evaluator, const tov::mj::Tile* tile) override
    {
        if (tile != nullptr) {
            ++questionsByKind[static_cast<std::size_t>(tile->kind())];
        }
        return live(evaluator, tile);
    }

    bool live(const tov::mj::Shanten& evaluator, const tov::mj::Tile* tile) const
    {
        if (tile == nullptr) {
            return false;
        }
        int seen = evaluator.countInDivision(tile);
        for (const tov::mj::Mentsu& group : groups) {
            seen += group.tiles().count(tile);
        }
        return seen < rules.tileCount(tile->plain()) + rules.tileCount(tile->red());
    }

    bool hasLiveWait(const tov::mj::Shanten& evaluator) override
    {
        if (evaluator.partials().size() == 1) {
            const tov::mj::Tiles& shape = evaluator.partials().front().tiles;
            const tov::mj::Tile* a = shape[0];
            const tov::mj::Tile* b = shape[1];
            if (a->sameKind(b)) {
                return live(evaluator, a);
            }
            if (b->sameKind(a->next(1))) {
                return live(evaluator, a->next(-1)) || live(evaluator, b->next(1));
            }
            if (b->sameKind(a->next(2))) {
                return live(evaluator, a->next(1));
            }
            return true;
        }
        if (evaluator.size() == 0) {
            return true;
        }
        for (const tov::mj::Tile* t : evaluator.tiles()) {
            if (live(evaluator, t)) {
                return true;
            }
        }
        return false;
    }

    bool isConcealed() const override
    {
        for (const tov::mj::Mentsu& group : groups) {
            if (!group.isConcealed()) {
                return false;
            }
        }
        return true;
    }

    const tov::mj::Tiles& concealedTiles() const override { return concealed; }

    tov::mj::Config rules;
    tov::mj::Tiles concealed;
    std::vector<tov::mj::Mentsu> groups;
    // How often the evaluator asked about each kind (the seat's own wait
    // check above answers without counting).
    std::array<int, tov::mj::Tile::kKindCount> questionsByKind {};
};

} // namespace qvtest
