#pragma once

// A designer's marker for the units of the tutorial; no rule of the game reads it.
#include "framework/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

class Tutorial : public Component {
public:
    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override {}
};

}  // namespace TheGame::Components
