#pragma once

// The base computer player. It watches nothing (its table hooks do nothing)
// and decides everything by a weighted random choice over the hand
// evaluation: the discard is the tile whose removal leaves the best hand,
// adjusted by dora, honour and number weights and a small random term; every
// chance (win, riichi, kan, pon, chi) is taken with the percentage of its
// weight, and a call only when the hand it leaves is no worse.
//
// What a server could not accept is never answered: "tsumogiri" only when the
// discard is the drawn tile, "richi" only when the prompt offers it for that
// tile, and while in riichi the drawn tile is the discard.
//
// Threads: the update thread of the battle; nothing is locked.

#include "kren/server/ai/IAI.h"
#include "kren/server/ai/Weights.h"
#include "kren/server/bot/Evaluator.h"

#include "tov/mj/Player.h"

#include <cstdint>
#include <memory>
#include <random>

namespace kren::server::ai {

// A generator seeded from the system's random source (624 words).
std::mt19937 seedRandom();

class AIBot : public IAI {
public:
    // Bits of `mode`.
    static constexpr std::uint32_t kNeverAct = 1;
    static constexpr std::uint32_t kAlwaysAct = 2;
    static constexpr std::uint32_t kNeverRichi = 4;

    explicit AIBot(std::shared_ptr<tov::mj::Player> player);
    ~AIBot() override;

    void onKyokuStart(const tov::Command& /*command*/) override { }
    void onTileShown(const tov::Command& /*command*/) override { }
    void onTsumo(const tov::Command& /*command*/) override { }
    void onSutehai(const tov::Command& /*command*/) override { }
    void onRichi(const tov::Command& /*command*/) override { }
    void onHaipai(const tov::Command& /*command*/) override { }
    void onOpen(const tov::Command& /*command*/) override { }
    void onPoint(const tov::Command& /*command*/) override { }

    tov::Command answerCall(const tov::Command& prompt) override;
    tov::Command answerDiscard(const tov::Command& prompt) override;
    tov::Command answerTenpai(const tov::Command& prompt) override;

    void scoreDiscards(ScoreMap& scores, const tov::mj::Tiles& hand) override;
    int doraValue(const tov::mj::Tile* tile) override;
    const tov::mj::Tile* chooseDiscard() override;
    bool wants(int index) override;
    bool wantsRichi(const tov::mj::Tile* tile) override;
    int randomRange(int low, int high) override;
    int random(int n) override;
    tov::mj::Tiles chooseCandidate(const tov::mj::TilesList& candidates, int bias) override;
    bool isPass(const tov::Command& reply) override;

    tov::Command decideRon(const tov::mj::Tile* tile) override;
    tov::Command decidePon(const tov::mj::Tile* tile) override;
    tov::Command decideChi(const tov::mj::Tile* tile) override;
    tov::Command decideKan(const tov::mj::Tile* tile) override;
    tov::Command decideAnkan(const tov::mj::Tile* tile) override;
    tov::Command decideKakan(const tov::mj::Tile* tile) override;
    tov::Command decideTsumo() override;

    std::shared_ptr<tov::mj::Player> player() const { return m_player; }
    std::uint32_t mode() const { return m_mode; }
    void setMode(std::uint32_t mode) { m_mode = mode; }
    int weight(int index) const { return m_weights[static_cast<std::size_t>(index)]; }
    const Weights& weights() const { return m_weights; }
    // Tests replay a decision by seeding the engine.
    void seed(std::uint32_t value) { m_engine.seed(value); }
    // How the hand evaluations find the best division: by suits (the default), or
    // every division, the walk the suit search must agree with, which the
    // tests and the benchmark compare decisions and times against.
    void setEvaluatorSearch(bot::Evaluator::Search search) { m_evaluatorSearch = search; }

protected:
    // The player's concealed tiles less each tile of `used`, exact records.
    tov::mj::Tiles handWithout(const tov::mj::Tiles& used) const;
    // A reply without arguments, or with the tiles of a list as one argument.
    static tov::Command reply(std::int32_t id);
    static tov::Command reply(std::int32_t id, const tov::mj::Tiles& tiles);
    // The four concealed tiles of the tile's kind in hand order, when there
    // are four and the player may make them a concealed quad; else empty.
    tov::mj::Tiles ankanTiles(const tov::mj::Tile* tile) const;
    tov::Command ponLike(std::int32_t id, const tov::mj::TilesList& candidates, int bias);

    std::shared_ptr<tov::mj::Player> m_player;
    std::uint32_t m_mode = 0;
    Weights m_weights;
    std::mt19937 m_engine;
    bot::Evaluator::Search m_evaluatorSearch = bot::Evaluator::Search::BySuits;
};

} // namespace kren::server::ai
