#pragma once

// Turns a list of concealed tiles into one number, lower being better: the
// minimum shanten times the first weight, less the score of the best
// division met (complete groups, the head pair and every partial shape by
// its kind). The irregular forms (seven pairs, thirteen orphans) may lower the
// minimum but give no division score. Built on the stack for each scoring
// and dropped afterwards; it reads the weight table, it does not own it.
//
// By default it walks no division: the minimum comes from the shanten
// counter's suit tables and the best division's score from DivisionScorer,
// which scores exactly the divisions the walk reaches, suit by suit. Both
// give what the walk gives (Search::EveryDivision keeps the walk, for
// comparison and for hands the per-kind reading does not cover), but the
// counter's own results (flag, riichi discards, kan kinds) are left only by
// the walk.

#include "kren/server/ai/Weights.h"
#include "kren/server/bot/DivisionScorer.h"

#include "tov/mj/Player.h"
#include "tov/mj/Shanten.h"
#include "tov/mj/Tiles.h"

#include <cstdint>

namespace kren::server::bot {

class Evaluator : public tov::mj::Shanten {
public:
    static constexpr std::uint32_t kConcealedFlag = 1;
    // No hand holds more; a longer list is not divided, so that a
    // malformed hand from the server cannot make the count run away.
    static constexpr std::size_t kMaxTiles = 14;
    // The value of a list too long to divide: worse than any real hand.
    static constexpr int kUnreadable = 1 << 30;

    enum class Search { BySuits, EveryDivision };

    Evaluator(tov::mj::Player& player, const ai::Weights& weights, Search search = Search::BySuits);

    // Concealment (whether the irregular forms count) from the player's melds.
    int value(const tov::mj::Tiles& tiles);
    int value(const tov::mj::Tiles& tiles, bool concealed);

    int best() const { return m_best; }
    bool isConcealedHand() const override { return (m_evaluatorFlags & kConcealedFlag) != 0; }

protected:
    void onPartialsDone() override;

private:
    tov::mj::Player& m_player;
    const ai::Weights* m_weights;
    Search m_search;
    DivisionScorer m_scorer;
    std::uint32_t m_evaluatorFlags = 0;
    int m_best = 0;
};

} // namespace kren::server::bot
