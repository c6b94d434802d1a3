#pragma once

#include "framework/Model.h"

namespace TheGame::Models {

/// The model of a world object; built for every unit view. Its own hooks do nothing.
class Unit final : public Model {
public:
    using Model::Model;

protected:
    void OnInit() override {}
    void OnUpdate(float) override {}
    void OnFixedUpdate(float) override {}
    void OnDrawGizmos() override {}
};

}  // namespace TheGame::Models
