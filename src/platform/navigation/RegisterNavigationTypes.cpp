/*
 * Tells the type registry which members of the navigation surface and agent a scene may set by
 * name, with a range for each number and a line of help. The surface's build settings sit in a
 * nested struct, so a helper wraps each in a getter and a setter that reach into it. Each help
 * text directly follows the property it belongs to, so the two must be moved together.
 */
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
    // Both lambdas copy the member pointer, so they do not depend on this function's parameters
    // once it has returned.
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
    surface.Doc("How far agents keep from obstacles; the ground keeps this clear of them.");
    Setting(surface, "agentHeight", &NavMeshSettings::agentHeight, 0.1, 100.0);
    surface.Doc("Headroom an agent needs.");
    Setting(surface, "agentClimb", &NavMeshSettings::agentClimb, 0.0, 50.0);
    surface.Doc("The highest step an agent walks up.");
    // Ends at 89 because a slope of 90 degrees is a wall.
    Setting(surface, "agentSlope", &NavMeshSettings::agentSlope, 0.0, 89.0);
    surface.Doc("The steepest slope an agent walks, in degrees.");
    Setting(surface, "cellSize", &NavMeshSettings::cellSize, 0.02, 10.0);
    surface.Doc("Grid cell width the ground is built on; smaller is finer and slower.");
    Setting(surface, "cellHeight", &NavMeshSettings::cellHeight, 0.01, 10.0);
    surface.Doc("Grid cell height the ground is built on.");
    // With the smallest cell, 0.02, the smallest tile is 16 × 0.02 = 0.32 units wide; the largest
    // is 1024 × 10 = 10240.
    Setting(surface, "tileSize", &NavMeshSettings::tileSize, 16, 1024);
    surface.Doc("Cells along a tile's side; a tile is the unit that is built and baked.");
    Setting(surface, "minRegionArea", &NavMeshSettings::minRegionArea, 0.0, 1e6);
    surface.Doc("Walkable islands smaller than this (in cells) are dropped.");
    // A LayerMask has one bit for each of its 32 layers, so valid numbers run from 0 to 31.
    Setting(surface, "layers", &NavMeshSettings::layers, 0, kLayerCount - 1);
    surface.Doc("The physics layers whose static colliders make the ground.");
    // This and the next are members of the surface itself, so they need no getter and setter
    // around them.
    surface.Field("updateFrames", &NavigationSurface::updateFrames)
        .Doc("Frames from a rebuild request to the new ground taking effect.")
        .Range(1, 600);
    surface.Field("bake", &NavigationSurface::bake)
        .Doc("The baked tiles' file under assets/ (bake again after changing the ground).");

    // The agent's values are set through its own setters, so whatever those do on a change also
    // happens when scene data sets one.
    registry.Behaviour<NavigationAgent>("NavigationAgent")
        .Property("speed", &NavigationAgent::Speed, &NavigationAgent::SetSpeed)
        .Doc("Walking speed in metres a second.")
        .Range(0.0, 1e4)
        .Property("angularSpeed", &NavigationAgent::AngularSpeed, &NavigationAgent::SetAngularSpeed)
        .Doc("Turning speed in degrees a second.")
        .Range(0.0, 1e6)
        .Property("stoppingDistance", &NavigationAgent::StoppingDistance,
                  &NavigationAgent::SetStoppingDistance)
        .Doc("How close to its destination the agent stops.")
        .Range(0.0, 1e4);
}

}  // namespace Engine
