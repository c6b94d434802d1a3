/*
 * Reads the build list and checks each entry before the caller's list is touched. A file that
 * cannot be read, or a scenes member that is missing or not an array, ends the load at once.
 * Faults in single entries are gathered instead, so one run reports them all.
 */
#include "platform/scenedata/BuildList.h"

#include <fmt/format.h>

#include <system_error>

#include "platform/data/JsonDocument.h"
#include "platform/data/JsonObjectReader.h"
#include "platform/scenedata/TemplateLibrary.h"

namespace Engine {

std::vector<JsonError> BuildList::Load(const std::filesystem::path& assetRoot, BuildList& list) {
    std::vector<JsonError> errors;
    JsonDocument file = JsonDocument::ReadFile(assetRoot / kFileName);
    if (!file.Ok()) {
        errors.push_back(file.Error());
        return errors;
    }
    JsonObjectReader reader(file.Root(), errors);
    for (const std::string& name : file.Root().MemberNames()) {
        if (name.starts_with("//")) {
            reader.Accept(name);  // a comment
        }
    }
    std::optional<JsonValue> scenes = reader.RequiredMember("scenes");
    reader.Finish();
    if (!scenes) {
        return errors;
    }
    if (!scenes->IsArray()) {
        errors.push_back(
            scenes->Error(fmt::format("expected an array of scene paths, found {}", scenes->KindName())));
        return errors;
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < scenes->Size(); ++i) {
        // The position in the array becomes the build index, so order matters and a path named
        // twice takes two indices.
        const JsonValue entry = *scenes->At(i);
        std::optional<std::string> path = entry.GetString();
        if (!path) {
            errors.push_back(entry.Error(fmt::format("expected a scene path, found {}", entry.KindName())));
            continue;
        }
        std::string problem;
        std::optional<std::string> key = TemplateLibrary::KeyInside(assetRoot, *path, problem);
        std::error_code error;
        if (!key) {
            errors.push_back(entry.Error(problem));
        } else if (!std::filesystem::is_regular_file(assetRoot / *key, error)) {
            errors.push_back(
                entry.Error(fmt::format("no scene file \"{}\" in {}", *key, assetRoot.generic_string())));
        } else {
            paths.push_back(*key);
        }
    }
    // One bad entry rejects the whole list, since leaving it out would shift the build index of
    // the scenes after it.
    if (errors.empty()) {
        list = BuildList(std::move(paths));
    }
    return errors;
}

}  // namespace Engine
