/*
 * Answers the server's prompts for a computer player by combining hand evaluation with weighted
 * chance. answerCall and answerDiscard pick out what a prompt offers and hand it to the decide
 * methods, which first ask wants for a percentage roll and then, for calls, let chooseCandidate
 * compare hands. Evaluation scores run downward: the lowest score is the best hand, both for
 * discards and for calls. The decide and choose methods are virtual, so a derived player can
 * replace one judgement and keep the prompt handling. Every roll draws from the one engine, so
 * adding, dropping or reordering a roll changes all later decisions under a fixed seed.
 */
#include "kren/server/ai/AIBot.h"

#include "kren/server/bot/Evaluator.h"

#include "tov/mj/Game.h"

#include <algorithm>
#include <array>

namespace kren::server::ai {

using tov::Command;
using tov::mj::Tile;
using tov::mj::Tiles;
using tov::mj::TilesList;

// Fills the engine's whole state from the random source; a single 32-bit seed could reach at most
// 2^32 different sequences. std::ref is needed because std::random_device cannot be copied into
// std::generate.
std::mt19937 seedRandom()
{
    std::random_device source;
    std::array<std::uint32_t, std::mt19937::state_size> words {};
    std::generate(words.begin(), words.end(), std::ref(source));
    std::seed_seq sequence(words.begin(), words.end());
    return std::mt19937(sequence);
}

// The player must not be null, because the decision methods dereference it without a check.
AIBot::AIBot(std::shared_ptr<tov::mj::Player> player)
    : m_player(std::move(player))
    , m_weights(makeDefaultWeights())
    , m_engine(seedRandom())
{
}

AIBot::~AIBot() = default;

Command AIBot::reply(std::int32_t id)
{
    return Command(id, 0);
}

Command AIBot::reply(std::int32_t id, const Tiles& tiles)
{
    Command answer(id, 0);
    answer.addArgString(tiles.toString());
    return answer;
}

Tiles AIBot::handWithout(const Tiles& used) const
{
    Tiles rest = m_player->concealedTiles();
    rest.removeAll(used, true);
    return rest;
}

// Takes the first offer that matches, in the order win, kan, chi, pon, and that branch's answer is
// final. A tile that is missing or unknown is refused before any roll is made.
Command AIBot::answerCall(const Command& prompt)
{
    const Tile* offered = tov::mj::parseTile(prompt.getArg(0));
    if (offered == nullptr || offered->isUnknown()) {
        return reply(tov::kCmdNo);
    }
    if (prompt.hasNameArg(tov::kCmdRon)) {
        return decideRon(offered);
    }
    if (prompt.hasNameArg(tov::kCmdKan)) {
        return decideKan(offered);
    }
    if (prompt.hasNameArg(tov::kCmdChi)) {
        return decideChi(offered);
    }
    if (prompt.hasNameArg(tov::kCmdPon)) {
        return decidePon(offered);
    }
    return reply(tov::kCmdNo);
}

// Tries a win first, then a quad, then a plain discard; a pass from one step falls through to the
// next. The discard is chosen before the quads because only a quad of that tile's kind is
// considered.
Command AIBot::answerDiscard(const Command& prompt)
{
    if (prompt.hasNameArg(tov::kCmdTsumo)) {
        Command won = decideTsumo();
        if (!isPass(won)) {
            return won;
        }
    }
    const Tile* tile = chooseDiscard();
    // A hand in riichi may only let the drawn tile go (or make a quad of it).
    const Tile* drawn = m_player->drawnTile();
    if (m_player->isRiichi() && drawn != nullptr && !drawn->isUnknown()
        && m_player->concealedTiles().containsExact(drawn)) {
        tile = drawn;
    }
    if (tile == nullptr) {
        return reply(tov::kCmdNo);
    }
    if (prompt.hasNameArg(tov::kCmdAnkan)) {
        Command quad = decideAnkan(tile);
        if (!isPass(quad)) {
            return quad;
        }
    }
    if (prompt.hasNameArg(tov::kCmdKakan)) {
        Command quad = decideKakan(tile);
        if (!isPass(quad)) {
            return quad;
        }
    }
    Command answer(tov::kCmdSutehai, 0);
    answer.addArg(tile->c_str());
    // Compares records, not kinds, so a different record of the same kind is not announced as the
    // drawn tile.
    if (tile == drawn) {
        answer.addNameArg(tov::kCmdTsumogiri);
    }
    std::string offered;
    // The offer is checked before wantsRichi, so no roll is spent on a riichi the prompt does not
    // allow for this tile.
    if (prompt.get("richi", offered) && Tiles(offered).contains(tile) && wantsRichi(tile)) {
        answer.addNameArg(tov::kCmdRichi);
    }
    return answer;
}

Command AIBot::answerTenpai(const Command& /*prompt*/)
{
    // Declaring tenpai on a hand that is not ready is a false declaration the
    // server refuses.
    return reply(m_player->isTenpai() ? tov::kCmdTenpai : tov::kCmdNoten);
}

// Counts the tile once for each match in the dora list and once more for being red, so a red tile
// that is dora once is worth 2. Without a game only the red tile counts.
int AIBot::doraValue(const Tile* tile)
{
    if (tile == nullptr) {
        return 0;
    }
    const std::shared_ptr<tov::mj::Game> game = m_player->game();
    int value = game != nullptr ? game->dora().count(tile) : 0;
    return value + (tile->isRed() ? 1 : 0);
}

// Scores each distinct record by the hand left without it, then adds what giving up the tile
// costs. Since the lowest score is discarded, a positive weight makes a tile more likely to be
// kept.
void AIBot::scoreDiscards(ScoreMap& scores, const Tiles& hand)
{
    scores.clear();
    bot::Evaluator evaluator(*m_player, m_weights, m_evaluatorSearch);
    const bool concealed = m_player->isConcealed();
    for (const Tile* tile : hand.uniqueExact()) {
        Tiles rest = hand;
        rest.remove(tile, true);
        int score = evaluator.value(rest, concealed);
        score += doraValue(tile) * weight(weight::kDora);
        score += random(weight(weight::kRandomBound));
        if (tile->isHonor()) {
            if (tile->isDragon()) {
                score += weight(weight::kHonour);
            } else {
                // The two wind tests are separate, so a wind that is both round and seat wind gets
                // the honour weight twice.
                if (tile->sameKind(m_player->roundWind())) {
                    score += weight(weight::kHonour);
                }
                if (tile->sameKind(m_player->seatWind())) {
                    score += weight(weight::kHonour);
                }
            }
        } else {
            score += weight(weight::kNumberBase + tile->number());
        }
        scores[tile] = score;
    }
}

const Tile* AIBot::chooseDiscard()
{
    ScoreMap scores;
    scoreDiscards(scores, m_player->concealedTiles());
    const Tile* chosen = nullptr;
    int lowest = 0;
    // The map runs in tile-table order, so a tie keeps the earlier record.
    for (const auto& [tile, score] : scores) {
        if (chosen == nullptr || score < lowest) {
            chosen = tile;
            lowest = score;
        }
    }
    return chosen;
}

// random(100) gives 0 to 99, so a weight of 30 succeeds on 0 to 29, which is 30 percent; 0 never
// succeeds and 100 always does. When both mode bits are set, kNeverAct wins.
bool AIBot::wants(int index)
{
    if ((m_mode & kNeverAct) != 0) {
        return false;
    }
    if ((m_mode & kAlwaysAct) != 0) {
        return true;
    }
    return random(100) < weight(index);
}

bool AIBot::wantsRichi(const Tile* tile)
{
    if ((m_mode & kNeverRichi) != 0 || tile == nullptr || m_player->isRiichi()) {
        return false;
    }
    if (!m_player->isConcealed() || !wants(weight::kRichi)) {
        return false;
    }
    return m_player->riichiDiscards().contains(tile);
}

// An empty range returns low, because std::uniform_int_distribution requires low <= high.
// random(0) therefore becomes randomRange(0, -1) and gives 0.
int AIBot::randomRange(int low, int high)
{
    if (high < low) {
        return low;
    }
    std::uniform_int_distribution<int> distribution(low, high);
    return distribution(m_engine);
}

int AIBot::random(int n)
{
    return randomRange(0, n - 1);
}

// Returns the tiles whose removal leaves the lowest value, or an empty list when none reaches the
// threshold. With a present value of 40 and bias 0, candidates worth 42, 40 and 38 are rejected,
// taken and taken, so the last is returned; on equal values the later candidate wins.
Tiles AIBot::chooseCandidate(const TilesList& candidates, int bias)
{
    bot::Evaluator evaluator(*m_player, m_weights, m_evaluatorSearch);
    int threshold = evaluator.value(m_player->concealedTiles()) + bias;
    Tiles best;
    for (const Tiles& candidate : candidates) {
        // Passes false for the concealed state because a call opens the hand.
        const int v = evaluator.value(handWithout(candidate), false);
        if (v <= threshold) {
            best = candidate;
            threshold = v;
        }
    }
    return best;
}

bool AIBot::isPass(const Command& answer)
{
    return answer.id() == tov::kCmdNo;
}

Command AIBot::decideRon(const Tile* /*tile*/)
{
    return reply(wants(weight::kRon) ? tov::kCmdRon : tov::kCmdNo);
}

Command AIBot::decideTsumo()
{
    return reply(wants(weight::kTsumo) ? tov::kCmdTsumo : tov::kCmdNo);
}

Command AIBot::ponLike(std::int32_t id, const TilesList& candidates, int bias)
{
    const Tiles chosen = chooseCandidate(candidates, bias);
    return chosen.empty() ? reply(tov::kCmdNo) : reply(id, chosen);
}

Command AIBot::decidePon(const Tile* tile)
{
    if (!wants(weight::kPon)) {
        return reply(tov::kCmdNo);
    }
    return ponLike(tov::kCmdPon, m_player->ponCandidates(tile), 0);
}

Command AIBot::decideChi(const Tile* tile)
{
    if (!wants(weight::kChi)) {
        return reply(tov::kCmdNo);
    }
    return ponLike(tov::kCmdChi, m_player->chiCandidates(tile), 0);
}

Command AIBot::decideKan(const Tile* tile)
{
    if (!wants(weight::kKan)) {
        return reply(tov::kCmdNo);
    }
    // The group weight shifts the threshold, so with a positive weight a kan may leave a hand
    // scoring up to that much higher.
    return ponLike(tov::kCmdKan, m_player->kanCandidates(tile), weight(weight::kGroup));
}

Tiles AIBot::ankanTiles(const Tile* tile) const
{
    Tiles four;
    if (tile == nullptr) {
        return four;
    }
    // Stops collecting at four, so the size test below means exactly one full set of the kind.
    for (const Tile* held : m_player->concealedTiles()) {
        if (held->sameKind(tile) && four.size() < 4) {
            four.add(held);
        }
    }
    if (four.size() != 4 || !m_player->canAnkan(four)) {
        four.clear();
    }
    return four;
}

Command AIBot::decideAnkan(const Tile* tile)
{
    if (!wants(weight::kAnkan)) {
        return reply(tov::kCmdNo);
    }
    const Tiles four = ankanTiles(tile);
    return four.empty() ? reply(tov::kCmdNo) : reply(tov::kCmdAnkan, four);
}

// Needs an existing pon of the tile's kind to extend; the answer names only the added tile.
Command AIBot::decideKakan(const Tile* tile)
{
    if (!wants(weight::kKakan)) {
        return reply(tov::kCmdNo);
    }
    if (tile == nullptr || m_player->findPonFor(tile) == nullptr) {
        return reply(tov::kCmdNo);
    }
    Command answer(tov::kCmdKakan, 0);
    answer.addArg(tile->c_str());
    return answer;
}

} // namespace kren::server::ai
