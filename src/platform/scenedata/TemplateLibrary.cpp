/*
 * Turns template paths into parsed templates and keeps the outcome per path, good or bad, so a
 * file is read at most once. A path is first reduced to a key inside the assets folder, then
 * looked up in the shared entries map, and LoadEntry parses the file on first use. The parser gets
 * the library itself, so templates named inside a template come back through Resolve while the
 * outer load still runs; the mutex is recursive for that reason. Faults stay with the entry they
 * belong to, and CollectFailures later walks the failed keys to gather them for the caller.
 */
#include "platform/scenedata/TemplateLibrary.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <system_error>

#include "platform/data/JsonDocument.h"
#include "platform/scenedata/SceneParser.h"
#include "platform/scenedata/SceneTemplate.h"

namespace Engine {

namespace {

// The document must have at least one outer reference, since front() on an empty list is
// undefined; both callers test for that first. Only the first reference is reported.
std::string OnlyIncluded(const std::string& key, const SceneDocument& document) {
    const OuterReference& first = document.OuterReferences().front();
    return fmt::format(
        "template \"{}\" names nodes of the file that includes it (\"../{}\" at {}), so it can "
        "only be included as a node of a file",
        key, fmt::join(first.path, "/"), first.pointer);
}

}  // namespace

// The registry is held by reference, so it must outlive the library.
TemplateLibrary::TemplateLibrary(const TypeRegistry& registry, std::filesystem::path root)
    : registry(registry), assetRoot(std::move(root)) {}

// Works on the text alone and never touches the disk. "tiles/../bandit.json" gives "bandit.json",
// while "a/../../b" becomes "../b" and is refused, as is "a/..", which becomes ".".
std::optional<std::string> TemplateLibrary::Key(std::string_view path, std::string& problem) {
    if (path.empty()) {
        problem = "an empty template path";
        return std::nullopt;
    }
    if (path.find('\0') != std::string_view::npos) {
        // The file system would see only the part before it.
        problem = fmt::format("template path \"{}\" holds a NUL byte", path.substr(0, path.find('\0')));
        return std::nullopt;
    }
    const std::filesystem::path given(path);
    // On Windows "C:x" and "/x" are not absolute, yet joining either to the assets folder would
    // drop part or all of it, hence the two extra tests.
    if (given.is_absolute() || given.has_root_name() || given.has_root_directory()) {
        problem = fmt::format("template path \"{}\" is absolute; it is written relative to the assets folder",
                              path);
        return std::nullopt;
    }
    const std::filesystem::path normal = given.lexically_normal();
    if (normal.empty() || *normal.begin() == ".." || normal == ".") {
        problem = fmt::format("template path \"{}\" leaves the assets folder", path);
        return std::nullopt;
    }
    // Forward slashes on each platform, so one file spelled two ways still finds one entry.
    return normal.generic_string();
}

std::optional<std::string> TemplateLibrary::KeyInside(const std::filesystem::path& assetRoot,
                                                      std::string_view path, std::string& problem) {
    std::optional<std::string> key = Key(path, problem);
    if (!key) {
        return std::nullopt;
    }
    // A symbolic link on the way may lead out of the folder that the path itself stays in.
    std::error_code error;
    // The weak form accepts a path whose end does not exist, so a missing file passes here and the
    // callers report it.
    const std::filesystem::path root = std::filesystem::weakly_canonical(assetRoot, error);
    // The second call would overwrite the error of the first, so it is skipped once that has
    // failed.
    const std::filesystem::path target =
        error ? std::filesystem::path() : std::filesystem::weakly_canonical(assetRoot / *key, error);
    if (error) {
        problem = fmt::format("template path \"{}\" cannot be followed: {}", *key, error.message());
        return std::nullopt;
    }
    // Both sides are canonical, and the comparison goes by path parts: with root /g/assets, the
    // target /g/assets2/x gives "../assets2/x" and is refused, where a text prefix test would let
    // it in. An empty result means no relative path exists, as between two drives.
    const std::filesystem::path inside = target.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") {
        problem = fmt::format("template path \"{}\" leads out of the assets folder, to {}", *key,
                              target.generic_string());
        return std::nullopt;
    }
    return key;
}

std::optional<TemplateLibrary::Found> TemplateLibrary::Resolve(const JsonValue& at, std::string_view path,
                                                               Use use, Chain& chain,
                                                               std::vector<JsonError>& errors) {
    std::lock_guard lock(mutex);
    std::string problem;
    std::optional<std::string> key = KeyInside(assetRoot, path, problem);
    if (!key) {
        errors.push_back(at.Error(problem));
        return std::nullopt;
    }
    // Each template a file names is loaded inside the loading of that file; a chain this long is a
    // mistake, and a longer one would run out of stack.
    if (chain.loading.size() >= SceneParser::kMaxNodeDepth) {
        errors.push_back(
            at.Error(fmt::format("template \"{}\" is named {} templates deep, more than the {} "
                                 "a scene may nest",
                                 *key, chain.loading.size(), SceneParser::kMaxNodeDepth)));
        return std::nullopt;
    }
    if (auto loading = std::find(chain.loading.begin(), chain.loading.end(), *key);
        loading != chain.loading.end()) {
        // A setting needs only the slot, which LoadEntry creates before it puts the key on the
        // chain and fills once parsing succeeds. An include needs the finished node tree, so there
        // a cycle is an error.
        if (use == Use::Setting) {
            return Found{nullptr, entries.at(*key).slot};  // names itself, or a template that includes it
        }
        std::string cycle;
        for (auto it = loading; it != chain.loading.end(); ++it) {
            cycle += *it + " -> ";
        }
        errors.push_back(at.Error(fmt::format("template \"{}\" includes itself: {}{}", *key, cycle, *key)));
        return std::nullopt;
    }
    auto known = entries.find(*key);
    // A missing file is turned away before LoadEntry can create an entry, so it is not remembered
    // as failed and is looked for again next time.
    if (known == entries.end()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(assetRoot / *key, error)) {
            errors.push_back(
                at.Error(fmt::format("no template file \"{}\" in {}", *key, assetRoot.generic_string())));
            return std::nullopt;
        }
    }
    Entry& entry = LoadEntry(*key, chain);
    if (!entry.document) {
        // Nothing goes into `errors` here; the template's faults surface only when the chain is
        // passed to CollectFailures.
        chain.failed.push_back(*key);
        return std::nullopt;
    }
    // An include has a surrounding file in which "../" names can be found; a template named by a
    // setting has none.
    if (use == Use::Setting && !entry.document->OuterReferences().empty()) {
        errors.push_back(at.Error(OnlyIncluded(*key, *entry.document)));
        return std::nullopt;
    }
    return Found{entry.document, entry.slot};
}

TemplateLibrary::Entry& TemplateLibrary::LoadEntry(const std::string& key, Chain& chain) {
    Entry& entry = entries[key];  // std::map: stays where it is while loading adds other entries
    // `done` is set after a failure too, so a broken file is not read again.
    if (entry.done || entry.loading) {
        return entry;
    }
    entry.loading = true;
    entry.slot = std::make_shared<TemplateSlot>();
    entry.slot->path = key;
    chain.loading.push_back(key);

    JsonDocument file = JsonDocument::ReadFile(assetRoot / key);
    if (!file.Ok()) {
        entry.errors.push_back(file.Error());
    } else {
        // The template's own faults stay its own; templates it names that fail are noted by key,
        // so that a file reached along two roads is reported once.
        Chain inner;
        // The copied chain lets nested files detect a cycle through this one, while the empty
        // failed list keeps their failures with this entry instead of the caller's chain.
        inner.loading = chain.loading;
        SceneParser parser(registry, *this, inner, entry.errors);
        entry.document = parser.Parse(file.Root(), true);
        entry.failedTemplates = std::move(inner.failed);
        if (entry.document) {
            entry.loaded = std::make_shared<const SceneTemplate>(key, entry.document);
            entry.slot->loaded = entry.loaded;
        }
    }
    // Without this, a second, harmless use of the same template by the same file would look like a
    // cycle.
    chain.loading.pop_back();
    entry.loading = false;
    entry.done = true;
    return entry;
}

// `failedNamedBy` runs parallel to `failed` and may be shorter, as it is when Load calls this;
// faults without a partner keep their namedBy. If a and b both failed over c, c's faults appear
// once, after a's own, and carry the node that named a. Only the copies in `errors` are stamped,
// not those in the entries.
void TemplateLibrary::CollectFailures(const Chain& chain, std::vector<JsonError>& errors) {
    std::lock_guard lock(mutex);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < chain.failed.size(); ++i) {
        const std::size_t before = errors.size();
        Collect(chain.failed[i], seen, errors);
        for (std::size_t j = before; j < errors.size() && i < chain.failedNamedBy.size(); ++j) {
            errors[j].namedBy = chain.failedNamedBy[i];
        }
    }
}

// Depth first, a template's own faults before those of the templates it names. `seen` also ends
// the recursion should failed templates lead back to each other.
void TemplateLibrary::Collect(const std::string& key, std::set<std::string>& seen,
                              std::vector<JsonError>& errors) {
    if (!seen.insert(key).second) {
        return;
    }
    auto found = entries.find(key);
    if (found == entries.end()) {
        return;
    }
    errors.insert(errors.end(), found->second.errors.begin(), found->second.errors.end());
    for (const std::string& dependency : found->second.failedTemplates) {
        Collect(dependency, seen, errors);
    }
}

TemplateHandle TemplateLibrary::Load(std::string_view path, std::vector<JsonError>& errors) {
    std::lock_guard lock(mutex);
    std::string problem;
    std::optional<std::string> key = KeyInside(assetRoot, path, problem);
    if (!key) {
        errors.push_back(JsonError{std::string(path), "", problem});
        return nullptr;
    }
    std::error_code error;
    if (entries.find(*key) == entries.end() && !std::filesystem::is_regular_file(assetRoot / *key, error)) {
        errors.push_back(JsonError{(assetRoot / *key).generic_string(), "", "no such template file"});
        return nullptr;
    }
    // An empty chain: this template is the outermost one, with nothing above it to form a cycle.
    Chain chain;
    Entry& entry = LoadEntry(*key, chain);
    if (!entry.loaded) {
        chain.failed.push_back(*key);
        CollectFailures(chain, errors);
        return nullptr;
    }
    // The entry stays loaded although this call refuses it, so a file can still include the
    // template through Resolve.
    if (!entry.document->OuterReferences().empty()) {
        errors.push_back(
            JsonError{(assetRoot / *key).generic_string(), "", OnlyIncluded(*key, *entry.document)});
        return nullptr;
    }
    return entry.loaded;
}

}  // namespace Engine
