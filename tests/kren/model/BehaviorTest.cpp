// Behaviours move a transform from `from` to `to` along a vertical arc with an end sound played
// once; model objects apply them with the context's frame time; model textures are looked up in the
// texture folder beside the model.

#include "../support/TestContext.h"

#include "kren/model/Behavior.h"
#include "kren/model/Model.h"
#include "kren/model/ModelObject.h"
#include "kren/model/ModelResource.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <utility>
#include <vector>

namespace {

using kren::model::Behavior;

struct Played {
    std::vector<std::pair<std::uint32_t, float>> sounds;
    // The returned callback holds a pointer to this object, so the Played must stay in place and
    // outlive each evaluate call that uses it.
    Behavior::SoundEffect function()
    {
        return [this](std::uint32_t id, float volume) { sounds.emplace_back(id, volume); };
    }
};

// Builds a move from the origin to (4, 2, -8) that also scales to 3. The three distances differ,
// so swapped axes would show: a quarter of the way is (1, 0.5, -2) before the arc is added.
Behavior move(double seconds, float arc)
{
    Behavior behavior;
    behavior.from.setPosition({ 0.0f, 0.0f, 0.0f });
    behavior.to.setPosition({ 4.0f, 2.0f, -8.0f });
    behavior.to.setUniformScale(3.0f);
    behavior.duration = seconds;
    behavior.arcHeight = arc;
    return behavior;
}

// The arc height and the end sound are both set, so the checks show that a zero duration skips
// them rather than that they were absent. Progress must read 1 even though there is no duration to
// divide by.
TEST(Behavior, WithoutDurationShowsTheTargetAtOnceAndNeverPlaysItsSound)
{
    Behavior behavior = move(0.0, 1.0f);
    behavior.endSoundId = 42;
    Played played;
    zek::math::ScaleLocator out;
    for (int i = 0; i < 3; ++i) {
        behavior.evaluate(out, zek::util::Duration::fromSeconds(0.1), played.function());
        EXPECT_EQ(out.getPosition(), glm::vec3(4.0f, 2.0f, -8.0f));
        EXPECT_FLOAT_EQ(out.getUniformScale(), 3.0f);
    }
    EXPECT_TRUE(played.sounds.empty());
    EXPECT_DOUBLE_EQ(behavior.progress(), 1.0);
}

TEST(Behavior, FollowsTheArcAndEndsExactlyOnTheTargetWithOneSound)
{
    Behavior behavior = move(1.0, 1.0f);
    behavior.endSoundId = 42;
    Played played;
    zek::math::ScaleLocator out;
    struct Step {
        double seconds; // frame time
        glm::vec3 position; // straight line plus the arc
        double progress;
        size_t sounds;
    };
    // The arc adds arcHeight * sin(pi * progress) to y: sin 45° = 0.70710678 at 0.25 and again at
    // 0.75, and 1 at the middle. The fourth step brings the time to 1.25 s, which is held at
    // progress 1; the fifth checks that the sound is not repeated.
    const Step steps[] = {
        { 0.25, { 1.0f, 0.5f + 0.70710678f, -2.0f }, 0.25, 0 },
        { 0.25, { 2.0f, 1.0f + 1.0f, -4.0f }, 0.5, 0 },
        { 0.25, { 3.0f, 1.5f + 0.70710678f, -6.0f }, 0.75, 0 },
        // Past the end: exactly `to`, no arc, the sound once.
        { 0.5, { 4.0f, 2.0f, -8.0f }, 1.0, 1 },
        { 0.25, { 4.0f, 2.0f, -8.0f }, 1.0, 1 },
    };
    for (const Step& step : steps) {
        behavior.evaluate(out, zek::util::Duration::fromSeconds(step.seconds), played.function());
        EXPECT_NEAR(out.getPosition().x, step.position.x, 1e-5f) << step.progress;
        EXPECT_NEAR(out.getPosition().y, step.position.y, 1e-5f) << step.progress;
        EXPECT_NEAR(out.getPosition().z, step.position.z, 1e-5f) << step.progress;
        EXPECT_DOUBLE_EQ(behavior.progress(), step.progress);
        EXPECT_EQ(played.sounds.size(), step.sounds) << step.progress;
    }
    // Compared exactly, unlike the steps above: at the end the target itself has to come out, not
    // an interpolation close to it.
    EXPECT_EQ(out.getPosition(), behavior.to.getPosition());
    ASSERT_FALSE(played.sounds.empty());
    EXPECT_EQ(played.sounds[0], std::make_pair(42u, 1.0f));
    // Playing the sound sets its id back to 0, which keeps later calls from playing it again. A
    // behaviour that is to be reused needs the id set anew.
    EXPECT_EQ(behavior.endSoundId, 0u);
    EXPECT_FLOAT_EQ(out.getUniformScale(), 3.0f);
}

TEST(Behavior, TimeScaleAndUnitStretchTheMove)
{
    // At scale 2 a two-second move takes two seconds of frames and ends with the fraction at 1.
    Behavior behavior = move(2.0, 0.0f);
    behavior.timeScale = 2.0;
    zek::math::ScaleLocator out;
    // An empty callback is enough here, as move() sets no end sound.
    behavior.evaluate(out, zek::util::Duration::fromSeconds(1.0), {});
    EXPECT_DOUBLE_EQ(behavior.progress(), 0.5);
    EXPECT_NEAR(out.getPosition().x, 2.0f, 1e-6f);
    behavior.evaluate(out, zek::util::Duration::fromSeconds(1.0), {});
    EXPECT_DOUBLE_EQ(behavior.progress(), 1.0);
    EXPECT_DOUBLE_EQ(behavior.elapsed, 2.0);
    // The scale was set to 2 and reads 1 once the move has ended, so evaluate changes this field
    // and a second run cannot count on the old value.
    EXPECT_DOUBLE_EQ(behavior.timeScale, 1.0);
}

TEST(Behavior, RotationIsInterpolatedSpherically)
{
    Behavior behavior = move(1.0, 0.0f);
    // This setter takes rotation and position together, so the position from move() is passed back
    // in to keep it. Half of the 90° turn about y is the 45° expected below.
    behavior.to.setRotationAndPosition(
        glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)), behavior.to.getPosition());
    zek::math::ScaleLocator out;
    behavior.evaluate(out, zek::util::Duration::fromSeconds(0.5), {});
    EXPECT_NEAR(glm::degrees(glm::angle(out.getRotation())), 45.0f, 1e-3f);
}

TEST(ModelTexturePath, IsTheModelsDirectoryThenTheFolderAndTheName)
{
    struct Case {
        const char* model;
        const char* folder;
        const char* name;
        const char* expected;
    };
    // The model's file name is dropped, the folder and the name are appended, and the ending
    // becomes .bin. The second case also turns backslashes into forward slashes; the last one has
    // a single directory: "d/m.tmmdlx" with "f" and "a" gives "d/f/a.bin".
    const Case cases[] = {
        { "resource/model/mdl001a/mdl001a.tmmdlx", "tex003", "face",
            "resource/model/mdl001a/tex003/face.bin" },
        { "resource\\map\\map000a\\map000a.tmmdlx", "tex001", "floor",
            "resource/map/map000a/tex001/floor.bin" },
        { "d/m.tmmdlx", "f", "a", "d/f/a.bin" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kren::model::texturePath(c.model, c.folder, c.name), c.expected) << c.model;
    }
}

class SoundRecordingObject : public kren::model::ModelObject {
public:
    using ModelObject::ModelObject;
    std::vector<std::uint32_t> sounds;

protected:
    // Replaces the playing of the sound, so the test needs no audio. Only the id is kept and the
    // volume is dropped.
    void playSoundEffect(std::uint32_t id, float) override { sounds.push_back(id); }
};

TEST(GameModelObject, MovesAlongItsBehaviourWithTheFrameTime)
{
    const auto context = krentest::makeContext();
    context->setFixedFrameRate(4.0); // a quarter of a second per frame
    // Run once so that the context has its frame time before the first onUpdate. The loop does not
    // call it again; each onUpdate reads the same quarter second.
    context->updateFrame();
    auto object = std::make_shared<SoundRecordingObject>(context);
    auto behavior = std::make_shared<Behavior>(move(1.0, 0.0f));
    behavior->endSoundId = 7;
    object->setBehavior(behavior);
    // One quarter of the 4 units per frame gives x = 1, 2, 3, 4. The fifth frame lies past the end
    // and must leave x at 4 without a second sound.
    for (int frame = 1; frame <= 5; ++frame) {
        object->onUpdate(context);
        const float x = std::min(frame, 4) * 1.0f;
        EXPECT_NEAR(object->locator().getPosition().x, x, 1e-5f) << frame;
    }
    EXPECT_EQ(object->sounds, std::vector<std::uint32_t> { 7 });
    EXPECT_FLOAT_EQ(object->locator().getUniformScale(), 3.0f);

    // Without the behaviour the transform stays where it was left.
    object->clearBehavior();
    // A position away from the path; if the behaviour were still applied, onUpdate would put x
    // back to 4.
    object->locator().setPosition({ 9.0f, 9.0f, 9.0f });
    object->onUpdate(context);
    EXPECT_EQ(object->locator().getPosition(), glm::vec3(9.0f));
    context->finalize();
}

TEST(GameModelObject, LoadModelNeedsTheContextAndIsNotReadyBeforeTheLoad)
{
    auto context = krentest::makeContext();
    auto object = std::make_shared<kren::model::ModelObject>(context);
    EXPECT_FALSE(object->isModelReady());
    // True means only that the load was accepted: the resource object exists at once, while the
    // model stays not ready.
    ASSERT_TRUE(object->loadModel("resource/model/none/none.tmmdlx", "tex000"));
    ASSERT_TRUE(object->resource());
    EXPECT_EQ(object->resource()->textureFolder(), "tex000");
    EXPECT_FALSE(object->isModelReady());
    object->applyModel(); // nothing to bind yet
    EXPECT_FALSE(object->model());
    context->finalize();
    context.reset();
    // An object without a context can be built, but loadModel then returns false and leaves no
    // resource behind.
    auto orphan = std::make_shared<kren::model::ModelObject>(std::shared_ptr<kren::framework::Context>());
    EXPECT_FALSE(orphan->loadModel("resource/model/none/none.tmmdlx", "tex000"));
    EXPECT_FALSE(orphan->resource());
}

} // namespace
