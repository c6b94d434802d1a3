/*
 * Checks the state that renderers, particle effects and spring bone chains keep for the game,
 * without drawing anything. Colour overrides travel in a property block that is copied out of a
 * renderer, changed and copied back, and a write counter shows how often that happened. The line,
 * particle and bone tests concentrate on the edges: positions outside the count, playing while
 * hidden, and exclusions that are repeated, empty or destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/animation/AnimatorParameter.h"
#include "platform/animation/SpringBoneChain.h"
#include "platform/core/Context.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::Color;
using Engine::MaterialPropertyBlock;

// Computed at compile time, so the tests can mix this id with the name itself and must reach the
// same entry both ways.
constexpr std::uint32_t kBaseColor = MaterialPropertyBlock::PropertyToId("_BaseColor");

TEST(MaterialPropertyBlock, PropertyIdsAreFixedByTheirNames) {
    // Property ids and animator parameter ids come out equal for the same name, so the two
    // functions have to be changed together.
    static_assert(kBaseColor == Engine::AnimatorParameter::Hash("_BaseColor"));
    EXPECT_NE(kBaseColor, MaterialPropertyBlock::PropertyToId("_Color"));
    // Ids depend on letter case.
    EXPECT_NE(kBaseColor, MaterialPropertyBlock::PropertyToId("_basecolor"));
}

// How an obstacle is faded: read the renderer's override, set its colour, write it back.
TEST(Renderer, ItsOverrideIsReadChangedAndWrittenBackWithoutTouchingOtherRenderers) {
    Engine::Context context;
    Engine::MeshRenderer& wall = context.CreateNode("wall").AddBehaviour<Engine::MeshRenderer>();
    Engine::MeshRenderer& other = context.CreateNode("other").AddBehaviour<Engine::MeshRenderer>();
    wall.SetSharedMesh("building_a");
    other.SetSharedMesh("building_a");

    MaterialPropertyBlock block;
    // A leftover entry put in on purpose: reading a renderer's override must replace what the
    // block holds, not merge into it.
    block.SetColor("_Emission", Color{0, 0, 0, 1});
    wall.GetPropertyBlock(block);
    EXPECT_TRUE(block.IsEmpty()) << "reading a fresh renderer's override gives an empty block";
    block.SetColor(kBaseColor, Color{1, 1, 1, 0.2f});
    wall.SetPropertyBlock(block);
    block.SetColor(kBaseColor, Color{1, 0, 0, 1});  // the renderer keeps its own copy

    EXPECT_EQ(wall.PropertyBlock().GetColor("_BaseColor"), (Color{1, 1, 1, 0.2f}));
    // Counts calls that write an override. The read above does not raise it, and neither does
    // changing the local block afterwards.
    EXPECT_EQ(wall.PropertyBlockWrites(), 1u);
    // Both walls use the same mesh name, yet a colour missing from a renderer's own block reads as
    // no value rather than as a default colour.
    EXPECT_FALSE(other.PropertyBlock().GetColor(kBaseColor).has_value());
    EXPECT_EQ(other.PropertyBlockWrites(), 0u);

    wall.GetPropertyBlock(block);
    block.SetColor(kBaseColor, Color{1, 1, 1, 1});
    wall.SetPropertyBlock(block);
    EXPECT_EQ(wall.PropertyBlock().GetColor(kBaseColor), (Color{1, 1, 1, 1}));
    EXPECT_EQ(wall.PropertyBlockWrites(), 2u);
}

TEST(Renderer, EveryRendererKindTakesAnOverride) {
    Engine::Context context;
    Engine::Node& node = context.CreateNode("hero");
    // Held through the base class, so the override is set by the shared Renderer interface. One
    // node carries both renderers, and each keeps its own block.
    Engine::Renderer* renderers[] = {&node.AddBehaviour<Engine::SkinnedMeshRenderer>(),
                                     &node.AddBehaviour<Engine::LineRenderer>()};
    MaterialPropertyBlock block;
    block.SetColor(kBaseColor, Color{0, 1, 0, 1});
    for (Engine::Renderer* renderer : renderers) {
        renderer->SetPropertyBlock(block);
        EXPECT_EQ(renderer->PropertyBlock(), block);
    }
}

TEST(LineRenderer, KeepsItsCountAndTakesPositionsWithinIt) {
    Engine::Context context;
    Engine::LineRenderer& rope = context.CreateNode("rope").AddBehaviour<Engine::LineRenderer>();
    rope.SetPositionCount(2);
    // Points that come with a larger count start at the origin.
    EXPECT_EQ(rope.Positions(), (std::vector<glm::vec3>{glm::vec3(0), glm::vec3(0)}));

    const std::vector<glm::vec3> three{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Longer input is cut to the count: the third point, 7 8 9, is dropped and the line does not
    // grow.
    rope.SetPositions(three);
    EXPECT_EQ(rope.Positions(), (std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 6}})) << "the count stays 2";
    const std::vector<glm::vec3> one{{0, 9, 0}};
    // Shorter input overwrites from the front and leaves the rest, so index 1 keeps 4 5 6.
    rope.SetPositions(one);
    EXPECT_EQ(rope.Positions(), (std::vector<glm::vec3>{{0, 9, 0}, {4, 5, 6}}));

    EXPECT_TRUE(rope.SetPosition(1, {0, 30, 0}));
    // With a count of 2 the valid indices are 0 and 1. Writing past them is refused with false,
    // and reading past them gives the zero vector.
    EXPECT_FALSE(rope.SetPosition(2, {1, 1, 1}));
    EXPECT_EQ(rope.GetPosition(1), glm::vec3(0, 30, 0));
    EXPECT_EQ(rope.GetPosition(5), glm::vec3(0));
    EXPECT_EQ(rope.PositionCount(), 2u);
}

TEST(ParticleEffect, CountsThePlaysOfAShownEffect) {
    Engine::Context context;
    Engine::Node& node = context.CreateNode("blast");
    Engine::ParticleEffect& blast = node.AddBehaviour<Engine::ParticleEffect>();
    EXPECT_TRUE(blast.Play());
    EXPECT_TRUE(blast.Play());
    node.Hide();
    EXPECT_FALSE(blast.Play()) << "a hidden effect shows nothing";
    // Two plays counted; the refused third one is not.
    EXPECT_EQ(blast.PlayCount(), 2);
    // Hiding the node does not end the playing state, which lasts until Stop is called.
    EXPECT_TRUE(blast.IsPlaying());
    blast.Stop();
    EXPECT_FALSE(blast.IsPlaying());
}

// The spine is a child of the hips, while the hero that carries the chain stands outside that
// branch. The tests can thus tell an excluded subtree from an unrelated node.
class SpringBoneChainTest : public testing::Test {
protected:
    Engine::Context context;
    Engine::Node& hero = context.CreateNode("hero");
    Engine::SpringBoneChain& chain = hero.AddBehaviour<Engine::SpringBoneChain>();
    Engine::Node& hips = context.CreateNode("hips");
    Engine::Node& spine = context.CreateNode("spine", &hips);
};

TEST_F(SpringBoneChainTest, AnExcludedTransformLeavesItsWholeSubtreeOut) {
    EXPECT_FALSE(chain.IsExcluded(spine));
    // Names just the hips; the spine is covered through its parent.
    chain.AddExclusion(hips.Handle());
    EXPECT_TRUE(chain.IsExcluded(hips));
    EXPECT_TRUE(chain.IsExcluded(spine));
    EXPECT_FALSE(chain.IsExcluded(hero));
}

TEST_F(SpringBoneChainTest, EachTransformIsListedOnceAndGoneOnesAreDropped) {
    Engine::Node& other = context.CreateNode("other hips");
    chain.AddExclusion(hips.Handle());
    chain.AddExclusion(hips.Handle());
    // An empty reference is ignored and takes no place in the list.
    chain.AddExclusion(Engine::NodeRef());
    chain.AddExclusion(other.Handle());
    EXPECT_EQ(chain.Exclusions(), (std::vector<Engine::NodeRef>{hips.Handle(), other.Handle()}));

    hips.Destroy();
    EXPECT_FALSE(chain.IsExcluded(spine)) << "a destroyed entry reads as absent at once";
    Engine::Node& third = context.CreateNode("third hips");
    chain.AddExclusion(third.Handle());
    // After the next addition the destroyed hips are no longer listed, and the remaining entries
    // keep the order in which they were added.
    EXPECT_EQ(chain.Exclusions(), (std::vector<Engine::NodeRef>{other.Handle(), third.Handle()}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
