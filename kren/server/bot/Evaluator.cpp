/*
 * Scores a tile list as the shanten weight times its minimum shanten, less its best division
 * score, so lower is better. value() first asks the suit tables and the suit scorer; if either
 * declines, it falls back to the full count, whose walk reports divisions through
 * onPartialsDone(). Both routes leave the winning score in m_best, which starts afresh with each
 * readable list.
 */
#include "kren/server/bot/Evaluator.h"

#include "tov/mj/PartialShape.h"

#include <algorithm>

namespace kren::server::bot {

Evaluator::Evaluator(tov::mj::Player& player, const ai::Weights& weights, Search search)
    : Shanten(player)
    , m_player(player)
    , m_weights(&weights)
    , m_search(search)
    , m_scorer(weights)
{
}

int Evaluator::value(const tov::mj::Tiles& tiles)
{
    return value(tiles, m_player.isConcealed());
}

int Evaluator::value(const tov::mj::Tiles& tiles, bool concealed)
{
    if (tiles.size() > kMaxTiles) {
        return kUnreadable;
    }
    // isConcealedHand() answers from this bit, so it must match the argument before count() runs.
    m_evaluatorFlags = concealed ? (m_evaluatorFlags | kConcealedFlag) : (m_evaluatorFlags & ~kConcealedFlag);
    m_best = 0;
    const int shanten = (*m_weights)[ai::weight::kShanten];
    if (m_search == Search::BySuits) {
        const int least = tableMinimum(tiles, concealed);
        int best = 0;
        if (least != kNotCounted && m_scorer.best(tiles, best)) {
            m_best = best;
            return shanten * least - m_best;
        }
    }
    const int minimum = count(tiles);
    // With a shanten weight of 100, a minimum of 2 and a best division of 30, the value is 170.
    return shanten * minimum - m_best;
}

void Evaluator::onPartialsDone()
{
    Shanten::onPartialsDone();
    const ai::Weights& w = *m_weights;
    int score = hasPair() ? w[ai::weight::kPair] : 0;
    score += w[ai::weight::kGroup] * static_cast<int>(melds().size());
    for (const tov::mj::PartialShape& shape : partials()) {
        switch (shape.shape) {
        case tov::mj::PartialShape::kPair:
            score += w[ai::weight::kPair];
            break;
        case tov::mj::PartialShape::kTwoSided:
            score += w[ai::weight::kTwoSided];
            break;
        case tov::mj::PartialShape::kGap:
            score += w[ai::weight::kClosed];
            break;
        case tov::mj::PartialShape::kEdge:
            score += w[ai::weight::kEdge];
            break;
        default:
            break;
        }
    }
    // The maximum starts from the 0 set in value(), so a division scoring below zero never counts.
    m_best = std::max(m_best, score);
}

} // namespace kren::server::bot
