#include "platform/navigation/NavigationSurface.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <future>

#include "platform/core/Context.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavTileBake.h"
#include "platform/navigation/NavTileCache.h"
#include "platform/navigation/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/scenedata/SceneManager.h"

namespace Engine {

namespace {

/// Settings as the builder can take them: code may set anything, scene data is checked at load.
NavMeshSettings Usable(NavMeshSettings settings) {
    settings.cellSize = std::max(settings.cellSize, 0.01f);
    settings.cellHeight = std::max(settings.cellHeight, 0.01f);
    settings.agentRadius = std::max(settings.agentRadius, 0.0f);
    settings.agentHeight = std::max(settings.agentHeight, 3.0f * settings.cellHeight);
    settings.agentClimb = std::max(settings.agentClimb, 0.0f);
    settings.agentSlope = std::clamp(settings.agentSlope, 0.0f, 90.0f);
    settings.tileSize = std::clamp(settings.tileSize, 16, 1024);
    settings.minRegionArea = std::max(settings.minRegionArea, 0.0f);
    return settings;
}

LayerMask MaskOf(const std::vector<int>& layers) {
    LayerMask mask = 0;
    for (int layer : layers) {
        if (layer >= 0 && layer < kLayerCount) {
            mask |= LayerBit(layer);
        }
    }
    return mask;
}

NavMeshBuilder::Result BuildGuarded(const NavMeshSource& source, const NavMeshSettings& settings,
                                    NavTileCache* cache, const NavTileBake* bake) {
    try {
        return NavMeshBuilder::Build(source, settings, cache, bake);
    } catch (const std::exception& e) {
        // Out of memory and the like: the update fails, the old data stays, the run goes on.
        NavMeshBuilder::Result failed;
        failed.problem = std::string("the build stopped: ") + e.what();
        return failed;
    }
}

}  // namespace

/// One update on its way: the worker's result and the frame it lands in.
struct NavigationSurface::Update {
    Ref<NavigationSurface> surface;
    std::shared_future<NavMeshBuilder::Result> result;
    std::uint64_t landingFrame = 0;
    /// Whether the result is that of an earlier update (the same input), which told its own news.
    bool reused = false;
    std::string bakeFile;
};

/// The input and the result of the build asked for last.
struct NavigationSurface::LastBuild {
    NavMeshSettings settings;
    std::shared_ptr<const NavMeshSource> source;
    std::shared_future<NavMeshBuilder::Result> result;
};

NavigationSurface::NavigationSurface() = default;
NavigationSurface::~NavigationSurface() = default;

void NavigationSurface::OnCreate() {
    GetContext().Service<Navigation>().Add(*this);
}

void NavigationSurface::OnStart() {
    EnsureData();
}

void NavigationSurface::OnDestroy() {
    GetContext().Service<Navigation>().Remove(*this);
    // Updates still on their way land nowhere; their workers finish on their own.
}

void NavigationSurface::EnsureData() {
    if (mesh == nullptr) {
        BuildNow();
    }
}

void NavigationSurface::StartBuild(Update& update, bool inBackground) {
    Context& context = GetContext();
    const NavMeshSettings usable = Usable(settings);
    // The colliders are read here, on the main thread; a worker sees only this copy.
    auto source =
        std::make_shared<const NavMeshSource>(NavMeshSource::Collect(context, MaskOf(usable.layers)));
    // The same input gives the same mesh: the last build's (done or on its way) is this one's.
    if (lastBuild != nullptr && lastBuild->settings == usable && *lastBuild->source == *source) {
        update.result = lastBuild->result;
        update.reused = true;
        return;
    }
    Navigation& navigation = context.Service<Navigation>();
    std::shared_ptr<NavTileCache> cache = navigation.TileCache();
    std::shared_ptr<const NavTileBake> baked;
    if (!bake.empty()) {
        baked = navigation.Bake(context.Service<SceneManager>().AssetRoot(), bake, context.GetLog());
        update.bakeFile = bake;
    }
    auto build = [source, usable, cache, baked] {
        return BuildGuarded(*source, usable, cache.get(), baked.get());
    };
    if (inBackground) {
        update.result = std::async(std::launch::async, std::move(build)).share();
    } else {
        std::promise<NavMeshBuilder::Result> now;
        now.set_value(build());
        update.result = now.get_future().share();
    }
    lastBuild = std::make_unique<LastBuild>(LastBuild{usable, std::move(source), update.result});
}

void NavigationSurface::BuildNow() {
    Update now;
    StartBuild(now, false);
    const NavMeshBuilder::Result& result = now.result.get();  // waits when it is a worker's build
    Land(result.mesh, result.problem);
    TellMissingTiles(now);
}

void NavigationSurface::UpdateNavMesh() {
    Context& context = GetContext();
    auto update = std::make_shared<Update>();
    update->surface = Ref<NavigationSurface>(this);
    update->landingFrame = context.Time().frame + static_cast<std::uint64_t>(std::max(updateFrames, 1));
    StartBuild(*update, true);
    ++pendingUpdates;
    WaitForLanding(context, std::move(update));
}

void NavigationSurface::WaitForLanding(Context& context, std::shared_ptr<Update> update) {
    // Posted work runs at the start of the next frame; until the landing frame it posts itself on.
    context.Post([&context, update = std::move(update)]() mutable {
        if (context.Time().frame < update->landingFrame) {
            WaitForLanding(context, std::move(update));
            return;
        }
        // Waits only when the worker is not done.
        const NavMeshBuilder::Result& result = update->result.get();
        if (NavigationSurface* surface = update->surface.Get()) {
            --surface->pendingUpdates;
            surface->Land(result.mesh, result.problem);
            surface->TellMissingTiles(*update);
        }
    });
}

void NavigationSurface::Land(std::shared_ptr<NavMesh> built, const std::string& problem) {
    Log& log = GetContext().GetLog();
    if (built == nullptr) {
        log.Write("navigation: surface \"" + GetNode().Name() +
                  "\" could not be built and keeps its ground: " + problem);
        if (mesh == nullptr) {
            // Never built: an empty surface, so that nothing asks for the failing build again.
            mesh = std::make_shared<NavMesh>(nullptr, glm::vec3(0.0f), glm::vec3(0.0f), Usable(settings),
                                             GroundHeights());
            ++dataVersion;
        }
        return;
    }
    mesh = std::move(built);
    ++dataVersion;
    if (mesh->Empty()) {
        if (!toldNothingWalkable) {
            log.Write("navigation: surface \"" + GetNode().Name() + "\" has nothing walkable: " + problem);
            toldNothingWalkable = true;
        }
    } else {
        toldNothingWalkable = false;
    }
}

void NavigationSurface::TellMissingTiles(const Update& update) {
    const NavMeshBuilder::Result& result = update.result.get();
    if (update.reused || result.tilesNotBaked == 0) {
        return;
    }
    GetContext().GetLog().Write(fmt::format(
        "navigation: surface \"{}\" built {} tile{} that its baked tiles {} lack: {}; bake them again",
        GetNode().Name(), result.tilesNotBaked, result.tilesNotBaked == 1 ? "" : "s", update.bakeFile,
        result.bakeMiss));
}

bool NavigationSurface::IsWalkable() {
    EnsureData();
    return !mesh->Empty();
}

int NavigationSurface::PolygonCount() {
    EnsureData();
    return mesh->PolygonCount();
}

float NavigationSurface::PlacementDistance() const {
    // Usable's height and radius, without copying the settings (and their list of layers) at every
    // agent's every step.
    const float cellHeight = std::max(settings.cellHeight, 0.01f);
    const float agentHeight = std::max(settings.agentHeight, 3.0f * cellHeight);
    return agentHeight + 2.0f * std::max(settings.agentRadius, 0.0f);
}

NavigationPath NavigationSurface::CalculatePath(const glm::vec3& from, const glm::vec3& to,
                                                NearestNote* start) {
    EnsureData();
    return mesh->FindPath(from, to, PlacementDistance(), start);
}

std::optional<glm::vec3> NavigationSurface::NearestPoint(const glm::vec3& point, float maxDistance,
                                                         NearestNote* note) {
    EnsureData();
    return mesh->NearestPoint(point, maxDistance, note);
}

}  // namespace Engine
