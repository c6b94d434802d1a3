#pragma once

// A tiny boss district for the hook and jump tests: a hero with the hook, the skyscraper trigger
// and the jump trigger, steered by a joystick; a skyscraper trigger unit and jump points to put
// beside him. Each frame is 0.02 s with one fixed step of 0.02 s.

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "boss/Building.h"
#include "boss/JumpTrigger.h"
#include "boss/SkyscraperTrigger.h"
#include "boss/UnitHook.h"
#include "combat/Health.h"
#include "framework/Messages.h"
#include "platform/animation/Animator.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Joystick.h"
#include "support/Recorder.h"
#include "units/Control.h"
#include "units/Mask.h"
#include "units/Movement.h"
#include "units/Target.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"
#include "units/UnitScene.h"

namespace ClimbTests {

using TheGame::Components::Building;
using TheGame::Components::Control;
using TheGame::Components::JumpTrigger;
using TheGame::Components::Mask;
using TheGame::Components::MaskType;
using TheGame::Components::Movement;
using TheGame::Components::SkyscraperTrigger;
using TheGame::Components::Target;
using TheGame::Components::UnitAnimation;
using TheGame::Components::UnitDetector;
using TheGame::Components::UnitHook;
using UnitTests::kFrame;
using UnitTests::Make;

/// The roof's height in these tests.
constexpr float kHeight = 12.0f;

inline ::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(eps)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

class ClimbScene : public UnitTests::UnitScene {
protected:
    // The tests read a whole climb's animator requests back, more than an animator keeps by itself.
    ClimbScene() { context.Service<Engine::AnimatorWatch>().SetKeptRequests(1 << 16); }

    Engine::Node& ui = context.CreateNode("ui");
    Engine::Joystick& stick = ui.AddBehaviour<Engine::Joystick>();
    Engine::Node& rope = context.CreateNode("rope");
    Engine::LineRenderer& line = rope.AddBehaviour<Engine::LineRenderer>();
    Engine::Animator* animator = nullptr;
    Engine::Node* hand = nullptr;
    Engine::Node* hero = nullptr;

    std::shared_ptr<Movement> movement = Make<Movement>();
    std::shared_ptr<Control> control = Make<Control>(&stick);
    std::shared_ptr<UnitDetector> detector =
        Make<UnitDetector>(false, std::vector<MaskType>{MaskType::Skyscraper, MaskType::JumpPoint}, 1.5f);
    std::shared_ptr<UnitHook> hook;
    std::shared_ptr<SkyscraperTrigger> skyscraper = Make<SkyscraperTrigger>(kHeight);
    std::shared_ptr<JumpTrigger> jump = Make<JumpTrigger>();
    /// Health of 10 that brings him back at his start 5 s after a beating; only heroes spawned
    /// with it have it.
    std::shared_ptr<TheGame::Components::Health> health;

    /// The hero at `start`, his hand (the hook's origin) 1 up and 0.5 forward of his view; with
    /// health when `withHealth`.
    void SpawnHero(const glm::vec3& start = {0, 0, 0}, bool withHealth = false) {
        Engine::Node& body = context.CreateNode("hero_body");
        animator = &body.AddBehaviour<Engine::Animator>();
        auto& view = MakeUnit("hero", start, {});
        hero = &view.GetNode();
        hand = &context.CreateNode("hero_hand", hero);
        hand->SetLocalPosition({0, 1, 0.5f});
        hook = Make<UnitHook>(Engine::NodeRef(hand), Engine::Ref<Engine::LineRenderer>(&line));
        view.components = {movement,
                           control,
                           Make<UnitAnimation>(animator),
                           Make<Mask>(MaskType::Player),
                           Make<Target>(0.5f),
                           detector,
                           hook,
                           skyscraper,
                           jump};
        if (withHealth) {
            health = Make<TheGame::Components::Health>(10, true);
            view.components.insert(view.components.begin() + 6, health);
        }
    }

    /// A unit of `kind` with contact bound 1 at `position`: the skyscraper's trigger unit or a jump
    /// point.
    Engine::Node& Point(const std::string& name, const glm::vec3& position, MaskType kind) {
        return MakeUnit(name, position, {Make<Mask>(kind), Make<Target>(1.0f)}).GetNode();
    }

    void OpenBoss() { context.Bus().Publish(TheGame::Messages::OpenBossRequest{}); }
    void BossDies() { context.Bus().Publish(TheGame::Messages::BossDieMessage{}); }

    /// What happened, in order, each with the hero's state at that moment: "blocked" or "free" (his
    /// joystick), "drawn" or "hidden" (the hook line). Filled by the skyscraper buildings made by
    /// SkyscraperBuilding and, after WatchHook, by the "Hook" and "HookDrop" animation requests.
    TestSupport::Recorder steps;

    std::string HeroState() const {
        return std::string(control->BlockPosition.Held() ? "blocked" : "free") + "," +
               (hook->IsDrawn() ? "drawn" : "hidden");
    }

    /// A skyscraper's building model (mask Skyscraper, no Target) far from the hero, whose hooks
    /// record "NAME Activate" and "NAME Deactivate".
    std::shared_ptr<Building> SkyscraperBuilding(const std::string& name) {
        Engine::Node& look = context.CreateNode(name + "_look");
        Engine::Node& lit = context.CreateNode(name + "_lit");
        std::shared_ptr<Building> building = Building::Swapping(&look, &lit);
        building->OnActivate.AddListener([this, name] { steps.Add(name + " Activate|" + HeroState()); });
        building->OnDeactivate.AddListener([this, name] { steps.Add(name + " Deactivate|" + HeroState()); });
        MakeUnit(name, {40, 0, 40},
                 {Make<Mask>(MaskType::Skyscraper), Make<UnitDetector>(false, std::vector<MaskType>{}, 1.0f),
                  building});
        return building;
    }

    void WatchHook() {
        context.Service<Engine::AnimatorWatch>().SetWatcher(
            [this](const Engine::Animator&, const Engine::Animator::Request& request) {
                if (request.name == "Hook") {
                    steps.Add(std::string(request.boolValue ? "Hook=true|" : "Hook=false|") + HeroState());
                } else if (request.name == "HookDrop") {
                    steps.Add("HookDrop|" + HeroState());
                }
            });
    }

    /// Puts the hero somewhere else at once, body and all.
    void Teleport(const glm::vec3& position) {
        hero->SetPosition(position);
        movement->ReapplyPosition();
    }

    /// The animation requests the hero sent for `name`s, in order, as "name" for a trigger and
    /// "name=true" or "name=false" for a bool, each with the frame it came in.
    std::vector<std::string> Sent(const std::vector<std::string>& names) const {
        std::vector<std::string> sent;
        for (const Engine::Animator::Request& request : animator->Requests()) {
            if (std::find(names.begin(), names.end(), request.name) == names.end()) {
                continue;
            }
            std::string text = request.name;
            if (request.kind == Engine::Animator::RequestKind::Bool) {
                text += request.boolValue ? "=true" : "=false";
            }
            sent.push_back(text + "@" + std::to_string(request.frame));
        }
        return sent;
    }

    std::uint64_t FrameNumber() const { return context.Time().frame; }
};

}  // namespace ClimbTests
