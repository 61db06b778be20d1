/*
 * Exercises how a ComponentNode visits, edits and draws its children, with a text log as the only
 * witness. Probes write a line to a shared Log when they are updated, sent an event, drawn or
 * destroyed, so one expected vector fixes both which nodes were reached and in what order. Family
 * builds the usual tree, and a test plants an action in a probe to change the child list while a
 * walk is in progress. The rendering tests pass the same probes through a renderer that counts
 * submissions.
 */
#include "engine/event/Event.h"
#include "engine/framework/ComponentNode.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "../support/NullGl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zek;
using framework::Component;
using framework::ComponentNode;
using testing::ElementsAre;

namespace {

using Log = std::vector<std::string>;

// A node that logs its hooks and draws, and runs an optional action in onUpdate.
class Probe : public ComponentNode {
public:
    // Keeps only the address of the log, and the destructor writes to it, so the log must outlive
    // every probe made with it.
    Probe(std::string name, Log& log) : m_name(std::move(name)), m_log(&log) { }
    ~Probe() override { m_log->push_back("~" + m_name); }

    // The name is logged before the action runs, so whatever the action logs follows its own node:
    // "a", then "event p".
    void onUpdate(std::shared_ptr<framework::Context>) override
    {
        m_log->push_back(m_name);
        if (action) {
            action();
        }
    }
    void onEvent(std::shared_ptr<event::Event>) override { m_log->push_back("event " + m_name); }
    void draw(render::Renderer&, const render::RenderParam&) override { m_log->push_back("draw " + m_name); }

    // Empty by default. An action that owned its own probe through a shared_ptr would form a cycle
    // and keep it alive, so the tests capture references or a raw pointer.
    std::function<void()> action;

private:
    std::string m_name;
    Log* m_log;
};

std::shared_ptr<Probe> probe(const std::string& name, Log& log) { return std::make_shared<Probe>(name, log); }

// parent with children a, b, c.
struct Family {
    // Must stay the first member: it is then constructed before the probes take its address and
    // destroyed after their destructors have written to it. A copied Family would still log into
    // the original.
    Log log;
    std::shared_ptr<Probe> parent = probe("p", log);
    std::shared_ptr<Probe> a = probe("a", log);
    std::shared_ptr<Probe> b = probe("b", log);
    std::shared_ptr<Probe> c = probe("c", log);
    Family()
    {
        parent->addChild(a);
        parent->addChild(b);
        parent->addChild(c);
    }
    void update()
    {
        log.clear();
        // A null context will do here because Probe::onUpdate ignores its argument.
        parent->update(nullptr);
    }
};

} // namespace

TEST(ComponentNode, NodeWithoutChildrenVisitsNothing)
{
    auto node = std::make_shared<ComponentNode>();
    int calls = 0;
    node->forEachChild([&](Component&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(node->cursor(), 0u);
}

// A node comes before its children and a whole subtree before the next sibling, so a1 falls
// between a and b.
TEST(ComponentNode, UpdateAndDispatchArePreOrder)
{
    Family f;
    auto grandchild = probe("a1", f.log);
    f.a->addChild(grandchild);
    f.update();
    EXPECT_THAT(f.log, ElementsAre("p", "a", "a1", "b", "c"));
    f.log.clear();
    f.parent->dispatchEvent(std::make_shared<event::Event>());
    EXPECT_THAT(f.log, ElementsAre("event p", "event a", "event a1", "event b", "event c"));
}

// Each row changes the list from inside one child's update; the log is the
// order of visits in that walk.
struct WalkCase {
    const char* name;
    // The actions installed here capture f by reference, which binds to the caller's Family and
    // not to the parameter, so they remain valid after arrange has returned.
    std::function<void(Family&)> arrange;
    Log expected;
};

TEST(ComponentNode, ListChangesDuringAWalk)
{
    const std::vector<WalkCase> cases = {
        { "child appended during the walk is visited after the others",
          [](Family& f) {
              f.a->action = [&f] { f.parent->addChild(probe("d", f.log)); };
          },
          { "p", "a", "b", "c", "d" } },
        { "removing an earlier sibling while b runs: b not repeated, c next",
          [](Family& f) { f.b->action = [&f] { f.parent->removeChild(f.a.get()); }; },
          { "p", "a", "b", "c" } },
        { "a child removing itself: its successor is neither skipped nor repeated",
          [](Family& f) { f.a->action = [&f] { f.parent->removeChild(f.a.get()); }; },
          { "p", "a", "b", "c" } },
        { "the middle child removing itself",
          [](Family& f) { f.b->action = [&f] { f.parent->removeChild(f.b.get()); }; },
          { "p", "a", "b", "c" } },
        { "removing a later sibling: it is not reached",
          [](Family& f) { f.a->action = [&f] { f.parent->removeChild(f.b.get()); }; },
          { "p", "a", "c" } },
        { "removing itself and its successor",
          [](Family& f) {
              // By the second removal the running child has already left the list, so the walk has
              // to find c without either a or b to go by.
              f.a->action = [&f] {
                  f.parent->removeChild(f.a.get());
                  f.parent->removeChild(f.b.get());
              };
          },
          { "p", "a", "c" } },
        { "removeAllChildren ends the walk after the current call",
          [](Family& f) { f.b->action = [&f] { f.parent->removeAllChildren(); }; },
          { "p", "a", "b" } },
        { "an update that dispatches to its parent does not disturb the walk",
          [](Family& f) { f.a->action = [&f] { f.parent->dispatchEvent(std::make_shared<event::Event>()); }; },
          { "p", "a", "event p", "event a", "event b", "event c", "b", "c" } },
        { "a removal inside a nested walk corrects the outer walk too",
          [](Family& f) {
              // The outer walk is at b when the inner one starts again from the front and removes
              // a. The inner callback only compares addresses and logs nothing, so the expected
              // log shows the outer walk alone, which must still reach c once.
              f.b->action = [&f] {
                  f.parent->forEachChild([&f](Component& child) {
                      if (&child == f.a.get()) {
                          f.parent->removeChild(f.a.get());
                      }
                  });
              };
          },
          { "p", "a", "b", "c" } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh tree for each row, since actions and removals would otherwise carry over.
        Family f;
        row.arrange(f);
        f.update();
        // Destructor lines of removed children come from the family's own
        // references, not from the walk; ignore them here.
        Log visits;
        for (const auto& line : f.log) {
            if (line[0] != '~') {
                visits.push_back(line);
            }
        }
        EXPECT_EQ(visits, row.expected);
        // The cursor is back at 0 after each walk, including those that emptied the list or had
        // another walk nested in them.
        EXPECT_EQ(f.parent->cursor(), 0u);
    }
}

// Family is not used here: its own pointers would keep the child alive and hide the effect. The
// running lambda is stored in the child, so destroying the child inside removeChild would pull the
// captures away from under it.
TEST(ComponentNode, ChildRemovedInItsOwnCallbackLivesUntilItReturns)
{
    Log log;
    auto parent = probe("p", log);
    bool aliveAfterRemoval = false;
    {
        auto child = probe("a", log);
        Probe* raw = child.get();
        child->action = [&, raw] {
            parent->removeChild(raw);
            // Only the walk's copy holds it now.
            aliveAfterRemoval = std::find(log.begin(), log.end(), "~a") == log.end();
        };
        // Moving gives up the test's reference, so the local variable does not prolong the child's
        // life.
        parent->addChild(std::move(child));
    }
    parent->update(nullptr);
    EXPECT_TRUE(aliveAfterRemoval);
    // "~a" comes once update has let go of the child. "~p" is absent because the parent still
    // exists at this point.
    EXPECT_THAT(log, ElementsAre("p", "a", "~a"));
}

TEST(ComponentNode, ChildAccessAndRemoval)
{
    Family f;
    EXPECT_EQ(f.parent->getChild(1), f.b);
    // Index 3 is one past the last of three children and gives null.
    EXPECT_EQ(f.parent->getChild(3), nullptr);
    auto stranger = probe("x", f.log);
    EXPECT_FALSE(f.parent->removeChild(stranger.get()));
    EXPECT_EQ(f.parent->childCount(), 3u);
    EXPECT_TRUE(f.parent->removeChild(f.b.get()));
    // Removal closes the gap: c moves from index 2 to index 1.
    EXPECT_EQ(f.parent->getChild(1), f.c);
    // Only the first of duplicate entries goes.
    f.parent->addChild(f.a);
    // The list is a, c, a before this call and c, a after it.
    EXPECT_TRUE(f.parent->removeChild(f.a.get()));
    EXPECT_EQ(f.parent->getChild(0), f.c);
    EXPECT_EQ(f.parent->getChild(1), f.a);
    f.parent->removeAllChildren();
    EXPECT_EQ(f.parent->childCount(), 0u);
}

// The predicate accepts three nodes on purpose. Accepting the parent would expose a search that
// starts with the node itself, and accepting b shows that a1, one level deeper but under an
// earlier sibling, wins. The asked list also proves that the search stops at the first match.
TEST(ComponentNode, FindChildIsDepthFirstAndSkipsTheNodeItself)
{
    Family f;
    auto a1 = probe("a1", f.log);
    f.a->addChild(a1);
    std::vector<const Component*> asked;
    auto found = f.parent->findChild([&](std::shared_ptr<Component> c) {
        asked.push_back(c.get());
        return c == a1 || c == f.b || c == f.parent;
    });
    EXPECT_EQ(found, a1);
    EXPECT_THAT(asked, ElementsAre(f.a.get(), a1.get()));
    EXPECT_EQ(f.parent->findChild([](std::shared_ptr<Component>) { return false; }), nullptr);
}

namespace {

class RecordingRenderer : public render::Renderer {
public:
    RecordingRenderer() : Renderer(nullptr, zektest::nullGl()) { }
    // Counts the call and then forwards it, so the draw still happens and is logged.
    void submit(const std::shared_ptr<render::Renderable>& renderable, const render::RenderParam& param) override
    {
        ++submits;
        Renderer::submit(renderable, param);
    }
    int submits = 0;
};

} // namespace

TEST(ComponentRender, DrawOrderIsPreOrderAndVisibilityIsPerNode)
{
    Family f;
    auto a1 = probe("a1", f.log);
    f.a->addChild(a1);
    RecordingRenderer renderer;
    render::RenderParam param;

    EXPECT_TRUE(f.parent->render(renderer, param));
    EXPECT_THAT(f.log, ElementsAre("draw p", "draw a", "draw a1", "draw b", "draw c"));

    // An invisible parent is not submitted, its visible children are; a hidden
    // child is not, whatever its visible bit says.
    f.log.clear();
    f.parent->setVisible(false);
    f.b->setHidden(true);
    // The result tells about the node itself: false here although three descendants were drawn.
    EXPECT_FALSE(f.parent->render(renderer, param));
    EXPECT_THAT(f.log, ElementsAre("draw a", "draw a1", "draw c"));

    f.log.clear();
    param.setSkipFlags(render::RenderParam::skipSubmit);
    renderer.submits = 0;
    // With skipSubmit the visible node a is not even handed to the renderer, and neither is its
    // child a1. The counter is needed to tell this from a submission that draws nothing.
    EXPECT_FALSE(f.a->render(renderer, param));
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(renderer.submits, 0);
}

// Submission takes a shared_ptr to the node, and a stack object has no owner to share, so asking
// for one throws std::bad_weak_ptr.
TEST(ComponentRender, UnownedObjectCannotRender)
{
    RecordingRenderer renderer;
    Log log;
    Probe stackProbe("s", log);
    EXPECT_THROW(stackProbe.render(renderer, render::RenderParam()), std::bad_weak_ptr);
}
