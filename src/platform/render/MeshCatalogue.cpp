/*
 * Keeps a list of meshes by name, with an optional colour, shape, glow flag and icon for each,
 * read from a JSON file or handed in by code. Queries first make sure a list is loaded, then
 * search the names in order; the position found picks the answer from the lists beside them. Those
 * lists must therefore keep the length and order of the names. Loading gathers its results in
 * local lists and moves them in only when the whole file is free of faults, so a bad file leaves
 * the list in use untouched.
 */
#include "platform/render/MeshCatalogue.h"

#include <algorithm>
#include <unordered_set>

#include "platform/data/JsonDocument.h"

namespace Engine {

namespace {

// Matches the exact lower-case word, so "Box" gives nothing, which LoadFile reports as a fault.
std::optional<MeshShape> ShapeNamed(std::string_view name) {
    constexpr std::pair<std::string_view, MeshShape> kShapes[] = {{"box", MeshShape::Box},
                                                                  {"sphere", MeshShape::Sphere},
                                                                  {"disc", MeshShape::Disc},
                                                                  {"arrow", MeshShape::Arrow}};
    for (const auto& [known, shape] : kShapes) {
        if (known == name) {
            return shape;
        }
    }
    return std::nullopt;
}

}  // namespace

void MeshCatalogue::EnsureLoaded() {
    if (!loaded) {
        // Set whatever the read brings: a default file with faults is read once, not again at
        // every query, and its faults stay in `errors`.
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

std::optional<Color> MeshCatalogue::ColorOf(std::string_view name) {
    EnsureLoaded();
    const auto found = std::find(names.begin(), names.end(), name);
    // The position in `names` is valid in `colors` because LoadFile and Use keep both the same
    // length. A listed mesh without a colour also gives nothing.
    return found == names.end() ? std::nullopt : colors[static_cast<std::size_t>(found - names.begin())];
}

std::optional<MeshShape> MeshCatalogue::ShapeOf(std::string_view name) {
    EnsureLoaded();
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? std::nullopt : shapes[static_cast<std::size_t>(found - names.begin())];
}

bool MeshCatalogue::IsLit(std::string_view name) {
    EnsureLoaded();
    // A name not found gives the index names.size(), which the bounds check below turns into
    // false: with 3 meshes an unknown name gives 3, and 3 < 3 fails.
    const auto index = static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    return index < lit.size() && lit[index];
}

std::string MeshCatalogue::IconOf(std::string_view name) {
    EnsureLoaded();
    const auto index = static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    return index < icons.size() ? icons[index] : std::string();
}

const std::vector<JsonError>& MeshCatalogue::Errors() {
    EnsureLoaded();
    return errors;
}

std::vector<JsonError> MeshCatalogue::LoadFile(const std::filesystem::path& path) {
    // Also needed when a caller loads a file directly: otherwise the next query would read the
    // default file over this list.
    loaded = true;
    const JsonDocument document = JsonDocument::ReadFile(path);
    if (!document.Ok()) {
        return {document.Error()};
    }
    const JsonValue& root = document.Root();
    if (!root.IsObject()) {
        return {root.Error(std::string("expected an object, found ") + std::string(root.KindName()))};
    }
    // From here on faults are collected instead of ending the read at the first, so one load can
    // report several.
    std::vector<JsonError> faults;
    for (const std::string& member : root.MemberNames()) {
        if (member != "meshes" && !member.starts_with("//")) {  // "// about" members are notes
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
    std::vector<std::optional<Color>> readColors;
    std::vector<std::optional<MeshShape>> readShapes;
    std::vector<bool> readLit;
    std::vector<std::string> readIcons;
    // An entry either adds one element to each of the five lists or leaves by `continue` before
    // adding to any, which keeps them aligned.
    for (std::size_t i = 0; i < list->Size(); ++i) {
        const JsonValue item = *list->At(i);
        std::optional<std::string> name;
        std::optional<Color> color;
        std::optional<MeshShape> shape;
        bool glows = false;
        std::string icon;
        // An entry that is not an object stands for its own name; for an object the "name" member
        // takes its place below.
        JsonValue nameValue = item;
        if (item.IsObject()) {
            for (const std::string& member : item.MemberNames()) {
                if (member != "name" && member != "color" && member != "shape" && member != "lit" &&
                    member != "icon") {
                    faults.push_back(item.Member(member)->Error(
                        "unknown member \"" + member +
                        "\"; expected \"name\", \"color\", \"shape\", \"lit\" or \"icon\""));
                }
            }
            std::optional<JsonValue> nameMember = item.Member("name");
            if (!nameMember) {
                faults.push_back(item.Error("missing member \"name\""));
                continue;
            }
            nameValue = *nameMember;
            if (std::optional<JsonValue> colorMember = item.Member("color")) {
                std::optional<std::string> text = colorMember->GetString();
                // A value that is not text and text that is no colour both end as nothing here, so
                // one check reports both.
                color = text ? Color::FromHex(*text) : std::nullopt;
                if (!color) {
                    // The entry is not skipped: its name is still checked and remembered, so a
                    // later duplicate is reported in the same load.
                    faults.push_back(colorMember->Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\""));
                }
            }
            if (std::optional<JsonValue> shapeMember = item.Member("shape")) {
                std::optional<std::string> text = shapeMember->GetString();
                shape = text ? ShapeNamed(*text) : std::nullopt;
                if (!shape) {
                    faults.push_back(
                        shapeMember->Error("expected a shape \"box\", \"sphere\", \"disc\" or \"arrow\""));
                }
            }
            if (std::optional<JsonValue> litMember = item.Member("lit")) {
                if (std::optional<bool> value = litMember->GetBool()) {
                    glows = *value;
                } else {
                    faults.push_back(litMember->Error("expected true or false"));
                }
            }
            if (std::optional<JsonValue> iconMember = item.Member("icon")) {
                std::optional<std::string> text = iconMember->GetString();
                // An empty icon name is refused because IconOf returns empty text to mean no icon.
                if (text && !text->empty()) {
                    icon = std::move(*text);
                } else {
                    faults.push_back(iconMember->Error("expected the name of a sprite"));
                }
            }
        }
        name = nameValue.GetString();
        if (!name || name->empty()) {
            faults.push_back(
                nameValue.Error(name ? std::string("a mesh name must not be empty")
                                     : std::string("expected a mesh name or {\"name\", \"color\"}, found ") +
                                           std::string(nameValue.KindName())));
            continue;
        }
        // The insertion is both the test and the record. It copies the name and must come before
        // the name is moved into `read`.
        if (!seen.insert(*name).second) {
            faults.push_back(nameValue.Error("mesh \"" + *name + "\" is listed twice"));
            continue;
        }
        read.push_back(std::move(*name));
        readColors.push_back(color);
        readShapes.push_back(shape);
        readLit.push_back(glows);
        readIcons.push_back(std::move(icon));
    }
    // All or nothing: one fault among a hundred entries keeps the other ninety-nine out too.
    if (faults.empty()) {
        names = std::move(read);
        colors = std::move(readColors);
        shapes = std::move(readShapes);
        lit = std::move(readLit);
        icons = std::move(readIcons);
    }
    return faults;
}

void MeshCatalogue::Use(std::vector<std::string> meshNames, std::vector<std::optional<Color>> meshColors,
                        std::vector<std::optional<MeshShape>> meshShapes) {
    loaded = true;
    names = std::move(meshNames);
    colors = std::move(meshColors);
    // The names decide the length: missing entries become nothing and surplus ones are dropped.
    // Three names with one colour leave the last two without a colour.
    colors.resize(names.size());
    shapes = std::move(meshShapes);
    shapes.resize(names.size());
    // The caller cannot give glow or icons, so both are reset for the new names; values left from
    // an earlier list would attach to the wrong meshes.
    lit.assign(names.size(), false);
    icons.assign(names.size(), std::string());
    errors.clear();
}

}  // namespace Engine
