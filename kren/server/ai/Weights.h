#pragma once

// The base computer player's weight table: the scores its hand evaluation
// gives to shapes, the discard scores of single tiles, and the percentages
// with which it takes each chance. Indices name the entries.

#include <array>

namespace kren::server::ai {

using Weights = std::array<int, 27>;

namespace weight {
constexpr int kShanten = 0; // multiplier of the minimum shanten
constexpr int kGroup = 1; // one complete group; bias of the open-kan choice
constexpr int kPair = 3; // the head pair, and a pair among the partial shapes
constexpr int kTwoSided = 4;
constexpr int kClosed = 5;
constexpr int kEdge = 6;
constexpr int kDora = 7; // per dora copy of a discard
constexpr int kHonour = 8; // dragon, prevalent wind, seat wind
constexpr int kNumberBase = 8; // kNumberBase + n: number tile n
constexpr int kRandomBound = 18; // the random term of a discard score is below this
constexpr int kRichi = 19;
constexpr int kTsumo = 20;
constexpr int kRon = 21;
constexpr int kAnkan = 22;
constexpr int kKakan = 23;
constexpr int kPon = 24;
constexpr int kChi = 25;
constexpr int kKan = 26;
} // namespace weight

Weights makeDefaultWeights();

} // namespace kren::server::ai
