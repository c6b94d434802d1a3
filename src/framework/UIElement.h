#pragma once

#include "framework/Model.h"

namespace TheGame::Models {

/// The model of a user-interface object; built for every UI view. Its own hooks do nothing.
class UIElement final : public Model {
public:
    using Model::Model;

protected:
    void OnInit() override {}
    void OnUpdate(float) override {}
    void OnFixedUpdate(float) override {}
    void OnDrawGizmos() override {}
};

}  // namespace TheGame::Models
