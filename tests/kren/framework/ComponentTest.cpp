/*
 * Checks how a component and a component node reach their sight and, through it, the context. Both
 * are built on the same minimal sight, asked while it lives and again after it is gone. A sight
 * made without a context must give null rather than fail.
 */
#include "../support/TestContext.h"

#include "kren/framework/Component.h"
#include "kren/framework/ComponentNode.h"
#include "kren/sight/Sight.h"

#include <gtest/gtest.h>

namespace {

class BareSight : public kren::sight::Sight {
public:
    using Sight::Sight;
    uint32_t getKind() const override { return 1085284643; }
    bool onServerMessage(const tov::Command&) override { return true; }
};

} // namespace

TEST(FrameworkComponent, ReachesTheSceneAndItsContextWhileTheyLive)
{
    auto context = krentest::makeContext();
    auto sight = std::make_shared<BareSight>(context);
    auto component = std::make_shared<kren::framework::Component>(sight);
    auto node = std::make_shared<kren::framework::ComponentNode>(sight);
    node->addChild(component);

    EXPECT_EQ(component->getSight(), sight);
    EXPECT_EQ(component->getContext(), context);
    EXPECT_EQ(node->getSight(), sight);
    EXPECT_EQ(node->getContext(), context);
    EXPECT_EQ(node->getChild(0), component);

    // This drops the test's strong reference. Null answers afterwards show that neither component
    // nor node keeps the sight alive, and that the context, still held here, is reached only
    // through the sight.
    sight.reset();
    EXPECT_EQ(component->getSight(), nullptr);
    EXPECT_EQ(component->getContext(), nullptr);
    EXPECT_EQ(node->getContext(), nullptr);
}

TEST(FrameworkComponent, SceneWithoutContextGivesNoContext)
{
    auto sight = std::make_shared<BareSight>();
    kren::framework::ComponentNode node(sight);
    EXPECT_EQ(node.getSight(), sight);
    EXPECT_EQ(node.getContext(), nullptr);
}
