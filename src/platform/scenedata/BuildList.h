#pragma once

// The build list: the scene files of the game by build index, as `build_list.json` in the assets
// folder names them. Index 0 is the scene that stays loaded; the level scenes follow.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/JsonError.h"

namespace Engine {

///     {"scenes": ["scenes/base.json", "scenes/city.json"]}
///
/// Paths are relative to the assets folder and must name existing files inside it.
class BuildList {
public:
    static constexpr const char* kFileName = "build_list.json";

    BuildList() = default;
    explicit BuildList(std::vector<std::string> scenes) : scenes(std::move(scenes)) {}

    /// Reads `<assetRoot>/build_list.json`; on any fault `list` stays as it was.
    static std::vector<JsonError> Load(const std::filesystem::path& assetRoot, BuildList& list);

    int Count() const { return static_cast<int>(scenes.size()); }
    bool Contains(int index) const { return index >= 0 && index < Count(); }
    /// The scene's path under the assets folder; only for indices the list contains.
    const std::string& Path(int index) const { return scenes[static_cast<std::size_t>(index)]; }

private:
    std::vector<std::string> scenes;
};

}  // namespace Engine
