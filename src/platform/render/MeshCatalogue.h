#pragma once

// The meshes the game can show, by name: what scene data and the configuration may name for a
// renderer's mesh.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/JsonError.h"
#include "platform/render/Color.h"

namespace Engine {

/// The simple shape a plain drawing shows a mesh as where no collider gives it one: the box from
/// -0.5 to 0.5, the sphere of radius 1, the flat disc of radius 1 in the plane y 0, or the flat arrow
/// one long pointing along +z.
enum class MeshShape { Box, Sphere, Disc, Arrow };

/// The mesh catalogue of one context (`context.Service<MeshCatalogue>()`). On first use it reads
/// kDefaultPath, a JSON object whose "meshes" member lists the meshes, each by its name alone or
/// with the colour and the shape a plain drawing shows it in (the desktop window's):
///
///     {"meshes": [{"name": "hero_body_0", "color": "#4a6fa5"}, "hero_cloak_0",
///                 {"name": "guide_arrow", "color": "#ffd21f", "shape": "arrow"},
///                 {"name": "police_pad", "color": "#3a8cff", "shape": "disc", "lit": true,
///                  "icon": "icon_police"}, ...]}
///
/// A lit mesh glows in its colour, whatever light falls on it (a lit pad, a lit window); an icon is
/// the sprite a plain drawing shows standing over the mesh, a marker seen from afar.
class MeshCatalogue {
public:
    /// Relative to the working directory (the project's root).
    static constexpr std::string_view kDefaultPath = "assets/meshes/catalogue.json";

    bool Contains(std::string_view name);
    const std::vector<std::string>& Names();
    /// The colour the catalogue gives the mesh; nothing for a mesh listed without one or not listed.
    std::optional<Color> ColorOf(std::string_view name);
    /// The shape the catalogue gives the mesh ("box", "sphere", "disc" or "arrow"); nothing for a
    /// mesh listed without one or not listed.
    std::optional<MeshShape> ShapeOf(std::string_view name);
    /// Whether the catalogue says the mesh glows; false for a mesh not listed.
    bool IsLit(std::string_view name);
    /// The sprite the catalogue stands over the mesh; empty for none or a mesh not listed.
    std::string IconOf(std::string_view name);
    /// Why the catalogue in use is not the file's whole list; empty when it is.
    const std::vector<JsonError>& Errors();

    /// Reads a catalogue file and puts it in use when it is sound; returns its faults (then the
    /// catalogue in use stays as it was).
    std::vector<JsonError> LoadFile(const std::filesystem::path& path);
    /// Puts a list of names in use (tests, tools).
    void Use(std::vector<std::string> meshNames, std::vector<std::optional<Color>> meshColors = {},
             std::vector<std::optional<MeshShape>> meshShapes = {});

private:
    void EnsureLoaded();

    bool loaded = false;
    std::vector<std::string> names;
    std::vector<std::optional<Color>> colors;      // beside names, one each
    std::vector<std::optional<MeshShape>> shapes;  // beside names, one each
    std::vector<bool> lit;                         // beside names, one each
    std::vector<std::string> icons;                // beside names, one each
    std::vector<JsonError> errors;
};

}  // namespace Engine
