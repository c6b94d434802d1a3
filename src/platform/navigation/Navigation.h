#pragma once

// The navigation surfaces of one context and the queries that pick the right one: agents find
// their ground here, and the game and tools ask for paths without knowing which level's surface
// holds them.
#include <filesystem>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/navigation/NavigationPath.h"

namespace Engine {

class Log;
class NavigationSurface;
class NavTileBake;
class NavTileCache;

/// The context's list of surfaces (`context.Service<Navigation>()`), in creation order. Surfaces
/// add and remove themselves.
class Navigation {
public:
    Navigation();
    ~Navigation();

    void Add(NavigationSurface& surface);
    void Remove(NavigationSurface& surface);
    /// The surfaces alive now, in creation order.
    std::vector<NavigationSurface*> Surfaces() const;

    /// The active surface whose nearest point to `point` is closest, counting only surfaces within
    /// their placement distance of it; the earliest made wins a tie. Null when there is none.
    NavigationSurface* SurfaceNear(const glm::vec3& point, glm::vec3* nearest = nullptr);

    /// A path over the surface the start lies on (see NavigationSurface::CalculatePath); no path
    /// when the start is on no surface.
    NavigationPath CalculatePath(const glm::vec3& from, const glm::vec3& to);
    /// The point nearest to `point` on any active surface, if one lies within `maxDistance`.
    std::optional<glm::vec3> NearestPoint(const glm::vec3& point,
                                          float maxDistance = std::numeric_limits<float>::infinity());

    /// The built tiles every surface of the context shares (see NavTileCache), so that a level
    /// loaded again builds only what changed. Shared with the builds still running on workers.
    const std::shared_ptr<NavTileCache>& TileCache() const { return tileCache; }
    /// Makes the builds of this context share another's cache (a tool that loads a level many
    /// times, each time in a fresh context). Takes effect with the next build.
    void ShareTileCache(std::shared_ptr<NavTileCache> cache) { tileCache = std::move(cache); }

    /// The baked tiles of `file` (a path under the asset folder `root`), read once for the context.
    /// A file that cannot be read or used gives null, and one line in `log` naming it and what is
    /// wrong, the first time it is asked for.
    std::shared_ptr<const NavTileBake> Bake(const std::filesystem::path& root, const std::string& file,
                                            Log& log);

private:
    std::vector<Ref<NavigationSurface>> surfaces;
    std::shared_ptr<NavTileCache> tileCache;
    std::unordered_map<std::string, std::shared_ptr<const NavTileBake>> bakes;
};

}  // namespace Engine
