#pragma once

// Every template file the scene data of a context has named, loaded and checked once, by its path
// under the assets folder. Scene files include templates as nodes and name them in settings (a
// spawner's bandit); code asks for them by path (a stage tile of the configuration).

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/JsonError.h"
#include "platform/data/JsonValue.h"
#include "platform/scene/Template.h"
#include "platform/scenedata/SceneDocument.h"

namespace Engine {

class TypeRegistry;

/// Loads may run on a background thread while the main thread asks for templates: every entry
/// point locks. A template that failed to load stays failed (its faults are reported again to
/// every file that names it).
class TemplateLibrary {
public:
    TemplateLibrary(const TypeRegistry& registry, std::filesystem::path assetRoot);
    TemplateLibrary(const TemplateLibrary&) = delete;
    TemplateLibrary& operator=(const TemplateLibrary&) = delete;

    const std::filesystem::path& AssetRoot() const { return assetRoot; }

    /// The template at `path` (under the assets folder), loaded on first use; null, with every
    /// fault in `errors`, when it cannot be used.
    TemplateHandle Load(std::string_view path, std::vector<JsonError>& errors);

    /// The state of one load of a file with everything it names: the templates being loaded right
    /// now (a template that includes one of them includes itself) and the failed templates met.
    struct Chain {
        std::vector<std::string> loading;
        std::vector<std::string> failed;
        /// For each failed template, the node of the file that named it ("node \"x\" at
        /// file:12"), which its faults name.
        std::vector<std::string> failedNamedBy;
    };
    enum class Use { Include, Setting };
    struct Found {
        /// Null only for a setting that names a template still loading (itself, or one including it).
        std::shared_ptr<const SceneDocument> document;
        std::shared_ptr<const TemplateSlot> slot;
    };
    /// A template path written at `at` in a file being loaded. Faults of the path itself go to
    /// `errors`; a template with faults of its own goes to `chain.failed`.
    std::optional<Found> Resolve(const JsonValue& at, std::string_view path, Use use, Chain& chain,
                                 std::vector<JsonError>& errors);
    /// The faults of every failed template of a chain, each file once, each naming the node that
    /// named the template.
    void CollectFailures(const Chain& chain, std::vector<JsonError>& errors);

    /// The library's key for a path: relative, normal, inside the assets folder; or why not.
    static std::optional<std::string> Key(std::string_view path, std::string& problem);
    /// As Key, and the file it names, symbolic links followed, lies inside `assetRoot` too.
    static std::optional<std::string> KeyInside(const std::filesystem::path& assetRoot, std::string_view path,
                                                std::string& problem);

private:
    struct Entry {
        std::shared_ptr<TemplateSlot> slot;
        std::shared_ptr<const SceneDocument> document;
        std::shared_ptr<const Template> loaded;
        std::vector<JsonError> errors;
        std::vector<std::string> failedTemplates;
        bool loading = false;
        bool done = false;
    };

    Entry& LoadEntry(const std::string& key, Chain& chain);
    void Collect(const std::string& key, std::set<std::string>& seen, std::vector<JsonError>& errors);

    const TypeRegistry& registry;
    const std::filesystem::path assetRoot;
    std::recursive_mutex mutex;
    std::map<std::string, Entry> entries;
};

}  // namespace Engine
