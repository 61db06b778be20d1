// Submission rules of a renderable: visible and hidden switches, the skip flag.

#include "RecordingGl.h"

#include "engine/render/RenderParam.h"
#include "engine/render/Renderable.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

using namespace zek::render;

namespace {

// Counts the draws that render() lets through, which shows whether a submission reached the
// object.
class Counting : public Renderable {
public:
    void draw(Renderer&, const RenderParam&) override { ++draws; }
    int draws = 0;
};

TEST(Renderable, SubmitsOnlyWhenVisibleNotHiddenAndNotSkipped)
{
    // Declared before the renderer, so it is destroyed after it and still takes the calls of its
    // destructor.
    qvtest::RecordingGl gl;
    Renderer renderer(nullptr, gl.table);
    auto object = std::make_shared<Counting>();
    RenderParam param;
    EXPECT_TRUE(object->render(renderer, param));
    EXPECT_EQ(object->draws, 1);

    // Each switch is set back before the next is tried, so every refusal has exactly one cause.
    object->setHidden(true);
    EXPECT_FALSE(object->render(renderer, param));
    object->setHidden(false);
    object->setVisible(false);
    EXPECT_FALSE(object->render(renderer, param));
    object->setVisible(true);
    param.setSkipFlags(RenderParam::skipSubmit);
    EXPECT_FALSE(object->render(renderer, param));
    // Still 1 from the first submission: none of the three refusals reached draw().
    EXPECT_EQ(object->draws, 1);
}

TEST(Renderable, RenderingAnObjectNoSharedPointerOwnsIsAProgrammingError)
{
    qvtest::RecordingGl gl;
    Renderer renderer(nullptr, gl.table);
    // Lives on the stack without a shared owner, so render() can't obtain a shared pointer to it
    // and throws.
    Counting loose;
    EXPECT_THROW(loose.render(renderer, RenderParam()), std::bad_weak_ptr);
}

} // namespace
