/*
 * Checks the node tree of a context: how world placement follows from local placement, how nodes
 * change parents, hide and are destroyed, and how moves are noticed. Most placement tests share
 * one small tree, a moved, turned and scaled parent with a child one unit along its z axis, so
 * expected values can be worked out by hand. World rotations and matrices are kept between
 * readings, and two tests compare them bit for bit with a fresh composition after a series of
 * changes. Others cover placement versions and move logs, which tell a reader what has moved since
 * it last looked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/Engine.h"

namespace {
namespace THEGAME_FILE_ID {

// Allowed difference per component. Floats near 12 lie about 0.000001 apart, so this leaves room
// for a few rounding steps of the turn and the scale.
constexpr float kEps = 1e-5f;

::testing::AssertionResult IsNear(const glm::vec3& a, const glm::vec3& b) {
    // A component that is not a number compares as false, so it fails the check instead of
    // slipping through.
    if (glm::all(glm::epsilonEqual(a, b, kEps))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

class NodeTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: the context must come before the
    // nodes it creates, and the parent before the child that names it.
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
    // Forward is the node's +z axis turned into the world; it stays a unit vector although the
    // parent's scale is 2.
    EXPECT_TRUE(IsNear(child.Forward(), {1, 0, 0}));
}

TEST_F(NodeTest, WorldPlacementFollowsALaterParentMove) {
    // This first reading matters: it gives the child a world placement that the parent's move must
    // then make stale. Afterwards the offset (2, 0, 0) is added to (0, 5, 0).
    EXPECT_TRUE(IsNear(child.Position(), {12, 0, 0}));
    parent.SetLocalPosition({0, 5, 0});
    EXPECT_TRUE(IsNear(child.Position(), {2, 5, 0}));
}

TEST_F(NodeTest, SettingWorldPositionUnderAParentSolvesTheLocalOne) {
    child.SetPosition({10, 0, 4});
    EXPECT_TRUE(IsNear(child.Position(), {10, 0, 4}));
    // Worked backwards: (10, 0, 4) less the parent's (10, 0, 0) is (0, 0, 4); turning back by 90
    // degrees gives (-4, 0, 0), and dividing by scale 2 gives (-2, 0, 0).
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
    // The local offset (0, 0, 1) is now read against the new parent at (0, 0, -3), so the child
    // jumps to z = -2.
    child.SetParent(&other, false);
    EXPECT_TRUE(IsNear(child.LocalPosition(), {0, 0, 1}));
    EXPECT_TRUE(IsNear(child.Position(), {0, 0, -2}));
}

TEST_F(NodeTest, ReparentToOwnDescendantIsRefused) {
    // The call changes nothing and raises no error. A cycle would leave both nodes without a root,
    // and a walk up the parents would not end.
    parent.SetParent(&child);
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_EQ(child.Parent(), &parent);
}

TEST_F(NodeTest, RootsFollowReparenting) {
    child.SetParent(nullptr);
    // A node without a parent is listed as a root, so detaching the child makes two; putting it
    // back must take it off the list again.
    EXPECT_EQ(context.Roots().size(), 2u);
    child.SetParent(&parent);
    EXPECT_EQ(context.Roots().size(), 1u);
}

TEST_F(NodeTest, LookAtPointsForwardAtTheTarget) {
    Engine::Node& eye = context.CreateNode("eye");
    eye.SetPosition({1, 0, 1});
    // The target lies straight behind the unturned eye. For a half turn the two directions alone
    // do not fix the axis, so the check of Up makes sure the eye turns about y and does not end
    // upside down.
    eye.LookAt({1, 0, -4});
    EXPECT_TRUE(IsNear(eye.Forward(), {0, 0, -1}));
    EXPECT_TRUE(IsNear(eye.Up(), {0, 1, 0}));
    eye.LookAt({4, 0, 1});
    EXPECT_TRUE(IsNear(eye.Forward(), {1, 0, 0}));
    // Right is up crossed with forward: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_TRUE(IsNear(eye.Right(), {0, 0, -1}));
}

TEST_F(NodeTest, HiddenAncestorHidesTheWholeSubtree) {
    EXPECT_TRUE(child.ActiveInHierarchy());
    parent.Hide();
    // The child's own flag is untouched by hiding the parent, which is why showing the parent
    // brings the child back without a call on it.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());
    parent.Show();
    EXPECT_TRUE(child.ActiveInHierarchy());
}

TEST_F(NodeTest, DestroyingANodeDestroysItsSubtree) {
    Engine::Node& grandchild = context.CreateNode("grandchild", &child);
    // Handles are taken before the destruction, since the plain references may not be used to ask
    // whether the nodes still exist.
    Engine::NodeRef childRef = child.Handle();
    Engine::NodeRef grandRef = grandchild.Handle();
    parent.Destroy();
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandRef);
    EXPECT_TRUE(context.Roots().empty());
}

// The world rotation is kept between readings; each reading must still be the product of the
// local rotations from the node up, to the last bit, whatever changed above it in between.
TEST_F(NodeTest, KeptWorldRotationFollowsEveryChangeAboveIt) {
    Engine::Node& grandchild = context.CreateNode("grandchild", &child);
    Engine::Node& other = context.CreateNode("other");
    // The turns have different, slanted axes, so multiplying them in the wrong order gives another
    // result.
    child.SetLocalRotation(glm::angleAxis(0.3f, glm::normalize(glm::vec3(1, 2, 3))));
    grandchild.SetLocalRotation(glm::angleAxis(-1.1f, glm::normalize(glm::vec3(0, 1, 1))));
    other.SetLocalRotation(glm::angleAxis(2.0f, glm::vec3(1, 0, 0)));
    // Multiplies from the node upwards: parent * (child * grandchild). Float products depend on
    // their grouping, so an exact comparison holds only while Rotation() groups them in the same
    // way.
    const auto composed = [](const Engine::Node& node) {
        glm::quat rotation = node.LocalRotation();
        for (const Engine::Node* n = node.Parent(); n != nullptr; n = n->Parent()) {
            rotation = n->LocalRotation() * rotation;
        }
        return rotation;
    };
    const auto same = [](const glm::quat& a, const glm::quat& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    // The changes run in this order on one tree and each starts from what the last one left: the
    // child can come back to its parent only because earlier steps took it away. Inserting or
    // moving a step changes the later ones.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"the parent turns", [&] { parent.SetLocalRotation(glm::angleAxis(0.7f, glm::vec3(0, 0, 1))); }},
        // The parent's world matrix is left stale by the move; the turn after it must still count.
        {"the parent moves, then turns",
         [&] {
             parent.SetLocalPosition({1, 2, 3});
             parent.SetLocalRotation(glm::angleAxis(-0.4f, glm::vec3(0, 1, 0)));
         }},
        {"the parent is turned in world space",
         [&] { parent.SetRotation(glm::angleAxis(1.3f, glm::vec3(1, 0, 0))); }},
        {"the child is turned in world space",
         [&] { child.SetRotation(glm::angleAxis(0.2f, glm::vec3(0, 1, 0))); }},
        {"the child moves under another parent", [&] { child.SetParent(&other, false); }},
        {"the new parent turns", [&] { other.SetLocalRotation(glm::angleAxis(0.9f, glm::vec3(0, 1, 0))); }},
        {"the child becomes a root", [&] { child.SetParent(nullptr, false); }},
        {"the child comes back keeping its world rotation", [&] { child.SetParent(&parent, true); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        grandchild.Rotation();  // kept before the change, from the grandchild up
        change();
        // The deepest node is read first. Reading the child or the parent before it could bring
        // their kept rotations up to date and hide a stale one that the grandchild relies on.
        EXPECT_TRUE(same(grandchild.Rotation(), composed(grandchild)));
        EXPECT_TRUE(same(child.Rotation(), composed(child)));
        EXPECT_TRUE(same(parent.Rotation(), composed(parent)));
    }
}

// The world matrix is composed of the parent's and a kept local matrix; after any change, each one
// must be what composing all of it anew gives, to the last bit.
TEST_F(NodeTest, KeptMatricesFollowEveryChangeOfTheLocalPlacementOrAbove) {
    Engine::Node& grandchild = context.CreateNode("grandchild", &child);
    Engine::Node& other = context.CreateNode("other");
    grandchild.SetLocalPosition({0.5f, -2, 3});
    // Held in a std::function so that the lambda can call itself. It groups from the root down,
    // (parent * child) * grandchild, the other way round from the rotations above.
    const std::function<glm::mat4(const Engine::Node&)> composed = [&](const Engine::Node& node) {
        // Applied to a point from right to left: scale first, then turn, then move.
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), node.LocalPosition()) *
                                glm::mat4_cast(node.LocalRotation()) *
                                glm::scale(glm::mat4(1.0f), node.LocalScale());
        return node.Parent() != nullptr ? composed(*node.Parent()) * local : local;
    };
    // As with the rotations, the steps build on each other and their order counts.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"the parent moves",
         [&] {
             parent.SetLocalPosition({1, 2, 3});
         }},
        // The child's own change comes while its world matrix is still stale from the parent's.
        {"the parent moves, then the child",
         [&] {
             parent.SetLocalPosition({-4, 0, 1});
             child.SetLocalPosition({0.25f, 1, 0});
         }},
        {"the child turns", [&] { child.SetLocalRotation(glm::angleAxis(0.6f, glm::vec3(0, 0, 1))); }},
        {"the child grows",
         [&] {
             // An uneven scale on a turned child: swapping scale and turn would give a different
             // matrix, which an even scale would not show.
             child.SetLocalScale({1, 3, 1});
         }},
        {"the child is placed in world space",
         [&] {
             child.SetPosition({7, 7, 7});
         }},
        {"the child is turned in world space",
         [&] { child.SetRotation(glm::angleAxis(1.0f, glm::vec3(1, 0, 0))); }},
        {"the child moves under another parent", [&] { child.SetParent(&other, false); }},
        {"the child comes back keeping its world placement", [&] { child.SetParent(&parent, true); }},
        {"the grandchild moves",
         [&] {
             grandchild.SetLocalPosition({0, 0, -1});
         }},
    };
    const auto same = [](const glm::mat4& a, const glm::mat4& b) {
        // Compares bits, so 0 and -0 count as different here, which == would let pass.
        return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0;
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        grandchild.WorldMatrix();  // every matrix up the tree kept before the change
        change();
        // Again the deepest first, so that no reading of an ancestor refreshes it beforehand.
        EXPECT_TRUE(same(grandchild.WorldMatrix(), composed(grandchild)));
        EXPECT_TRUE(same(child.WorldMatrix(), composed(child)));
        EXPECT_TRUE(same(parent.WorldMatrix(), composed(parent)));
    }
}

// Setting a placement to the very value it has is no move; a value that differs in any bit is one.
TEST_F(NodeTest, SettingTheSamePlacementAgainIsNoMove) {
    child.Position();
    // Two counters are watched: the child's own, which must also notice its ancestors, and the one
    // of the whole context.
    const std::uint64_t placed = child.PlacementVersion();
    const std::uint64_t scene = context.PlacementVersion();
    child.SetLocalPosition({0, 0, 1});
    child.SetLocalRotation(child.LocalRotation());
    child.SetLocalScale(child.LocalScale());
    parent.SetLocalPosition({10, 0, 0});
    // The parent is a root, so its world position is its local one and comes back with the same
    // bits. Under another parent the local value would have to be solved, and rounding could make
    // it a move.
    parent.SetPosition(parent.Position());
    EXPECT_EQ(child.PlacementVersion(), placed);
    EXPECT_EQ(context.PlacementVersion(), scene);
    // 0 == -0 is true for floats, so a comparison with == would miss this change.
    child.SetLocalPosition({-0.0f, 0, 1});  // -0 is another value
    EXPECT_NE(child.PlacementVersion(), placed);
    EXPECT_TRUE(std::signbit(child.LocalPosition().x));
    const std::uint64_t moved = child.PlacementVersion();
    // Only the parent changes, yet the child's version must too: its offset (0, 0, 1) is scaled to
    // 3 and turned to +x, giving 10 + 3 = 13.
    parent.SetLocalScale({2, 2, 3});
    EXPECT_NE(child.PlacementVersion(), moved);
    EXPECT_TRUE(IsNear(child.Position(), {13, 0, 0}));
}

// A move log names every watched node whose world placement changed since its reader last looked,
// however it changed (its own placement, an ancestor's, a new parent); unwatched nodes and settings
// that change nothing are not named; a watched node destroyed, or more moves than the limit, leave
// the log incomplete until it is restarted.
TEST_F(NodeTest, AMoveLogNamesTheWatchedNodesThatMovedAndKnowsWhenItMissedSome) {
    Engine::Node& other = context.CreateNode("other");
    Engine::Node& grandchild = context.CreateNode("grandchild", &child);
    Engine::MoveLog& log = context.OpenMoveLog();
    EXPECT_FALSE(log.Complete()) << "a log keeps nothing before its first restart";
    for (Engine::Node* node : {&child, &grandchild, &other}) {
        node->WatchMoves(log);
        node->Position();  // read, as a reader does before it restarts the log
    }
    log.Restart(100);
    // Looks the node up by address, so the checks do not depend on the order in which the log
    // names the moves.
    const auto named = [&log](const Engine::Node& node) {
        return std::find(log.Moved().begin(), log.Moved().end(), &node) != log.Moved().end();
    };
    const std::uint64_t seen = grandchild.PlacementVersion();

    other.SetPosition(other.Position());  // no move
    child.SetLocalScale(child.LocalScale());
    EXPECT_TRUE(log.Moved().empty());
    parent.SetLocalPosition({11, 0, 0});
    EXPECT_TRUE(named(child) && named(grandchild)) << "moved with their ancestor";
    EXPECT_FALSE(named(other));
    EXPECT_NE(grandchild.PlacementVersion(), seen);
    log.Clear();

    // The reader looks at the moved nodes again after clearing the log, as it did before the
    // restart, so the next change is judged from a known placement.
    child.Position();
    grandchild.Position();
    other.SetParent(&parent);
    EXPECT_TRUE(named(other)) << "a new parent";
    log.Clear();
    // The log was cleared just before, so anything found in it after the next move could come only
    // from a node that is no longer watched.
    other.UnwatchMoves(log);
    other.SetLocalPosition({5, 5, 5});
    EXPECT_TRUE(log.Moved().empty()) << "no more watched";

    Engine::MoveLog& second = context.OpenMoveLog();
    second.Restart(2);
    other.WatchMoves(second);
    // One node moves three times against a limit of 2, with no reading in between. The limit thus
    // counts moves rather than different nodes.
    for (float x = 1; x <= 3; ++x) {
        other.SetLocalPosition({x, 0, 0});
    }
    EXPECT_FALSE(second.Complete()) << "more moves than its limit";
    // A log that overflowed names nothing at all, so an empty list means "nothing moved" only if
    // Complete() is true; a reader must ask that first and otherwise look at every node itself.
    EXPECT_TRUE(second.Moved().empty());
    EXPECT_TRUE(log.Complete()) << "the other log watches the node no more";
    second.Restart(2);
    EXPECT_TRUE(second.Complete());

    // The grandchild is still watched by the first log. Its destruction makes that log incomplete,
    // since the log could otherwise go on naming a node that is gone.
    grandchild.Destroy();
    EXPECT_FALSE(log.Complete()) << "a watched node destroyed";
    EXPECT_TRUE(second.Complete()) << "watched by the other log only";
}

TEST(MoveLogs, AContextKeepsAFewAndRefusesMore) {
    Engine::Context context;
    // Opening as many as the limit must succeed, as an exception here would fail the test; the
    // next one throws instead of returning a reference to an existing log.
    for (std::size_t i = 0; i < Engine::Context::kMaxMoveLogs; ++i) {
        context.OpenMoveLog();
    }
    EXPECT_THROW(context.OpenMoveLog(), std::logic_error);
}

TEST_F(NodeTest, FindChildSearchesDepthFirst) {
    // The leaf sits two levels below the parent, so a search of the direct children alone would
    // not find it.
    context.CreateNode("leaf", &child);
    ASSERT_NE(parent.FindChild("leaf"), nullptr);
    EXPECT_EQ(parent.FindChild("leaf")->Parent(), &child);
    EXPECT_EQ(parent.FindChild("missing"), nullptr);
}

TEST(NodeDestruction, ANodeCannotLeaveOrJoinASubtreeBeingDestroyed) {
    // Its hook runs while its node is being destroyed and tries to change the tree at that moment.
    // Both calls must come to nothing: a child that got away or a live node drawn in would leave
    // the destruction working on a changed subtree.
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
    rescuer.child = &child;
    rescuer.haven = &haven;
    Engine::NodeRef havenRef = haven.Handle();
    doomed.Destroy();
    // Ends the frame, which is when destroyed nodes are freed, so a wrong link between the two
    // subtrees would have its effect by now.
    context.Step(1.0f / 60);
    // Stops the test if the haven was destroyed along with the others, because the lines below use
    // it directly.
    ASSERT_TRUE(havenRef);
    EXPECT_TRUE(haven.Children().empty());
    // The haven as the only root shows both that it did not move under the doomed node and that
    // the child did not become a root.
    EXPECT_EQ(context.Roots(), (std::vector<Engine::Node*>{&haven}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
