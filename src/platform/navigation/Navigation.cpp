/*
 * Keeps the list of navigation surfaces and answers queries across them. Surfaces come and go
 * through Add and Remove, and each query walks a fresh list of the living ones, skips those not
 * active and enabled, and compares what they report. It also creates the tile cache.
 */
#include "platform/navigation/Navigation.h"

#include <algorithm>

#include "platform/navigation/NavTileCache.h"
#include "platform/navigation/NavigationSurface.h"

namespace Engine {

Navigation::Navigation() : tileCache(std::make_shared<NavTileCache>()) {}
Navigation::~Navigation() = default;

void Navigation::Add(NavigationSurface& surface) {
    surfaces.emplace_back(&surface);
}

// Sweeps out references that are already dead along with the given surface.
void Navigation::Remove(NavigationSurface& surface) {
    std::erase_if(surfaces,
                  [&](const Ref<NavigationSurface>& ref) { return !ref.Alive() || ref.Get() == &surface; });
}

std::vector<NavigationSurface*> Navigation::Surfaces() const {
    std::vector<NavigationSurface*> alive;
    for (const Ref<NavigationSurface>& ref : surfaces) {
        if (NavigationSurface* surface = ref.Get(); surface != nullptr && surface->IsAlive()) {
            alive.push_back(surface);
        }
    }
    return alive;
}

// Each surface searches within its own placement distance, and the closest hit wins; on a tie the
// surface added earlier stays. When none is in reach the result is null and `nearest` is left
// untouched.
NavigationSurface* Navigation::SurfaceNear(const glm::vec3& point, glm::vec3* nearest) {
    NavigationSurface* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (NavigationSurface* surface : Surfaces()) {
        if (!surface->IsActiveAndEnabled()) {
            continue;
        }
        const std::optional<glm::vec3> found = surface->NearestPoint(point, surface->PlacementDistance());
        if (!found) {
            continue;
        }
        const float distance = glm::distance(*found, point);
        if (distance < bestDistance) {
            best = surface;
            bestDistance = distance;
            if (nearest != nullptr) {
                *nearest = *found;
            }
        }
    }
    return best;
}

// The start point alone selects the surface, and the whole path is asked of that one. With no
// surface near the start the path is a default one.
NavigationPath Navigation::CalculatePath(const glm::vec3& from, const glm::vec3& to) {
    NavigationSurface* surface = SurfaceNear(from);
    return surface != nullptr ? surface->CalculatePath(from, to) : NavigationPath{};
}

std::optional<glm::vec3> Navigation::NearestPoint(const glm::vec3& point, float maxDistance) {
    std::optional<glm::vec3> best;
    for (NavigationSurface* surface : Surfaces()) {
        if (!surface->IsActiveAndEnabled()) {
            continue;
        }
        const std::optional<glm::vec3> found = surface->NearestPoint(point, maxDistance);
        // The test for an empty `best` has to come first, as the comparison dereferences it.
        if (found && (!best || glm::distance(*found, point) < glm::distance(*best, point))) {
            best = found;
        }
    }
    return best;
}

}  // namespace Engine
