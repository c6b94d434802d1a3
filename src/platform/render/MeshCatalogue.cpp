#include "platform/render/MeshCatalogue.h"

#include <algorithm>
#include <unordered_set>

#include "platform/data/JsonDocument.h"

namespace Engine {

void MeshCatalogue::EnsureLoaded() {
    if (!loaded) {
        loaded = true;
        errors = LoadFile(std::filesystem::path(kDefaultPath));
    }
}

bool MeshCatalogue::Contains(std::string_view name) {
    EnsureLoaded();
    return std::find(names.begin(), names.end(), name) != names.end();
}

const std::vector<std::string>& MeshCatalogue::Names() {
    EnsureLoaded();
    return names;
}

const std::vector<JsonError>& MeshCatalogue::Errors() {
    EnsureLoaded();
    return errors;
}

std::vector<JsonError> MeshCatalogue::LoadFile(const std::filesystem::path& path) {
    loaded = true;
    const JsonDocument document = JsonDocument::ReadFile(path);
    if (!document.Ok()) {
        return {document.Error()};
    }
    const JsonValue& root = document.Root();
    if (!root.IsObject()) {
        return {root.Error(std::string("expected an object, found ") + std::string(root.KindName()))};
    }
    std::vector<JsonError> faults;
    for (const std::string& member : root.MemberNames()) {
        if (member != "meshes") {
            faults.push_back(
                root.Member(member)->Error("unknown member \"" + member + "\"; expected \"meshes\""));
        }
    }
    const std::optional<JsonValue> list = root.Member("meshes");
    if (!list) {
        faults.push_back(root.Error("missing member \"meshes\""));
        return faults;
    }
    if (!list->IsArray()) {
        faults.push_back(
            list->Error(std::string("expected an array, found ") + std::string(list->KindName())));
        return faults;
    }
    std::vector<std::string> read;
    std::unordered_set<std::string> seen;  // a search of `read` would make a long list take its square
    for (std::size_t i = 0; i < list->Size(); ++i) {
        const JsonValue item = *list->At(i);
        std::optional<std::string> name = item.GetString();
        if (!name || name->empty()) {
            faults.push_back(
                item.Error(name ? std::string("a mesh name must not be empty")
                                : std::string("expected a string, found ") + std::string(item.KindName())));
            continue;
        }
        if (!seen.insert(*name).second) {
            faults.push_back(item.Error("mesh \"" + *name + "\" is listed twice"));
            continue;
        }
        read.push_back(std::move(*name));
    }
    if (faults.empty()) {
        names = std::move(read);
    }
    return faults;
}

void MeshCatalogue::Use(std::vector<std::string> meshNames) {
    loaded = true;
    names = std::move(meshNames);
    errors.clear();
}

}  // namespace Engine
