/*
 * Checks how a listener turns a sound's position into pan and volume. Pan is the share of the
 * direction that lies along the listener's right-hand axis; volume falls in a straight line from 1
 * at the near distance to 0 at the far one, 1 and 50 by default. Distance 10 thus gives 1 - 9/49,
 * about 0.82.
 */
#include "sound/SoundListener.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vk::sound::SoundListener;
using vk::sound::SoundVector;

struct PlaceCase {
    const char* what;
    SoundVector position;
    float pan;
    float volume;
};

TEST(SoundListener, PlacesSoundsRightOfTheDefaultFacingOnPlusX)
{
    SoundListener listener;
    // The first sound lies on +X but so close to the ear that its direction is ignored. The
    // diagonal one is sqrt(18) = 4.24 away, so its pan is 3 / 4.24 = 0.707.
    const PlaceCase cases[] = {
        { "at the ear: centred", { 0.005f, 0, 0 }, 0.0f, 1.0f },
        { "to the right", { 10, 0, 0 }, 1.0f, 1.0f - 9.0f / 49.0f },
        { "to the left", { -10, 0, 0 }, -1.0f, 1.0f - 9.0f / 49.0f },
        { "in front", { 0, 0, 5 }, 0.0f, 1.0f - 4.0f / 49.0f },
        { "exactly near", { 1, 0, 0 }, 1.0f, 1.0f },
        { "exactly far", { 0, 0, -50 }, 0.0f, 0.0f },
        { "beyond far", { 100, 0, 0 }, 1.0f, 0.0f },
        { "diagonal", { 3, 0, 3 }, static_cast<float>(1 / std::sqrt(2.0)),
            1.0f - static_cast<float>((std::sqrt(18.0) - 1) / 49) },
    };
    for (const PlaceCase& c : cases) {
        // 9 lies outside both ranges, so an output that place() leaves unwritten fails the test.
        float pan = 9, volume = 9;
        listener.place(c.position, pan, volume);
        EXPECT_NEAR(pan, c.pan, 1e-5) << c.what;
        EXPECT_NEAR(volume, c.volume, 1e-5) << c.what;
    }
}

TEST(SoundListener, SetEarRangeWithTheDefaultsChangesNothing)
{
    SoundListener listener;
    float pan0, vol0, pan1, vol1;
    listener.place({ 7, 1, 2 }, pan0, vol0);
    listener.setRange(50.0f, 1.0f);
    listener.place({ 7, 1, 2 }, pan1, vol1);
    EXPECT_EQ(pan0, pan1);
    EXPECT_EQ(vol0, vol1);
    EXPECT_EQ(listener.farDistance(), 50.0f);
    EXPECT_EQ(listener.nearDistance(), 1.0f);
}

TEST(SoundListener, UpParallelToFrontCentresTheSoundInsteadOfNaN)
{
    SoundListener listener;
    // Parallel vectors have a zero cross product, so there is no right-hand axis to normalise;
    // volume depends on distance alone and still works.
    listener.setFacing({ 0, 0, 1 }, { 0, 0, 3 });
    float pan = 9, volume = 9;
    listener.place({ 4, 0, 0 }, pan, volume);
    EXPECT_EQ(pan, 0.0f);
    EXPECT_NEAR(volume, 1.0f - 3.0f / 49.0f, 1e-6);
    listener.setFacing({ 0, 0, 0 }, { 0, 1, 0 });
    listener.place({ 4, 0, 0 }, pan, volume);
    EXPECT_EQ(pan, 0.0f);
}

TEST(SoundListener, ATurnedListenerHearsTheSameSoundOnTheOtherSide)
{
    SoundListener listener;
    listener.setEar({ 10, 0, 0 });
    listener.setFacing({ 0, 0, -1 }, { 0, 1, 0 });
    float pan = 0, volume = 0;
    // The offset from the ear is +2 on X, and facing -Z puts the right-hand side on -X.
    listener.place({ 12, 0, 0 }, pan, volume);
    EXPECT_NEAR(pan, -1.0f, 1e-6);
}

} // namespace
