/*
 * Checks that the names in a game configuration lead to something real: each stage's tile must
 * load as a template, and each skin mesh named in the power table must be in the mesh catalogue.
 * It goes on after a fault, so one run reports them all, and an empty result means that every name
 * was found.
 */
#include "progress/GameConfigCheck.h"

#include <fmt/format.h>

#include "platform/render/MeshCatalogue.h"
#include "platform/scenedata/SceneManager.h"

namespace TheGame::Configurations {

std::vector<Engine::JsonError> GameConfigCheck::Names(const GameConfig& config, const std::string& source,
                                                      Engine::SceneManager& scenes,
                                                      Engine::MeshCatalogue& meshes) {
    std::vector<Engine::JsonError> faults;
    for (std::size_t i = 0; i < config.LevelProgression.size(); ++i) {
        const std::string& path = config.LevelProgression[i].Tile;
        std::vector<Engine::JsonError> templateFaults;
        if (scenes.LoadTemplate(path, templateFaults)) {
            continue;
        }
        // The configuration's own fault comes first, then the template's reasons. A bad third
        // stage is reported at "/LevelProgression/2/Tile".
        faults.push_back(
            Engine::JsonError{source, fmt::format("/LevelProgression/{}/Tile", i),
                              fmt::format("the stage tile template \"{}\" cannot be loaded", path)});
        faults.insert(faults.end(), templateFaults.begin(), templateFaults.end());
    }
    for (std::size_t i = 0; i < config.UpgradesLevel.size(); ++i) {
        const UpgradesLevel& row = config.UpgradesLevel[i];
        // Each mesh name is paired with its member name, so an unknown cloak in row 0 is reported
        // at "/UpgradesLevel/0/SkinCloak".
        const std::pair<const char*, const std::string*> skins[] = {
            {"Skin", &row.Skin},
            {"SkinOutline", &row.SkinOutline},
            {"SkinCloak", &row.SkinCloak},
            {"SkinCloakOutline", &row.SkinCloakOutline}};
        for (const auto& [member, mesh] : skins) {
            if (mesh->empty() || meshes.Contains(*mesh)) {
                continue;  // an empty name shows no mesh, which a designer may mean
            }
            faults.push_back(
                Engine::JsonError{source, fmt::format("/UpgradesLevel/{}/{}", i, member),
                                  fmt::format("the mesh \"{}\" is not in the mesh catalogue", *mesh)});
        }
    }
    return faults;
}

}  // namespace TheGame::Configurations
