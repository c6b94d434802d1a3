#include <gtest/gtest.h>

#include <string>

#include "platform/physics/PhysicsScene.h"

// Line casts against real colliders.

namespace PhysicsTests {
namespace {
namespace THEGAME_FILE_ID {

class LineCastTest : public PhysicsTest {
protected:
    void SetUp() override {
        Engine::Node& box = context.CreateNode("box");
        box.SetPosition({0, 0, 5});
        box.AddBehaviour<Engine::BoxCollider>().SetSize({2, 2, 2});
        box.GetBehaviour<Engine::BoxCollider>()->SetLayer(1);

        Engine::Node& sphere = context.CreateNode("sphere");
        sphere.SetPosition({0, 0, 10});
        sphere.AddBehaviour<Engine::SphereCollider>().SetRadius(1.0f);
        sphere.GetBehaviour<Engine::SphereCollider>()->SetLayer(2);

        Engine::Node& capsule = context.CreateNode("capsule");
        capsule.SetPosition({0, 0, 15});
        capsule.AddBehaviour<Engine::CapsuleCollider>().SetRadius(0.5f);
        capsule.AddBehaviour<Engine::RigidBody>().SetKinematic(true);
        capsule.GetBehaviour<Engine::CapsuleCollider>()->SetLayer(3);
    }

    std::string FirstHit(Engine::LayerMask mask, glm::vec3 from = {0, 0, 0}, glm::vec3 to = {0, 0, 20}) {
        auto hit = World().LineCast(from, to, mask);
        return hit ? hit->node->Name() : "nothing";
    }
};

TEST_F(LineCastTest, ReturnsTheNearestColliderOnTheMaskedLayers) {
    struct Case {
        Engine::LayerMask mask;
        const char* expected;
    };
    const Case cases[] = {
        {Engine::kAllLayers, "box"},
        {Engine::LayerBit(2) | Engine::LayerBit(3), "sphere"},
        {Engine::LayerBit(3), "capsule"},
        {Engine::LayerBit(0), "nothing"},
        {0, "nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstHit(c.mask), c.expected) << "mask " << c.mask;
    }
}

TEST_F(LineCastTest, ReportsPointNormalAndDistanceOfTheHit) {
    auto hit = World().LineCast({0, 0, 0}, {0, 0, 20});
    ASSERT_TRUE(hit.has_value());
    EXPECT_TRUE(Near(hit->point, {0, 0, 4}, 1e-3f));
    EXPECT_TRUE(Near(hit->normal, {0, 0, -1}, 1e-3f));
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
}

TEST_F(LineCastTest, CastingTheOtherWayFindsTheOtherEndFirst) {
    EXPECT_EQ(FirstHit(Engine::kAllLayers, {0, 0, 20}, {0, 0, 0}), "capsule");
}

TEST_F(LineCastTest, MissesWhatIsBesideOrBeyondTheSegment) {
    EXPECT_EQ(FirstHit(Engine::kAllLayers, {3, 0, 0}, {3, 0, 20}), "nothing");
    EXPECT_EQ(FirstHit(Engine::kAllLayers, {0, 0, 0}, {0, 0, 3.5f}), "nothing");
    EXPECT_EQ(FirstHit(Engine::kAllLayers, {0, 0, 0}, {0, 0, 0}), "nothing");
}

TEST_F(LineCastTest, SeesANodeMovedByCodeBeforeAnyStep) {
    Engine::Node* box = context.Roots()[0];
    box->SetPosition({0, 0, 30});
    EXPECT_EQ(FirstHit(Engine::kAllLayers), "sphere");
}

// A cast places only what lies on its layers; whatever else moved keeps its old place for the
// moment and is placed by the next cast that looks at it, or by the step.
TEST_F(LineCastTest, ANodeMovedOffTheCastLayersIsPlacedWhenACastOrTheStepLooksAtIt) {
    Engine::Node* box = context.Roots()[0];
    Engine::Node* capsule = context.Roots()[2];
    capsule->SetPosition({0, 0, 3});
    box->SetPosition({0, 0, 30});
    EXPECT_EQ(FirstHit(Engine::LayerBit(1)), "nothing") << "the box is placed: it is on the cast's layer";
    EXPECT_EQ(FirstHit(Engine::LayerBit(3)), "capsule") << "the capsule is placed once a cast looks at it";
    EXPECT_NEAR(World().LineCast({0, 0, 0}, {0, 0, 20}, Engine::LayerBit(3))->distance, 2.5f, 1e-2f);

    capsule->SetPosition({0, 0, 1.5f});
    EXPECT_EQ(FirstHit(Engine::LayerBit(2)), "sphere");
    StepOnce();
    EXPECT_EQ(capsule->Position(), glm::vec3(0, 0, 1.5f)) << "the step placed the kinematic capsule";
    EXPECT_NEAR(World().LineCast({0, 0, 0}, {0, 0, 20})->distance, 1.0f, 1e-2f);  // the capsule's margin
}

TEST_F(LineCastTest, ChecksTheLayerOfEachColliderOfANode) {
    Engine::Node& mixed = context.CreateNode("mixed");
    mixed.SetPosition({0, 0, 2});
    mixed.AddBehaviour<Engine::BoxCollider>().SetLayer(7);
    auto& far = mixed.AddBehaviour<Engine::SphereCollider>();
    far.SetCenter({0, 0, 1});
    far.SetRadius(0.2f);
    far.SetLayer(8);
    // The box part (layer 7) is nearer; with only layer 8 the cast meets the sphere part.
    auto hit = World().LineCast({0, 0, 0}, {0, 0, 20}, Engine::LayerBit(8));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->node->Name(), "mixed");
    EXPECT_NEAR(hit->distance, 2.8f, 1e-3f);
    EXPECT_EQ(FirstHit(Engine::LayerBit(7)), "mixed");
}

// A cast on some layers looks only at what lies on them, and keeps knowing which objects those are
// while colliders appear, go, are hidden or move to another layer between casts, without a step.
TEST_F(LineCastTest, KeepsUpWithWhatLiesOnItsLayersBetweenSteps) {
    const Engine::LayerMask boxLayer = Engine::LayerBit(1);
    const Engine::LayerMask otherLayer = Engine::LayerBit(5);
    EXPECT_EQ(FirstHit(boxLayer), "box");
    EXPECT_EQ(FirstHit(otherLayer), "nothing");

    Engine::Node& wall = context.CreateNode("wall");
    wall.SetPosition({0, 0, 2});
    auto& wallBox = wall.AddBehaviour<Engine::BoxCollider>();
    wallBox.SetLayer(1);
    EXPECT_EQ(FirstHit(boxLayer), "wall") << "a collider added on the layer";

    wall.Hide();
    EXPECT_EQ(FirstHit(boxLayer), "box") << "hidden";
    wall.Show();
    EXPECT_EQ(FirstHit(boxLayer), "wall") << "shown again";

    wallBox.SetLayer(5);
    EXPECT_EQ(FirstHit(boxLayer), "box") << "moved off the layer";
    EXPECT_EQ(FirstHit(otherLayer), "wall") << "moved onto the other layer";

    // Only the box is on its layer now, and the ray meets its bounds alone; one that starts
    // beside it and ends in it still finds it, one that stops short does not.
    EXPECT_EQ(FirstHit(boxLayer, {3, 0, 0}, {0, 0, 5}), "box");
    EXPECT_EQ(FirstHit(boxLayer, {3, 3, 0}, {0, 0, 5}), "box");
    EXPECT_EQ(FirstHit(boxLayer, {3, 0, 0}, {1.5f, 0, 2.5f}), "nothing");

    wall.Destroy();
    EXPECT_EQ(FirstHit(otherLayer), "nothing") << "destroyed";
    StepOnce();
    EXPECT_EQ(FirstHit(otherLayer), "nothing");
    EXPECT_EQ(FirstHit(boxLayer), "box");
}

// The objects on the cast's layers whose bounds the ray meets are all tested, the nearest hit wins
// whichever of them the world keeps first, and the hit is the same as when each is alone.
TEST_F(LineCastTest, FindsTheNearestOfSeveralOnItsLayersWithTheHitOfThatOneAlone) {
    auto alone = World().LineCast({0.3f, 0.2f, 0}, {0, 0, 20}, Engine::LayerBit(1));
    ASSERT_TRUE(alone.has_value());
    for (const glm::vec3 place : {glm::vec3(0, 0, 8), glm::vec3(0, 0, 12), glm::vec3(0.2f, 0.1f, 18)}) {
        Engine::Node& crate = context.CreateNode("crate");
        crate.SetPosition(place);
        crate.AddBehaviour<Engine::BoxCollider>().SetLayer(1);
    }
    auto among = World().LineCast({0.3f, 0.2f, 0}, {0, 0, 20}, Engine::LayerBit(1));
    ASSERT_TRUE(among.has_value());
    EXPECT_EQ(among->node->Name(), "box");
    EXPECT_EQ(among->point, alone->point);
    EXPECT_EQ(among->normal, alone->normal);
    EXPECT_EQ(among->distance, alone->distance);
    EXPECT_EQ(FirstHit(Engine::LayerBit(1), {0, 0, 20}, {0, 0, 0}), "crate") << "the far end's crate";
}

TEST_F(LineCastTest, FindsDynamicBodiesWhereTheLastStepLeftThem) {
    Engine::RigidBody& ball = Ball({0, 10, 7.5f}, 0.5f);
    ball.SetUseGravity(false);
    ball.SetVelocity({0, -500, 0});  // reaches the line within one step
    ball.GetNode().GetBehaviour<Engine::SphereCollider>()->SetLayer(4);
    StepOnce();
    EXPECT_NEAR(ball.Position().y, 0.0f, 1e-3f);
    EXPECT_EQ(FirstHit(Engine::LayerBit(4)), "ball");
}

// Colliders of the same size share what Bullet simulates; each still answers for itself: one that
// grows leaves the others as they were, and one on another layer stays on its own.
TEST(SharedShapeTest, ColliderOfTheSameSizeKeepsItsOwnSizeAndLayer) {
    Engine::Context context;
    const auto box = [&](const char* name, float x, int layer) -> Engine::BoxCollider& {
        Engine::Node& node = context.CreateNode(name);
        node.SetPosition({x, 0, 5});
        auto& collider = node.AddBehaviour<Engine::BoxCollider>();
        collider.SetSize({2, 2, 2});
        collider.SetLayer(layer);
        return collider;
    };
    Engine::BoxCollider& grown = box("grown", 0, 1);
    box("kept", 10, 1);
    box("other layer", 20, 2);
    context.Step(kStep);
    grown.SetSize({4, 4, 4});
    context.Step(kStep);
    struct Case {
        float x;
        Engine::LayerMask mask;
        const char* expected;
        float distance;
    };
    const Case cases[] = {
        {0, Engine::LayerBit(1), "grown", 3},
        {10, Engine::LayerBit(1), "kept", 4},
        {20, Engine::LayerBit(2), "other layer", 4},
        {20, Engine::LayerBit(1), "nothing", 0},
    };
    auto& world = context.Service<Engine::PhysicsWorld>();
    for (const Case& c : cases) {
        const auto hit = world.LineCast({c.x, 0, 0}, {c.x, 0, 20}, c.mask);
        EXPECT_EQ(hit ? hit->node->Name() : "nothing", c.expected) << "at x " << c.x;
        if (hit) {
            EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << "at x " << c.x;
        }
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace PhysicsTests
