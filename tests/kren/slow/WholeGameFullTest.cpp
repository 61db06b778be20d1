// The games played whole (see tests/kren/gl/WholeGame.h), from a release build on the
// release stage's display; the window tests of the sanitized builds play each up to a point
// (tests/kren/gl/WholeGameTest.cpp).

#include "../gl/WholeGame.h"

namespace {

class WholeGameFull : public krentest::wholegame::WholeGame { };

TEST_F(WholeGameFull, TwoHandsFromTheLoginToTheFinalStandings)
{
    playTwoHands();
}

TEST_F(WholeGameFull, AHandTheLocalPlayerLoses)
{
    playALostHand();
}

TEST_F(WholeGameFull, QuadsTheirReplacementTilesAndAnExhaustiveDraw)
{
    playQuads();
}

} // namespace
