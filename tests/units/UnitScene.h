#pragma once

// A tiny level for the unit mechanics' tests: a unit controller, units made of the components a
// test lists, progress kept in memory and a configuration of the test's own.

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/UIController.h"
#include "framework/UIView.h"
#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "platform/Engine.h"
#include "platform/animation/Animator.h"
#include "progress/DataManager.h"
#include "progress/GameConfig.h"
#include "support/InMemoryProgress.h"

namespace UnitTests {

using TheGame::Components::Component;
using TheGame::Components::ComponentList;

/// Speed factors per speed level and the four meshes per power level.
inline TheGame::Configurations::GameConfig TestConfig() {
    TheGame::Configurations::GameConfig config;
    config.LevelProgression.resize(1);
    for (float speed : {100.0f, 150.0f, 5.0f, 0.0f}) {
        TheGame::Configurations::UpgradesSpeed row;
        row.ModSpeed = speed;
        config.UpgradesSpeed.push_back(row);
    }
    for (int level = 0; level < 5; ++level) {
        TheGame::Configurations::UpgradesLevel row;
        const std::string n = std::to_string(level);
        row.Skin = "body_" + n;
        row.SkinOutline = "body_outline_" + n;
        row.SkinCloak = "cloak_" + n;
        row.SkinCloakOutline = "cloak_outline_" + n;
        config.UpgradesLevel.push_back(row);
    }
    // Levels 3 and 4 share their cloak; level 4 has no cloak outline.
    config.UpgradesLevel[4].SkinCloak = config.UpgradesLevel[3].SkinCloak;
    config.UpgradesLevel[4].SkinCloakOutline.clear();
    config.UpgradesStack.resize(1);
    config.UpgradesIncome.resize(1);
    return config;
}

/// One fixed step of 0.02 s in every frame of 0.02 s keeps the arithmetic of tests plain.
constexpr float kFrame = 0.02f;

class UnitScene : public ::testing::Test {
protected:
    Engine::Context context;
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress(TestConfig());
    Engine::Node& controllers = context.CreateNode("controllers");
    TheGame::Controllers::UnitController& unitController =
        controllers.AddBehaviour<TheGame::Controllers::UnitController>();

    /// The animators keep their latest requests, for the tests to read.
    UnitScene() { context.Service<Engine::AnimatorWatch>().SetKeptRequests(Engine::Animator::kKeptRequests); }

    TheGame::Data::Data& Progress() { return TheGame::Data::DataManager::Current(); }

    /// A unit view on a new node at `position` with the given components (registered at the
    /// next frame's start).
    TheGame::Objects::UnitView& MakeUnit(const std::string& name, const glm::vec3& position,
                                         ComponentList components, Engine::Node* parent = nullptr) {
        Engine::Node& node = context.CreateNode(name, parent);
        node.SetPosition(position);
        auto& view = node.AddBehaviour<TheGame::Objects::UnitView>();
        view.components = std::move(components);
        return view;
    }

    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            context.Step(kFrame);
        }
    }
};

/// Makes a component and keeps a typed handle to it for the test.
template <typename T, typename... Args>
std::shared_ptr<T> Make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace UnitTests
