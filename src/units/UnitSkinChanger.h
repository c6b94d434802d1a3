#pragma once

// Dresses the hero for his power level: swaps the meshes of his body, cloak and their outline
// shells whenever the saved power level changes.
#include "framework/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class SkinnedMeshRenderer;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

/// Each row of the power table names the four meshes of its level. The saved outfit is on before
/// the first frame; a purchase changes it in the same call.
class UnitSkinChanger : public Component {
public:
    using RendererRef = Engine::Ref<Engine::SkinnedMeshRenderer>;

    UnitSkinChanger() = default;
    UnitSkinChanger(RendererRef renderer, RendererRef rendererOutline, RendererRef rendererCloak,
                    RendererRef rendererCloakOutline)
        : renderer(renderer),
          rendererOutline(rendererOutline),
          rendererCloak(rendererCloak),
          rendererCloakOutline(rendererCloakOutline) {}

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    void ApplySkin(int level);

    RendererRef renderer;
    RendererRef rendererOutline;
    RendererRef rendererCloak;
    RendererRef rendererCloakOutline;
};

}  // namespace TheGame::Components
