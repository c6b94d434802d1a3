/*
 * Turns the current power level into four mesh names and puts them on four renderers. OnInit
 * subscribes to the level, each value delivered leads to ApplySkin, and that looks up the level's
 * row and assigns its meshes. No level or outfit is stored here.
 */
#include "units/UnitSkinChanger.h"

#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "progress/Row.h"

namespace TheGame::Components {

namespace {

// A renderer that is gone is passed over, so the remaining ones still get their meshes.
void Assign(const UnitSkinChanger::RendererRef& target, const std::string& mesh) {
    if (Engine::SkinnedMeshRenderer* r = target.Get()) {
        r->SetSharedMesh(mesh);
    }
}

}  // namespace

void UnitSkinChanger::OnInit() {
    if (ViewNode() == nullptr) {
        return;
    }
    // Nothing else calls ApplySkin, so the first outfit also depends on this subscription. The
    // callback holds a bare this and must not run after the component is destroyed.
    Subscribe(Data::DataManager::Current(GetContext()).currentUpgradeLevel,
              [this](const int& level) { ApplySkin(level); });
}

void UnitSkinChanger::ApplySkin(int level) {
    // The upgrade panel and the progress loader keep the level inside the table; a level outside
    // it keeps the outfit there was.
    const Configurations::UpgradesLevel* row =
        Configurations::Row(Configurations::GameConfigLoader::Config(GetContext()).UpgradesLevel, level);
    // Checked before the first assignment, so body, cloak and outlines come from one row or all
    // stay as they were.
    if (row == nullptr) {
        return;
    }
    Assign(renderer, row->Skin);
    Assign(rendererOutline, row->SkinOutline);
    Assign(rendererCloak, row->SkinCloak);
    Assign(rendererCloakOutline, row->SkinCloakOutline);
}

void UnitSkinChanger::Describe(Engine::TypeRegistry& registry) {
    registry.Component<UnitSkinChanger>("UnitSkinChanger")
        .Field("renderer", &UnitSkinChanger::renderer)
        .Doc("The body mesh, swapped for the power level's skin.")
        .Required()
        .Field("rendererOutline", &UnitSkinChanger::rendererOutline)
        .Doc("The body's outline mesh.")
        .Required()
        .Field("rendererCloak", &UnitSkinChanger::rendererCloak)
        .Doc("The cloak mesh.")
        .Required()
        .Field("rendererCloakOutline", &UnitSkinChanger::rendererCloakOutline)
        .Doc("The cloak's outline mesh.")
        .Required();
}

}  // namespace TheGame::Components
