// Whole games as the program plays them, in the window tests (see WholeGame.h). The games are
// played here up to a point, which keeps them well inside the time-out of a sanitized build on a
// busy machine; the slow label plays them whole from a release build
// (tests/kren/slow/WholeGameFullTest.cpp).

#include "WholeGame.h"

namespace {

using krentest::wholegame::WholeGame;

// The first hand of the two-hand game: pon, chi, the tsumo win and its result.
TEST_F(WholeGame, TheFirstHandFromTheLoginToItsResult)
{
    playTwoHands(Played::firstPart);
}

// The lost hand and its result (the final standings are the whole game's).
TEST_F(WholeGame, AHandTheLocalPlayerLosesAndItsResult)
{
    playALostHand(Played::firstPart);
}

// The closed quad with its replacement tile and indicator, up to the discard after it (the added
// quad and the exhaustive draw are the whole game's, in the release build's slow label).
TEST_F(WholeGame, AClosedQuadAndItsReplacementTile)
{
    playQuads(Played::closedQuad);
}

} // namespace
