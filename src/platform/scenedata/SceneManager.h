#pragma once

// Scene management: the build list, loading scene files into the running scene (now, or parsed in
// the background and built on the main thread), unloading them, the active scene and the
// scene-loaded notification. Levels switch through it; the runner loads the first scenes with it.

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/JsonError.h"
#include "platform/reactive/Signal.h"
#include "platform/reactive/Subscription.h"
#include "platform/scene/Node.h"
#include "platform/scene/Template.h"
#include "platform/scenedata/BuildList.h"
#include "platform/scenedata/SceneDocument.h"
#include "platform/scenedata/TemplateLibrary.h"

namespace Engine {

class Context;
class TypeRegistry;

enum class LoadSceneMode {
    /// The new scene replaces every loaded scene (nodes made in code stay).
    Single,
    /// The new scene joins those loaded.
    Additive,
};

/// A loaded scene. Handles count up from 1 and are never reused; 0 stands for the nodes made in
/// code, which belong to no scene file.
struct SceneInfo {
    SceneHandle handle = 0;
    /// Its build-list index, or -1 for a file loaded by path.
    int buildIndex = -1;
    std::string path;
    /// The file name without its extension ("city").
    std::string name;
};

struct SceneLoaded {
    SceneHandle scene = 0;
    LoadSceneMode mode = LoadSceneMode::Additive;
};

/// The scene manager of one context (`context.Service<SceneManager>()`). Paths are relative to the
/// assets folder ("assets" under the working directory unless set).
///
/// A background load or unload always lands in the next frame (phase 1 of Step): the file is read and
/// checked on another thread, and the next frame waits for that work if it is not done yet. So a
/// run stays a pure function of its inputs.
class SceneManager {
public:
    explicit SceneManager(Context& context);
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
    /// Waits for background work still reading files.
    ~SceneManager();

    /// Points the manager at another assets folder; templates loaded so far are forgotten.
    void SetAssetRoot(std::filesystem::path root);
    const std::filesystem::path& AssetRoot() const { return assetRoot; }
    /// Reads the build list of the assets folder.
    std::vector<JsonError> LoadBuildList();
    void SetBuildList(BuildList list) { buildList = std::move(list); }
    const BuildList& GetBuildList() const { return buildList; }
    /// The number of scenes in the build list.
    int SceneCount() const { return buildList.Count(); }

    /// A template by path, loaded and checked on first use; null, with its faults, when unusable.
    TemplateHandle LoadTemplate(std::string_view path, std::vector<JsonError>& errors);
    TemplateLibrary& Templates() { return *templates; }

    struct LoadResult {
        SceneHandle scene = 0;
        std::vector<JsonError> errors;
        bool Ok() const { return errors.empty(); }
    };
    /// Loads a scene of the build list now: checks it, builds it, and tells the scene-loaded
    /// subscribers. With `activate` the scene becomes the active one before they are told; the first
    /// scene loaded becomes active in any case. A faulty file builds nothing.
    LoadResult LoadScene(int buildIndex, LoadSceneMode mode, bool activate = false);
    /// The same for a scene file named by any path (the runner's --scene).
    LoadResult LoadSceneFile(const std::filesystem::path& file, LoadSceneMode mode, bool activate = false);
    /// Checks a scene file without building anything. A good one is kept for a while with the text
    /// that was read: a load of the same file that reads the very same text builds what was checked
    /// without parsing it again.
    std::vector<JsonError> CheckSceneFile(const std::filesystem::path& file);

    /// Loads a scene of the build list in the background; it is built in the next frame and the
    /// scene-loaded subscribers are told then. Faults go to the load-error handler instead.
    void LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Additive);
    /// Unloads a scene in the next frame (its roots are destroyed, the last first), then calls `onComplete`;
    /// also when the scene was not loaded, so that what waits on it goes on.
    void UnloadSceneAsync(SceneHandle scene, std::function<void()> onComplete = {});
    /// Told, on the main thread, of the faults of a background load that built nothing.
    void SetLoadErrorHandler(std::function<void(const std::vector<JsonError>&)> handler) {
        loadErrorHandler = std::move(handler);
    }

    /// The scene that nodes made without a parent join (templates instanced at the top level); 0
    /// before any scene is loaded.
    SceneHandle ActiveScene() const { return activeScene; }
    /// False (and nothing changes) when the scene is not loaded.
    bool SetActiveScene(SceneHandle scene);
    bool IsLoaded(SceneHandle scene) const { return Info(scene) != nullptr; }
    const SceneInfo* Info(SceneHandle scene) const;
    /// Loaded scenes in the order they were loaded.
    const std::vector<SceneInfo>& LoadedScenes() const { return loaded; }
    /// The topmost nodes that belong to the scene.
    std::vector<Node*> RootsOf(SceneHandle scene) const;
    /// The first node, depth first through the scene, whose scene id path matches ("hero", or
    /// "row/button" for the node "button" inside the instance "row"); null when there is none.
    Node* FindNode(std::string_view idPath) const;
    /// The inverse of FindNode: the shortest id path ("button", "row/button", ...) by which it finds
    /// `node`, read upward from the node's own id; empty when none does.
    std::string IdPathOf(const Node& node) const;
    /// The id by which traces, input scripts and the autopilot name a node: its scene id (its name
    /// when it has none); inside an instance made at run time, that instance's id, a '/' and its own
    /// ("bandit#3/bandit_hips"). FindNode finds the node by it while scene ids are unique, as scene
    /// data and the instances made at run time keep them; it is read without a search.
    static std::string IdOf(const Node& node);

    /// Told of every scene built, after its behaviours were created and before they start.
    Subscription SubscribeSceneLoaded(Ref<Object> owner, std::function<void(const SceneLoaded&)> handler);
    Subscription SubscribeSceneLoadedUnbound(std::function<void(const SceneLoaded&)> handler);
    /// Told of every scene unloaded (in the background, or replaced by a single load), once its nodes
    /// are destroyed, with what it was.
    Subscription SubscribeSceneUnloadedUnbound(std::function<void(const SceneInfo&)> handler);

private:
    struct Checked {
        std::shared_ptr<const SceneDocument> document;
        std::vector<JsonError> errors;
        std::filesystem::path file;  // kept checks only
        std::string text;
    };
    static constexpr std::size_t kKeptChecks = 4;
    Checked Check(const std::filesystem::path& file);
    /// Parses and checks `checked.text`, read from `file`.
    void CheckText(const std::filesystem::path& file, Checked& checked);
    /// Check, for a load on the main thread: the kept check of the same text when there is one.
    Checked CheckForLoad(const std::filesystem::path& file);
    SceneHandle Build(const SceneDocument& document, int buildIndex, const std::filesystem::path& file,
                      LoadSceneMode mode, bool activate);
    void DestroyScene(SceneHandle scene);
    std::filesystem::path BuildListFile(int buildIndex) const;

    Context& context;
    const TypeRegistry& registry;
    std::filesystem::path assetRoot;
    std::unique_ptr<TemplateLibrary> templates;
    BuildList buildList;
    std::vector<SceneInfo> loaded;
    SceneHandle activeScene = 0;
    SceneHandle nextHandle = 1;
    Signal<SceneLoaded> sceneLoaded;
    Signal<SceneInfo> sceneUnloaded;
    std::function<void(const std::vector<JsonError>&)> loadErrorHandler;
    std::vector<std::shared_ptr<std::future<Checked>>> background;
    std::vector<Checked> kept;
};

}  // namespace Engine
