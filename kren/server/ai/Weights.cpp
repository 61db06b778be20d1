#include "kren/server/ai/Weights.h"

namespace kren::server::ai {

Weights makeDefaultWeights()
{
    return Weights {
        100000, // minimum shanten
        10000, // complete group
        10000, // not read
        4000, // pair
        6000, // two-sided
        5000, // closed
        3000, // edge
        300, // dora copy
        100, // honour
        0, 100, 200, 200, 200, 200, 200, 100, 0, // numbers 1 to 9
        100, // random bound
        100, // riichi
        100, // tsumo
        100, // ron
        100, // ankan
        100, // kakan
        30, // pon
        10, // chi
        10, // open kan
    };
}

} // namespace kren::server::ai
