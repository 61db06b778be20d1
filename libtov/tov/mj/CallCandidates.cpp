/*
 * Works out which of a seat's own tiles could go into a chi, pon or quad. Each search first
 * narrows the concealed tiles to those that could fit, then builds pairs, threes or fours from
 * them. Red and plain records of one kind count together when matching but remain different
 * choices in the result.
 */
#include "tov/mj/CallCandidates.h"

#include <cstdlib>

namespace tov::mj {

namespace {

Tiles ofKind(const Tiles& concealed, const Tile* kind)
{
    Tiles found;
    for (const Tile* t : concealed) {
        if (kind->sameKind(t)) {
            found.add(t);
        }
    }
    return found;
}

// Pairs are picked by position, so interchangeable copies repeat and addUnique keeps one: plain,
// plain, red gives three position pairs but two candidates, plain-plain and plain-red.
TilesList everyPair(const Tiles& tiles)
{
    TilesList out;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        for (std::size_t j = i + 1; j < tiles.size(); ++j) {
            Tiles pair;
            pair.add(tiles[i]);
            pair.add(tiles[j]);
            out.addUnique(pair);
        }
    }
    return out;
}

bool usable(const Tile* tile)
{
    return tile != nullptr && !tile->isUnknown();
}

} // namespace

TilesList chiCandidates(const Tiles& concealed, const Tile* offered)
{
    TilesList out;
    // Honors must leave here, because the suit and distance test below would let neighbouring ones
    // through.
    if (!usable(offered) || offered->isHonor()) {
        return out;
    }
    Tiles near;
    for (const Tile* t : concealed) {
        if (t != nullptr && t->suit() == offered->suit() && std::abs(t->number() - offered->number()) <= 2) {
            near.add(t);
        }
    }
    for (std::size_t i = 0; i < near.size(); ++i) {
        for (std::size_t j = i + 1; j < near.size(); ++j) {
            // For an offered 5, near holds 3 to 7; the pairs 3-4, 4-6 and 6-7 pass, while 3-6 or
            // 4-4 fail.
            if (Mentsu(near[i], near[j], offered).isSequence()) {
                Tiles pair;
                pair.add(near[i]);
                pair.add(near[j]);
                out.addUnique(pair);
            }
        }
    }
    return out;
}

TilesList ponCandidates(const Tiles& concealed, const Tile* offered)
{
    if (!usable(offered)) {
        return {};
    }
    return everyPair(ofKind(concealed, offered));
}

TilesList kanCandidates(const Tiles& concealed, const Tile* offered)
{
    if (!usable(offered)) {
        return {};
    }
    return TilesList::combinations(ofKind(concealed, offered), 3);
}

TilesList selfKanCandidates(const Tiles& concealed, const TableGroups& groups)
{
    TilesList out;
    for (const Tile* s : concealed) {
        if (!usable(s)) {
            continue;
        }
        // Every copy of the kind gets here in turn, so the same quad comes up again and addUnique
        // drops it.
        if (concealed.count(s) >= 4) {
            for (const Tiles& quad : TilesList::combinations(ofKind(concealed, s), 4)) {
                out.addUnique(quad);
            }
        }
        for (const std::shared_ptr<Mentsu>& group : groups) {
            if (group != nullptr && group->isTriplet() && s->sameKind(group->tiles()[0])) {
                Tiles added;
                added.add(s);
                out.addUnique(added);
            }
        }
    }
    return out;
}

} // namespace tov::mj
