/*
 * Measures how far the colours of the hero's outfits lie from those worn by everyone else in the
 * shipped city. The test opens a play session on the real assets, plays one frame so that the
 * characters are in the scene, and gathers the mesh names of the renderers that do not hang under
 * the hero. It then turns the mesh colours into Lab and demands a distance of at least kApart for
 * every pair of outfit part and foreign mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/Context.h"
#include "platform/render/MeshCatalogue.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "play/PlaySession.h"
#include "progress/GameConfigLoader.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

/// A colour in CIE L*a*b* (D65), where a distance of 2 is barely seen and 40 is another colour.
glm::vec3 Lab(const Engine::Color& color) {
    // Undoes the sRGB curve, since the matrix below holds for linear light. White stays at 1, so
    // x, y and z come out near 1, which gives L = 116 - 16 = 100 with a and b near 0.
    const auto linear = [](float c) {
        return c > 0.04045f ? std::pow((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f;
    };
    const float r = linear(color.r);
    const float g = linear(color.g);
    const float b = linear(color.b);
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    // Near zero the cube root gives way to a straight line that meets it at the threshold; at t =
    // 0 it yields 16/116, so black gets L = 0.
    const auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    return glm::vec3(116.0f * f(y) - 16.0f, 500.0f * (f(x) - f(y)), 200.0f * (f(y) - f(z)));
}

// The distance at which two outfits are told apart at a glance, across a fight, on a phone.
constexpr float kApart = 35.0f;

TEST(OutfitPalette, EveryOutfitOfTheHeroStandsApartFromEveryoneElsesColours) {
    TestSupport::TempDirectory data;
    TheGame::Play::PlayOptions options;
    options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
    options.dataDir = data.Path().string();
    std::ostringstream err;
    const auto session = TheGame::Play::PlaySession::Open(options, err);
    ASSERT_NE(session, nullptr) << err.str();
    session->Frame(1.0f / 60);  // the bandits of the first batch, the guard, the civilians, the boss
    Engine::Context& context = session->GetContext();
    Engine::MeshCatalogue& catalogue = context.Service<Engine::MeshCatalogue>();

    // What everyone but the hero wears, in the shipped city.
    std::set<std::string> others;
    const Engine::Node* hero = session->Hero();
    ASSERT_NE(hero, nullptr);
    for (const Engine::Ref<Engine::Behaviour>& ref : context.Behaviours()) {
        const auto* renderer = dynamic_cast<const Engine::SkinnedMeshRenderer*>(ref.Get());
        if (renderer == nullptr || !renderer->HasMesh()) {
            continue;
        }
        // Walks from the renderer's own node up to the root, so a mesh on a child of the hero
        // counts as his. The check goes by node, not by mesh name: a bystander in one of the
        // hero's outfits still lands in others and fails with a distance of 0.
        bool heros = false;
        for (const Engine::Node* at = &renderer->GetNode(); at != nullptr; at = at->Parent()) {
            heros = heros || at == hero;
        }
        if (!heros) {
            others.insert(renderer->SharedMesh());
        }
    }
    // Without these names the comparison below could pass over an empty or partial set.
    for (const char* expected : {"bandit_body", "boss_body", "guard_body", "civilian_body"}) {
        EXPECT_EQ(others.count(expected), 1u) << expected << " is worn in the city";
    }
    const auto& outfits = TheGame::Configurations::GameConfigLoader::Config(context).UpgradesLevel;
    ASSERT_FALSE(outfits.empty());
    for (std::size_t level = 0; level < outfits.size(); ++level) {
        for (const std::string& mine : {outfits[level].Skin, outfits[level].SkinCloak}) {
            const glm::vec3 lab = Lab(catalogue.ColorOf(mine).value());
            for (const std::string& theirs : others) {
                const float apart = glm::distance(lab, Lab(catalogue.ColorOf(theirs).value()));
                EXPECT_GE(apart, kApart) << "power level " << level << ": " << mine << " against " << theirs;
            }
        }
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
