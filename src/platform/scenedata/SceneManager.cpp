/*
 * Loads scene files into a running context and unloads them, keeping the list of loaded scenes,
 * the active scene and a few recent checks. Each load reads and parses a file into a document or a
 * list of errors, and Build makes nodes only when there is a document. A direct load does both in
 * one call, while a background load checks on another thread and posts the build to the context.
 * Checks share one template library, so it is replaced only after the background ones have ended.
 * The searches for roots and nodes walk the context's tree afresh each time.
 */
#include "platform/scenedata/SceneManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Context.h"
#include "platform/data/JsonDocument.h"
#include "platform/scenedata/SceneBuilder.h"
#include "platform/scenedata/SceneParser.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/storage/FileSystem.h"

namespace Engine {

// Members are initialised in the order the header declares them, so registry and assetRoot must
// stay declared ahead of templates, which is built from both.
SceneManager::SceneManager(Context& owner)
    : context(owner),
      // Made first, so that the registry is still there while this manager waits for its loads.
      registry(owner.Service<TypeRegistry>()),
      assetRoot("assets"),
      templates(std::make_unique<TemplateLibrary>(registry, assetRoot)) {}

SceneManager::~SceneManager() {
    // The jobs call Check on this object, so they have to end before its members are destroyed,
    // which happens after this body.
    for (const auto& job : background) {
        job->wait();
    }
}

// Waiting does not cancel anything: a background load already started still builds the file of the
// old folder. The build list is left as it is, so its paths resolve against the new root until the
// list is loaded or set again.
void SceneManager::SetAssetRoot(std::filesystem::path root) {
    for (const auto& job : background) {
        job->wait();  // they read the old library
    }
    assetRoot = std::move(root);
    templates = std::make_unique<TemplateLibrary>(registry, assetRoot);
    kept.clear();  // checked against the old library
}

std::vector<JsonError> SceneManager::LoadBuildList() {
    return BuildList::Load(assetRoot, buildList);
}

TemplateHandle SceneManager::LoadTemplate(std::string_view path, std::vector<JsonError>& errors) {
    return templates->Load(path, errors);
}

// Runs on the background thread too, so it stays away from kept and loaded, which the main thread
// changes without a lock.
SceneManager::Checked SceneManager::Check(const std::filesystem::path& file) {
    Checked checked;
    if (std::optional<FileError> error =
            FileSystem::Local().ReadFile(file, checked.text, FileSystem::kMaxFileBytes)) {
        checked.errors.push_back(JsonError{file.string(), "", error->message});
        return checked;
    }
    CheckText(file, checked);
    return checked;
}

void SceneManager::CheckText(const std::filesystem::path& file, Checked& checked) {
    JsonDocument text = JsonDocument::Parse(checked.text, file.string());
    if (!text.Ok()) {
        checked.errors.push_back(text.Error());
        return;
    }
    TemplateLibrary::Chain chain;
    SceneParser parser(registry, *templates, chain, checked.errors);
    checked.document = parser.Parse(text.Root(), false);
    // Comes before the test below, so that whatever it adds to the errors also drops the document.
    // Callers can then test the document alone.
    templates->CollectFailures(chain, checked.errors);
    if (!checked.errors.empty()) {
        checked.document = nullptr;
    }
}

// The file is read every time, and only the parse is saved, so an edit made since the check is
// noticed by comparing the texts.
SceneManager::Checked SceneManager::CheckForLoad(const std::filesystem::path& file) {
    Checked checked;
    if (std::optional<FileError> error =
            FileSystem::Local().ReadFile(file, checked.text, FileSystem::kMaxFileBytes)) {
        checked.errors.push_back(JsonError{file.string(), "", error->message});
        return checked;
    }
    const auto same =
        std::find_if(kept.begin(), kept.end(), [&](const Checked& k) { return k.file == file; });
    if (same != kept.end() && same->text == checked.text) {
        checked.document = same->document;  // the very text checked a moment ago
    } else {
        CheckText(file, checked);
    }
    // The entry is spent either way, used up or outdated by the new text. The result shares
    // ownership of the document, so erasing the entry does not free it.
    if (same != kept.end()) {
        kept.erase(same);
    }
    return checked;
}

std::vector<JsonError> SceneManager::CheckSceneFile(const std::filesystem::path& file) {
    Checked checked = Check(file);
    // Dropping the earlier entry first keeps at most one check for a file, and a check that now
    // fails leaves no old document behind.
    std::erase_if(kept, [&](const Checked& k) { return k.file == file; });
    if (!checked.document) {
        return std::move(checked.errors);
    }
    checked.file = file;
    kept.push_back(std::move(checked));
    // A check is nearly always followed by the load of the same files; a few are plenty.
    if (kept.size() > kKeptChecks) {
        // The front is the oldest entry: with four kept, a fifth pushes out the first.
        kept.erase(kept.begin());
    }
    return {};
}

std::filesystem::path SceneManager::BuildListFile(int buildIndex) const {
    return assetRoot / buildList.Path(buildIndex);
}

// On a fault the scene handle stays 0 and the loaded scenes are untouched, even in Single mode,
// because Build, which unloads them, is reached only with a checked document.
SceneManager::LoadResult SceneManager::LoadScene(int buildIndex, LoadSceneMode mode, bool activate) {
    LoadResult result;
    if (!buildList.Contains(buildIndex)) {
        result.errors.push_back(JsonError{
            (assetRoot / BuildList::kFileName).generic_string(), "",
            fmt::format("no scene with build index {} (the list holds {})", buildIndex, buildList.Count())});
        return result;
    }
    const std::filesystem::path file = BuildListFile(buildIndex);
    Checked checked = CheckForLoad(file);
    result.errors = std::move(checked.errors);
    if (checked.document) {
        result.scene = Build(*checked.document, buildIndex, file, mode, activate);
    }
    return result;
}

SceneManager::LoadResult SceneManager::LoadSceneFile(const std::filesystem::path& file, LoadSceneMode mode,
                                                     bool activate) {
    LoadResult result;
    Checked checked = CheckForLoad(file);
    result.errors = std::move(checked.errors);
    if (checked.document) {
        result.scene = Build(*checked.document, -1, file, mode, activate);
    }
    return result;
}

SceneHandle SceneManager::Build(const SceneDocument& document, int buildIndex,
                                const std::filesystem::path& file, LoadSceneMode mode, bool activate) {
    if (mode == LoadSceneMode::Single) {
        // DestroyScene erases the entry it is given, which ends the loop. Scenes 1, 2 and 3 go in
        // the order 3, 2, 1, and the active scene ends at 0, so the new scene becomes active below
        // even without activate.
        while (!loaded.empty()) {
            DestroyScene(loaded.back().handle);
        }
    }
    const SceneHandle handle = nextHandle++;
    // The entry and the active scene are set before any node is made, so code that runs during the
    // build can already look up its scene.
    loaded.push_back(SceneInfo{handle, buildIndex, file.generic_string(), file.stem().string()});
    if (activate || activeScene == 0) {
        activeScene = handle;
    }
    SceneBuilder::Build(document, context, nullptr, handle);
    sceneLoaded.Emit(SceneLoaded{handle, mode});
    return handle;
}

void SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (!buildList.Contains(buildIndex)) {
        std::vector<JsonError> errors{JsonError{
            (assetRoot / BuildList::kFileName).generic_string(), "",
            fmt::format("no scene with build index {} (the list holds {})", buildIndex, buildList.Count())}};
        // Posted rather than called here, so the handler never runs inside LoadSceneAsync, and a
        // handler set before the callback runs still hears of the fault.
        context.Post([this, errors] {
            if (loadErrorHandler) {
                loadErrorHandler(errors);
            }
        });
        return;
    }
    // Resolved now, so a build list changed before the callback runs does not change which file is
    // loaded.
    const std::filesystem::path file = BuildListFile(buildIndex);
    // The future is shared by the background list, which others wait on, and the callback, which
    // takes the result. The async policy forces a thread; the default one could put the work off
    // until get() on the main thread.
    auto job = std::make_shared<std::future<Checked>>(std::async(std::launch::async, [this, file] {
        try {
            return Check(file);
        } catch (const std::exception& e) {
            // Out of memory and the like: the load fails as a faulty file does, and the run goes on.
            Checked failed;
            failed.errors.push_back(
                JsonError{file.generic_string(), "", std::string("cannot be loaded: ") + e.what()});
            return failed;
        }
    }));
    background.push_back(job);
    context.Post([this, job, buildIndex, file, mode] {
        Checked checked = job->get();  // waits when the reading is not done yet
        // get() leaves the future without a result, and waiting on such a future is undefined, so
        // it must leave the list at once.
        std::erase(background, job);
        if (!checked.document) {
            if (loadErrorHandler) {
                loadErrorHandler(checked.errors);
            }
            return;
        }
        // In Single mode the old scenes stay up until this point, and a faulty file leaves them
        // standing.
        Build(*checked.document, buildIndex, file, mode, false);
    });
}

void SceneManager::UnloadSceneAsync(SceneHandle scene, std::function<void()> onComplete) {
    context.Post([this, scene, onComplete = std::move(onComplete)] {
        DestroyScene(scene);
        if (onComplete) {
            onComplete();
        }
    });
}

void SceneManager::DestroyScene(SceneHandle scene) {
    auto info =
        std::find_if(loaded.begin(), loaded.end(), [&](const SceneInfo& s) { return s.handle == scene; });
    if (info == loaded.end()) {
        return;
    }
    // Last first, as a context ends: each root then stands at the end of the list it leaves, so
    // that a scene of many roots unloads in time in proportion to them.
    const std::vector<Node*> roots = RootsOf(scene);
    for (auto node = roots.rbegin(); node != roots.rend(); ++node) {
        (*node)->Destroy();
    }
    // Copied because erase destroys the entry, while the subscribers are still to be told what it
    // was.
    const SceneInfo gone = *info;
    loaded.erase(info);
    if (activeScene == scene) {
        // The longest loaded scene takes over: when 2 of the scenes 1, 2 and 3 was active and
        // goes, 1 becomes active.
        activeScene = loaded.empty() ? 0 : loaded.front().handle;
    }
    sceneUnloaded.Emit(gone);
}

bool SceneManager::SetActiveScene(SceneHandle scene) {
    if (!IsLoaded(scene)) {
        return false;
    }
    activeScene = scene;
    return true;
}

// The pointer leads into the loaded vector, so it holds only until the next load or unload.
const SceneInfo* SceneManager::Info(SceneHandle scene) const {
    auto found =
        std::find_if(loaded.begin(), loaded.end(), [&](const SceneInfo& s) { return s.handle == scene; });
    return found != loaded.end() ? &*found : nullptr;
}

namespace {

// Descends through nodes of other scenes, so a root hung below a foreign node is found. It stops
// at the first match on a branch, so no root in the list lies beneath another.
void CollectRoots(Node& node, SceneHandle scene, std::vector<Node*>& out) {
    if (node.Scene() == scene) {
        out.push_back(&node);
        return;
    }
    for (Node* child : node.Children()) {
        CollectRoots(*child, scene, out);
    }
}

// The ids of a path need not be parent and child: for "row/button", nodes with other ids may stand
// between the two. An empty id in the path would match nodes without one, so FindNode refuses it.
Node* FindPath(Node& node, const std::vector<std::string_view>& path, std::size_t index) {
    if (node.SceneId() == path[index]) {
        if (index + 1 == path.size()) {
            return &node;
        }
        for (Node* child : node.Children()) {
            if (Node* found = FindPath(*child, path, index + 1)) {
                return found;
            }
        }
        return nullptr;
    }
    for (Node* child : node.Children()) {
        if (Node* found = FindPath(*child, path, index)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<Node*> SceneManager::RootsOf(SceneHandle scene) const {
    std::vector<Node*> roots;
    for (Node* root : context.Roots()) {
        CollectRoots(*root, scene, roots);
    }
    return roots;
}

Node* SceneManager::FindNode(std::string_view idPath) const {
    std::vector<std::string_view> path;
    std::size_t start = 0;
    // The "<=" lets a trailing slash count: "row/" has size 4, the second round starts at 4 and
    // adds an empty part, which is refused below.
    while (start <= idPath.size()) {
        const std::size_t slash = idPath.find('/', start);
        path.push_back(idPath.substr(start, slash == std::string_view::npos ? idPath.npos : slash - start));
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    if (path.empty() || std::any_of(path.begin(), path.end(), [](std::string_view s) { return s.empty(); })) {
        return nullptr;
    }
    for (Node* root : context.Roots()) {
        if (Node* found = FindPath(*root, path, 0)) {
            return found;
        }
    }
    return nullptr;
}

std::string SceneManager::IdPathOf(const Node& node) const {
    std::string path;
    for (const Node* at = &node; at != nullptr; at = at->Parent()) {
        if (at->SceneId().empty()) {
            continue;
        }
        // The path grows at the front until the search returns this very node: "button" may find
        // another one first, then "row/button" is tried. A node without an id of its own ends with
        // an empty result, since the last part names an ancestor.
        path = path.empty() ? at->SceneId() : at->SceneId() + "/" + path;
        if (FindNode(path) == &node) {
            return path;
        }
    }
    return {};
}

std::string SceneManager::IdOf(const Node& node) {
    const std::string own = node.SceneId().empty() ? node.Name() : node.SceneId();
    if (own.find('#') != std::string::npos) {
        return own;
    }
    // The nearest ancestor with a '#' wins, so in nested instances the innermost one names the
    // node.
    for (const Node* above = node.Parent(); above != nullptr; above = above->Parent()) {
        if (above->SceneId().find('#') != std::string::npos) {
            return above->SceneId() + "/" + own;
        }
    }
    return own;
}

Subscription SceneManager::SubscribeSceneLoaded(Ref<Object> owner,
                                                std::function<void(const SceneLoaded&)> handler) {
    if (!owner.Alive()) {
        return {};
    }
    return sceneLoaded.Connect(owner, true, std::move(handler));
}

Subscription SceneManager::SubscribeSceneLoadedUnbound(std::function<void(const SceneLoaded&)> handler) {
    return sceneLoaded.Connect({}, false, std::move(handler));
}

Subscription SceneManager::SubscribeSceneUnloadedUnbound(std::function<void(const SceneInfo&)> handler) {
    return sceneUnloaded.Connect({}, false, std::move(handler));
}

}  // namespace Engine
