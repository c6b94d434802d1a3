#pragma once

// The ground a level's agents walk on, built from the static colliders of the loaded scenes: the
// walkable tops of the ground, with every obstacle cut out and kept at an agent's radius.
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/NavigationPath.h"
#include "platform/scene/Behaviour.h"

namespace Engine {

class NavMesh;
class NearestNote;

/// A navigation surface. Its data is built from the static colliders (see NavMeshSource::Collect)
/// on the layers of `settings`, on the main thread, when the surface starts or is first asked
/// anything. UpdateNavMesh rebuilds it from the colliders as they are at that call, on a worker
/// thread. A build makes only the tiles whose input the context's tile cache does not hold (see
/// NavTileCache), and one whose colliders and settings are those of the build before it takes that
/// build's data: the result is always the data a build of every tile gives.
///
/// An update asked for in frame F takes effect in frame F + `updateFrames`, in the frame's first
/// phase (with the other callbacks of background work), before any behaviour runs; when the
/// worker is not done by then, that frame waits for it. So the frame at which agents see the new
/// ground never depends on the worker's speed, and a run stays a pure function of its inputs. Each
/// call starts its own update; updates take effect in the order they were asked for.
///
/// A surface whose `bake` names a file of tiles built ahead (NavTileBake) takes from it every tile
/// whose input is exactly the one it was baked from, instead of building it; a tile it lacks is
/// built, and the build says so in one line of the diagnostic log (the file and what differs), as
/// does a file that cannot be read or used. The data is the same either way.
///
/// A surface with nothing walkable answers no path and no point, and says so in one line of the
/// diagnostic log (again only after it has had walkable ground in between). A failed build (too many
/// tiles, say) keeps the data there was and logs why.
class NavigationSurface : public Behaviour {
public:
    NavigationSurface();
    ~NavigationSurface() override;

    /// Read at each build: a change takes effect with the next update.
    NavMeshSettings settings;
    /// Frames from an update's request to the frame it takes effect in; at least 1. The default,
    /// a sixth of a second at 60 frames a second, lets a worker rebuild a level like the city's
    /// without the main thread waiting for it.
    int updateFrames = 10;
    /// The file of baked tiles, a path under the asset folder; empty for none. Read at the first
    /// build.
    std::string bake;

    /// Rebuilds the data from the current static colliders in the background (see above).
    void UpdateNavMesh();
    /// Rebuilds the data now, on this thread.
    void BuildNow();
    /// Updates asked for that have not yet taken effect.
    int PendingUpdates() const { return pendingUpdates; }
    /// Counts the data that took effect: 1 after the first build, one more for each update.
    std::uint64_t DataVersion() const { return dataVersion; }

    /// Whether the data holds walkable ground (builds it first when there is none yet).
    bool IsWalkable();
    int PolygonCount();

    /// The path from the surface point nearest to `from` (which must lie within
    /// PlacementDistance of the surface) toward `to`. A `to` off the surface leads to the surface
    /// point nearest it; one the start cannot reach, to the reachable point nearest it (Partial).
    /// With a note (see NearestNote), a start asked about just before is not searched again.
    NavigationPath CalculatePath(const glm::vec3& from, const glm::vec3& to, NearestNote* start = nullptr);
    /// The surface point nearest to `point`, if one lies within `maxDistance`; with a note, the
    /// same question asked again is not searched again.
    std::optional<glm::vec3> NearestPoint(const glm::vec3& point,
                                          float maxDistance = std::numeric_limits<float>::infinity(),
                                          NearestNote* note = nullptr);
    /// How far from the surface an agent or a path's start may be and still be put onto it: the
    /// agent height plus the agent's width.
    float PlacementDistance() const;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    struct Update;
    struct LastBuild;

    void EnsureData();
    /// Reads the colliders and starts their build into `update` (on a worker, or done before it
    /// returns), or gives it the last build's result when the colliders and settings are as they
    /// were for that one.
    void StartBuild(Update& update, bool inBackground);
    void Land(std::shared_ptr<NavMesh> mesh, const std::string& problem);
    /// Says in the log which tiles the bake lacked, for an update whose build ran for it.
    void TellMissingTiles(const Update& update);
    static void WaitForLanding(Context& context, std::shared_ptr<Update> update);

    std::shared_ptr<NavMesh> mesh;
    std::unique_ptr<LastBuild> lastBuild;
    int pendingUpdates = 0;
    std::uint64_t dataVersion = 0;
    bool toldNothingWalkable = false;
};

}  // namespace Engine
