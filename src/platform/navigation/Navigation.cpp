/*
 * Holds the surfaces of one context and answers point and path questions by asking the active ones
 * in turn and keeping the closest answer. Surfaces are stored as references that may go dead, so
 * the queries go through a filtered list of live pointers made afresh each time. Separately, it
 * reads baked tile files on demand and remembers the outcome, good or bad, by file name.
 */
#include "platform/navigation/Navigation.h"

#include <algorithm>

#include "platform/diagnostics/Log.h"
#include "platform/navigation/NavTileBake.h"
#include "platform/navigation/NavTileCache.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/storage/FileSystem.h"

namespace Engine {

Navigation::Navigation() : tileCache(std::make_shared<NavTileCache>()) {}

std::shared_ptr<const NavTileBake> Navigation::Bake(const std::filesystem::path& root,
                                                    const std::string& file, Log& log) {
    // The key is the file name alone and a null entry counts as known, so a bake that failed is
    // neither read nor logged again, even under another root.
    if (auto known = bakes.find(file); known != bakes.end()) {
        return known->second;
    }
    std::shared_ptr<const NavTileBake> bake;
    const std::filesystem::path relative(file);
    // Compares whole parts of the path: "maps/../x" is refused, while "a..b" passes because no
    // part equals "..".
    if (relative.is_absolute() || std::find(relative.begin(), relative.end(), "..") != relative.end()) {
        log.Write("navigation: the baked tiles " + file +
                  " are not used, the tiles are built: a bake is named by a path inside the asset folder");
        bakes.emplace(file, bake);
        return bake;
    }
    std::string bytes;
    // A bake is a few hundred kilobytes; the limit only keeps a wrong file from filling the memory.
    if (std::optional<FileError> error = FileSystem::Local().ReadFile(root / file, bytes)) {
        log.Write("navigation: the baked tiles " + file +
                  " cannot be read, the tiles are built: " + error->message);
    } else {
        std::string problem;
        bake = NavTileBake::Parse(bytes, problem);
        if (bake == nullptr) {
            log.Write("navigation: the baked tiles " + file +
                      " cannot be used, the tiles are built: " + problem);
        }
    }
    bakes.emplace(file, bake);
    return bake;
}
Navigation::~Navigation() = default;

void Navigation::Add(NavigationSurface& surface) {
    surfaces.emplace_back(&surface);
}

void Navigation::Remove(NavigationSurface& surface) {
    // Entries already dead go along with the given one; the rest keep their order, which settles
    // ties in SurfaceNear.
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
        // `nearest` is written only with a new best, so it keeps the caller's value when null is
        // returned.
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

NavigationPath Navigation::CalculatePath(const glm::vec3& from, const glm::vec3& to) {
    // Only the start picks the surface; a destination lying on another one does not change the
    // choice.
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
        // The strict comparison keeps the earlier surface's point on a tie: of distances 2.0, 1.5
        // and 1.5, the second wins.
        if (found && (!best || glm::distance(*found, point) < glm::distance(*best, point))) {
            best = found;
        }
    }
    return best;
}

}  // namespace Engine
