// The gentleman's answers to call offers and to its own win and kan chances.

#include "kren/server/ai/AIGentleMan.h"

#include "kren/server/bot/Evaluator.h"

#include "tov/mj/Game.h"

namespace kren::server::ai {

using tov::Command;
using tov::mj::Tile;
using tov::mj::Tiles;
using tov::mj::TilesList;

Command AIGentleMan::refuse() const
{
    return reply(tov::kCmdNo);
}

Tiles AIGentleMan::chooseCandidate(const TilesList& candidates, int /*bias*/)
{
    // The call itself is decided before this choice, so one way is always
    // taken: the one that leaves the best hand (lowest value), the later one
    // on a tie.
    if (candidates.empty()) {
        // An empty list means there is no way to make the call, which the callers below turn into
        // a refusal. Returning here also keeps candidates[0] from being read when there is none.
        return Tiles();
    }
    bot::Evaluator evaluator(*m_player, m_weights, m_evaluatorSearch);
    Tiles best = candidates[0];
    int lowest = evaluator.value(handWithout(best), false);
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const int v = evaluator.value(handWithout(candidates[i]), false);
        if (v <= lowest) {
            best = candidates[i];
            lowest = v;
        }
    }
    return best;
}

// Three or more held copies of one value honour are enough. decidePon and decideChi use this as
// the condition for opening the hand with tiles that bring no value of their own.
bool AIGentleMan::hasValueTriplet() const
{
    for (const Tile* honour : honourKinds()) {
        if (isValueHonour(honour) && held(honour) >= 3) {
            return true;
        }
    }
    return false;
}

// Only kNeverAct stops a win. Neither kAlwaysAct nor m_defensive is consulted, and decideTsumo
// follows the same rule.
Command AIGentleMan::decideRon(const Tile* /*tile*/)
{
    return (m_mode & kNeverAct) != 0 ? refuse() : reply(tov::kCmdRon);
}

Command AIGentleMan::decideTsumo()
{
    return (m_mode & kNeverAct) != 0 ? refuse() : reply(tov::kCmdTsumo);
}

// The first test that refuses ends the decision. If both mode bits are set, kNeverAct wins because
// it is tested first.
Command AIGentleMan::decidePon(const Tile* tile)
{
    if ((m_mode & kNeverAct) != 0 || tile == nullptr) {
        return refuse();
    }
    // A forced call skips the tests on standing, defence and value. When no candidate exists,
    // control falls through to the ordinary tests instead of refusing here.
    if ((m_mode & kAlwaysAct) != 0) {
        const Tiles forced = chooseCandidate(m_player->ponCandidates(tile), 0);
        if (!forced.empty()) {
            return reply(tov::kCmdPon, forced);
        }
    }
    if (isLast() || m_defensive) {
        return refuse();
    }
    // A tile that could make a quad is not taken for a triplet, even if it is a value honour.
    if (m_player->canCallQuad(tile)) {
        return refuse();
    }
    if (isValueHonour(tile)) {
        const std::shared_ptr<tov::mj::Game> game = m_player->game();
        // One reason is enough, for example a shanten of 1 alone or three honba alone. The null
        // test must stay ahead of honba(); without a game, that reason simply drops out.
        const bool worth = isTop() || seen(tile) >= 4 || m_player->shanten() == 1 || doraInMelds() >= 2
            || (game != nullptr && game->honba() >= 3);
        if (!worth) {
            return refuse();
        }
    } else if (!hasValueTriplet()) {
        return refuse();
    }
    const Tiles chosen = chooseCandidate(m_player->ponCandidates(tile), 0);
    return chosen.empty() ? refuse() : reply(tov::kCmdPon, chosen);
}

Command AIGentleMan::decideChi(const Tile* tile)
{
    if ((m_mode & kNeverAct) != 0 || tile == nullptr) {
        return refuse();
    }
    if ((m_mode & kAlwaysAct) != 0) {
        const Tiles forced = chooseCandidate(m_player->chiCandidates(tile), 0);
        if (!forced.empty()) {
            return reply(tov::kCmdChi, forced);
        }
    }
    // Unlike decidePon, there is no branch for the value of the offered tile, so an unforced chi
    // needs a value triplet already held.
    if (m_defensive || isLast() || !hasValueTriplet()) {
        return refuse();
    }
    const Tiles chosen = chooseCandidate(m_player->chiCandidates(tile), 0);
    return chosen.empty() ? refuse() : reply(tov::kCmdChi, chosen);
}

Command AIGentleMan::decideKan(const Tile* tile)
{
    // An open kan is called only with kAlwaysAct set and kNeverAct clear, so ordinary play refuses
    // it whatever the hand looks like.
    if ((m_mode & kNeverAct) != 0 || (m_mode & kAlwaysAct) == 0 || tile == nullptr) {
        return refuse();
    }
    const Tiles forced = chooseCandidate(m_player->kanCandidates(tile), weight(weight::kGroup));
    return forced.empty() ? refuse() : reply(tov::kCmdKan, forced);
}

Command AIGentleMan::decideAnkan(const Tile* tile)
{
    if ((m_mode & kNeverAct) != 0 || tile == nullptr) {
        return refuse();
    }
    if ((m_mode & kAlwaysAct) != 0) {
        const Tiles four = ankanTiles(tile);
        if (!four.empty()) {
            return reply(tov::kCmdAnkan, four);
        }
    }
    if (m_defensive) {
        return refuse();
    }
    // Last place skips the tests on standing, riichi and neighbours, leaving only m_defensive
    // above and an empty ankanTiles() below to refuse.
    if (!isLast()) {
        if (isTop()) {
            return refuse();
        }
        if (!m_player->isRiichi()) {
            if (m_riichiCount > 0) {
                return refuse();
            }
            // A number tile stays in the hand when a neighbour could use it: with four 5s and a 6
            // held, next(1) finds the 6 and the quad is refused. Honours skip this test.
            if (!tile->isHonor()) {
                const Tiles& hand = m_player->concealedTiles();
                const Tile* below = tile->next(-1);
                const Tile* above = tile->next(1);
                if ((below != nullptr && hand.contains(below))
                    || (above != nullptr && hand.contains(above))) {
                    return refuse();
                }
            }
        }
    }
    const Tiles four = ankanTiles(tile);
    return four.empty() ? refuse() : reply(tov::kCmdAnkan, four);
}

Command AIGentleMan::decideKakan(const Tile* tile)
{
    if ((m_mode & kNeverAct) != 0 || tile == nullptr) {
        return refuse();
    }
    const bool forced = (m_mode & kAlwaysAct) != 0;
    // Forcing lifts the tests on riichi and defence, but a matching pon must exist either way.
    if ((forced || (m_riichiCount == 0 && !m_defensive)) && m_player->findPonFor(tile) != nullptr) {
        Command answer(tov::kCmdKakan, 0);
        answer.addArg(tile->c_str());
        return answer;
    }
    return refuse();
}

} // namespace kren::server::ai
