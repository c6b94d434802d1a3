#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "framework/Component.h"
#include "framework/Model.h"
#include "framework/UIController.h"
#include "framework/UIView.h"
#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "platform/Engine.h"
#include "support/Recorder.h"

namespace TestSupport {

/// A component that reports each of its hooks as "<name>.<hook>@<frame>".
class ProbeComponent : public TheGame::Components::Component {
public:
    ProbeComponent(Recorder& recorder, std::string name) : recorder(&recorder), name(std::move(name)) {}

    void OnReady() override { Report("ready"); }
    float lastDelta = 0.0f;
    bool sawModelOnView = false;

protected:
    void OnInit() override {
        // During OnInit the view has no model yet; it is set right after Init.
        sawModelOnView = GetModel()->View() != nullptr && GetModel()->View()->GetModel() != nullptr;
        Report("init");
    }
    void OnUpdate(float deltaTime) override {
        lastDelta = deltaTime;
        Report("update");
    }
    void OnFixedUpdate(float deltaTime) override {
        lastDelta = deltaTime;
        Report("fixed");
    }

private:
    void Report(const std::string& hook) {
        recorder->Add(name + "." + hook + "@" + std::to_string(GetContext().Time().frame));
    }
    Recorder* recorder;
    std::string name;
};

/// A probe of a different class derived from ProbeComponent: exact-type look-up must not find it as one.
class DerivedProbe final : public ProbeComponent {
public:
    using ProbeComponent::ProbeComponent;
};

/// A tiny level: a node with both controllers, and helpers to add views.
class FrameworkFixture : public ::testing::Test {
protected:
    Recorder recorder;  // outlives the context
    Engine::Context context{Engine::EngineSettings{0.02f, 0.333f, 0}};
    Engine::Node& controllers = context.CreateNode("controllers");
    TheGame::Controllers::UnitController& units =
        controllers.AddBehaviour<TheGame::Controllers::UnitController>();
    TheGame::Controllers::UIController& ui = controllers.AddBehaviour<TheGame::Controllers::UIController>();

    template <typename View = TheGame::Objects::UnitView>
    View& AddView(const std::string& name, TheGame::Components::ComponentList components = {},
                  Engine::Node* parent = nullptr) {
        Engine::Node& node = context.CreateNode(name, parent);
        View& view = node.AddBehaviour<View>();
        view.components = std::move(components);
        return view;
    }

    std::shared_ptr<ProbeComponent> Probe(const std::string& name) {
        return std::make_shared<ProbeComponent>(recorder, name);
    }

    static constexpr float kFrame = 0.02f;  // exactly one fixed step per frame
};

}  // namespace TestSupport
