/*
 * Checks how nodes in a tree combine placement, visibility and lifetime with those of their
 * parents. The fixture builds a parent that is moved, turned and scaled, with one child under it;
 * its tests change that pair or add nodes, then compare world and local values within a small
 * tolerance. The last test stands outside the fixture and changes parents from inside a
 * destruction callback.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/Engine.h"

namespace {

constexpr float kEps = 1e-5f;

::testing::AssertionResult IsNear(const glm::vec3& a, const glm::vec3& b) {
    if (glm::all(glm::epsilonEqual(a, b, kEps))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

class NodeTest : public ::testing::Test {
protected:
    // Declared first because the initialisers of both node references call into it.
    Engine::Context context;
    Engine::Node& parent = context.CreateNode("parent");
    Engine::Node& child = context.CreateNode("child", &parent);

    void SetUp() override {
        parent.SetLocalPosition({10, 0, 0});
        parent.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
        parent.SetLocalScale({2, 2, 2});
        child.SetLocalPosition({0, 0, 1});
    }
};

TEST_F(NodeTest, WorldPlacementComposesParentTranslationRotationAndScale) {
    // Turning 90 degrees about +y takes +z to +x; scale 2 doubles the offset.
    EXPECT_TRUE(IsNear(child.Position(), {12, 0, 0}));
    EXPECT_TRUE(IsNear(child.Forward(), {1, 0, 0}));
}

TEST_F(NodeTest, WorldPlacementFollowsALaterParentMove) {
    EXPECT_TRUE(IsNear(child.Position(), {12, 0, 0}));
    // The parent's turn and scale stay, so the child's offset is still (2, 0, 0) and only the
    // origin it is added to changes.
    parent.SetLocalPosition({0, 5, 0});
    EXPECT_TRUE(IsNear(child.Position(), {2, 5, 0}));
}

TEST_F(NodeTest, SettingWorldPositionUnderAParentSolvesTheLocalOne) {
    // The world offset (0, 0, 4) from the parent is turned back by 90 degrees to (-4, 0, 0), then
    // divided by the scale 2 to give (-2, 0, 0).
    child.SetPosition({10, 0, 4});
    EXPECT_TRUE(IsNear(child.Position(), {10, 0, 4}));
    EXPECT_TRUE(IsNear(child.LocalPosition(), {-2, 0, 0}));
}

TEST_F(NodeTest, ReparentKeepingWorldStaysInPlace) {
    Engine::Node& other = context.CreateNode("other");
    other.SetLocalPosition({0, 0, -3});
    child.SetParent(&other, true);
    EXPECT_TRUE(IsNear(child.Position(), {12, 0, 0}));
    EXPECT_TRUE(IsNear(child.Forward(), {1, 0, 0}));
}

TEST_F(NodeTest, ReparentDroppingWorldKeepsLocalPlacement) {
    Engine::Node& other = context.CreateNode("other");
    other.SetLocalPosition({0, 0, -3});
    // The local (0, 0, 1) is now read against the new parent's origin: z = -3 + 1 = -2.
    child.SetParent(&other, false);
    EXPECT_TRUE(IsNear(child.LocalPosition(), {0, 0, 1}));
    EXPECT_TRUE(IsNear(child.Position(), {0, 0, -2}));
}

TEST_F(NodeTest, ReparentToOwnDescendantIsRefused) {
    // Accepting this would close a loop, so the call leaves both links as they were.
    parent.SetParent(&child);
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_EQ(child.Parent(), &parent);
}

TEST_F(NodeTest, RootsFollowReparenting) {
    child.SetParent(nullptr);
    EXPECT_EQ(context.Roots().size(), 2u);
    child.SetParent(&parent);
    EXPECT_EQ(context.Roots().size(), 1u);
}

TEST_F(NodeTest, LookAtPointsForwardAtTheTarget) {
    Engine::Node& eye = context.CreateNode("eye");
    eye.SetPosition({1, 0, 1});
    eye.LookAt({1, 0, -4});
    EXPECT_TRUE(IsNear(eye.Forward(), {0, 0, -1}));
    EXPECT_TRUE(IsNear(eye.Up(), {0, 1, 0}));
    // Right is up cross forward: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    eye.LookAt({4, 0, 1});
    EXPECT_TRUE(IsNear(eye.Forward(), {1, 0, 0}));
    EXPECT_TRUE(IsNear(eye.Right(), {0, 0, -1}));
}

TEST_F(NodeTest, HiddenAncestorHidesTheWholeSubtree) {
    EXPECT_TRUE(child.ActiveInHierarchy());
    parent.Hide();
    // Hiding the parent leaves the child's own flag alone, which is how showing the parent again
    // brings the child back.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());
    parent.Show();
    EXPECT_TRUE(child.ActiveInHierarchy());
}

TEST_F(NodeTest, DestroyingANodeDestroysItsSubtree) {
    Engine::Node& grandchild = context.CreateNode("grandchild", &child);
    Engine::NodeRef childRef = child.Handle();
    Engine::NodeRef grandRef = grandchild.Handle();
    parent.Destroy();
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandRef);
    EXPECT_TRUE(context.Roots().empty());
}

TEST_F(NodeTest, FindChildSearchesDepthFirst) {
    context.CreateNode("leaf", &child);
    // Stops here on null, because the next line follows the result.
    ASSERT_NE(parent.FindChild("leaf"), nullptr);
    EXPECT_EQ(parent.FindChild("leaf")->Parent(), &child);
    EXPECT_EQ(parent.FindChild("missing"), nullptr);
}

}  // namespace

namespace {

TEST(NodeDestruction, ANodeCannotLeaveOrJoinASubtreeBeingDestroyed) {
    struct Rescuer : Engine::Behaviour {
        Engine::Node* child = nullptr;
        Engine::Node* haven = nullptr;
        void OnDestroy() override {
            child->SetParent(haven);       // tries to save the child from its dying parent
            haven->SetParent(&GetNode());  // and to move a live node into the dying subtree
        }
    };
    Engine::Context context;
    Engine::Node& doomed = context.CreateNode("doomed");
    Engine::Node& child = context.CreateNode("child", &doomed);
    Engine::Node& haven = context.CreateNode("haven");
    auto& rescuer = doomed.AddBehaviour<Rescuer>();
    // Both pointers must be set before Destroy, since OnDestroy follows them unchecked.
    rescuer.child = &child;
    rescuer.haven = &haven;
    Engine::NodeRef havenRef = haven.Handle();
    doomed.Destroy();
    context.Step(1.0f / 60);
    ASSERT_TRUE(havenRef);
    EXPECT_TRUE(haven.Children().empty());
    EXPECT_EQ(context.Roots(), (std::vector<Engine::Node*>{&haven}));
}

}  // namespace
