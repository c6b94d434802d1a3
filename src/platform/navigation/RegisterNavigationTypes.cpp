#include "platform/navigation/RegisterNavigationTypes.h"

#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/physics/Collider.h"
#include "platform/scenedata/TypeRegistry.h"

namespace Engine {

namespace {

/// One member of the surface's build settings as a scene setting of the surface itself.
template <typename M>
void Setting(TypeBuilder<NavigationSurface>& builder, const char* name, M NavMeshSettings::*member,
             double min, double max) {
    builder
        .Property(
            name, [member](const NavigationSurface& surface) { return surface.settings.*member; },
            [member](NavigationSurface& surface, M value) { surface.settings.*member = value; })
        .Range(min, max);
}

}  // namespace

void RegisterNavigationTypes(TypeRegistry& registry) {
    auto surface = registry.Behaviour<NavigationSurface>("NavigationSurface");
    // Bounds that keep a build meaningful and finite: a cell far below a centimetre, or a tile of
    // more than a thousand cells a side, would take minutes.
    Setting(surface, "agentRadius", &NavMeshSettings::agentRadius, 0.0, 50.0);
    Setting(surface, "agentHeight", &NavMeshSettings::agentHeight, 0.1, 100.0);
    Setting(surface, "agentClimb", &NavMeshSettings::agentClimb, 0.0, 50.0);
    Setting(surface, "agentSlope", &NavMeshSettings::agentSlope, 0.0, 89.0);
    Setting(surface, "cellSize", &NavMeshSettings::cellSize, 0.02, 10.0);
    Setting(surface, "cellHeight", &NavMeshSettings::cellHeight, 0.01, 10.0);
    Setting(surface, "tileSize", &NavMeshSettings::tileSize, 16, 1024);
    Setting(surface, "minRegionArea", &NavMeshSettings::minRegionArea, 0.0, 1e6);
    Setting(surface, "layers", &NavMeshSettings::layers, 0, kLayerCount - 1);
    surface.Field("updateFrames", &NavigationSurface::updateFrames).Range(1, 600);
    surface.Field("bake", &NavigationSurface::bake);

    registry.Behaviour<NavigationAgent>("NavigationAgent")
        .Property("speed", &NavigationAgent::Speed, &NavigationAgent::SetSpeed)
        .Range(0.0, 1e4)
        .Property("angularSpeed", &NavigationAgent::AngularSpeed, &NavigationAgent::SetAngularSpeed)
        .Range(0.0, 1e6)
        .Property("stoppingDistance", &NavigationAgent::StoppingDistance,
                  &NavigationAgent::SetStoppingDistance)
        .Range(0.0, 1e4);
}

}  // namespace Engine
