#include "units/UnitSkinChanger.h"

#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"

namespace TheGame::Components {

namespace {

void Assign(const UnitSkinChanger::RendererRef& target, const std::string& mesh) {
    if (Engine::SkinnedMeshRenderer* r = target.Get()) {
        r->SetSharedMesh(mesh);
    }
}

}  // namespace

UnitSkinChanger::~UnitSkinChanger() {
    // The subscription is bound to the node, which may outlive this component.
    levelSubscription.End();
}

void UnitSkinChanger::OnInit() {
    Engine::Node* node = ViewNode();
    if (node == nullptr) {
        return;
    }
    levelSubscription = Data::DataManager::Current().currentUpgradeLevel.Subscribe(
        Engine::Ref<Engine::Object>(node), [this](const int& level) { ApplySkin(level); });
}

void UnitSkinChanger::ApplySkin(int level) {
    const auto& table = Configurations::GameConfigLoader::Config().UpgradesLevel;
    // The upgrade panel and the progress loader keep the level inside the table; a level outside
    // it keeps the outfit there was rather than read past the table.
    if (level < 0 || static_cast<std::size_t>(level) >= table.size()) {
        return;
    }
    const Configurations::UpgradesLevel& row = table[static_cast<std::size_t>(level)];
    Assign(renderer, row.Skin);
    Assign(rendererOutline, row.SkinOutline);
    Assign(rendererCloak, row.SkinCloak);
    Assign(rendererCloakOutline, row.SkinCloakOutline);
}

void UnitSkinChanger::Describe(Engine::TypeRegistry& registry) {
    registry.Component<UnitSkinChanger>("UnitSkinChanger")
        .Field("renderer", &UnitSkinChanger::renderer)
        .Required()
        .Field("rendererOutline", &UnitSkinChanger::rendererOutline)
        .Required()
        .Field("rendererCloak", &UnitSkinChanger::rendererCloak)
        .Required()
        .Field("rendererCloakOutline", &UnitSkinChanger::rendererCloakOutline)
        .Required();
}

}  // namespace TheGame::Components
