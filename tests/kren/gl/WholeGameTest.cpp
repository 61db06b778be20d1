// Whole games as the program plays them, in the window tests (see WholeGame.h). The games are
// played here up to a point, which keeps them well inside the time-out of a sanitized build on a
// busy machine; the slow label plays them whole from a release build
// (tests/kren/slow/WholeGameFullTest.cpp).

#include "WholeGame.h"

namespace {

using krentest::wholegame::WholeGame;

// The first hand's calls: pon, and chi with the pick of its set, up to the discard after it. The
// tsumo win and its result that follow are played in the release build's slow label; under the
// sanitizers a tsumo prompt's answer is the battle tests' and a win's result the result panel's.
TEST_F(WholeGame, TheFirstHandsCallsFromTheLogin)
{
    playTwoHands(Played::part);
}

// The lost hand and its result (the final standings are the whole game's).
TEST_F(WholeGame, AHandTheLocalPlayerLosesAndItsResult)
{
    playALostHand(Played::part);
}

// The closed quad with its replacement tile and indicator, up to the discard after it (the added
// quad and the exhaustive draw are the whole game's, in the release build's slow label).
TEST_F(WholeGame, AClosedQuadAndItsReplacementTile)
{
    playQuads(Played::part);
}

} // namespace
