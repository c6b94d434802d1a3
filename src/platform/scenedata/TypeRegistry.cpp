/*
 * Keeps the table of types that scene data can name and answers lookups in it by name or by C++
 * type. Add stores the entries in one vector, in registration order, and two maps hold positions
 * in that vector, so an entry must never be moved or erased. The registration templates in the
 * header call Add and then fill in the entry it returns. Problems is meant to run once
 * registration is done, since a field may refer to a type that is registered later.
 */
#include "platform/scenedata/TypeRegistry.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/data/NameSuggestion.h"

namespace Engine {

std::string_view FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Int:
            return "an integer";
        case FieldKind::Float:
            return "a number";
        case FieldKind::Bool:
            return "true or false";
        case FieldKind::String:
            return "a string";
        case FieldKind::Vector2:
            return "a vector [x, y]";
        case FieldKind::Vector3:
            return "a vector [x, y, z]";
        case FieldKind::Vector4:
            return "a vector [x, y, z, w]";
        case FieldKind::Rotation:
            return "a rotation ([x, y, z] in degrees, or a quaternion [x, y, z, w])";
        case FieldKind::Color:
            return "a colour (\"#rrggbb\", \"#rrggbbaa\", [r, g, b] or [r, g, b, a])";
        case FieldKind::Curve:
            return "a curve ({\"keys\": [{\"time\", \"value\", \"inTangent\", \"outTangent\"}, ...]})";
        case FieldKind::Enum:
            return "an integer (the enum's stored value)";
        case FieldKind::Node:
            return "a node id";
        case FieldKind::Behaviour:
            return "a node id";
        case FieldKind::Template:
            return "a template path";
        case FieldKind::Event:
            return "a list of scene event actions";
        case FieldKind::List:
            return "an array";
        case FieldKind::Object:
            return "a component object with a \"type\"";
        case FieldKind::Struct:
            return "an object";
    }
    // Reached only by a value outside the enumerators; with no default case above, compilers can
    // warn when a new kind is left out.
    return "a value";
}

TypeInfo& TypeRegistry::Add(std::string name, TypeCategory category, std::type_index type,
                            std::type_index base) {
    if (auto found = byName.find(name); found != byName.end()) {
        TypeInfo& existing = *types[found->second];
        // Checked before anything is reset, so a name clash throws with the earlier entry
        // untouched.
        if (existing.type != type) {
            throw std::logic_error(fmt::format("scene type name \"{}\" is registered for two types", name));
        }
        // Reset in place: the positions in both maps and the pointers given out by Find stay
        // valid, and the field list starts empty instead of gathering duplicates.
        existing = TypeInfo{};
        existing.name = std::move(name);
        existing.category = category;
        existing.type = type;
        existing.base = base;
        return existing;
    }
    // Each entry has its own heap allocation, so the returned reference survives growth of the
    // vector; the defaults closure set up in the header captures it.
    auto info = std::make_shared<TypeInfo>();
    info->name = name;
    info->category = category;
    info->type = type;
    info->base = base;
    byName.emplace(std::move(name), types.size());
    // emplace keeps an existing key: a type registered under two names is found by either name,
    // but lookup by type gives the first entry.
    byType.emplace(type, types.size());
    types.push_back(std::move(info));
    return *types.back();
}

std::shared_ptr<const TypeInfo> TypeRegistry::Find(std::string_view name) const {
    auto found = byName.find(std::string(name));
    return found != byName.end() ? types[found->second] : nullptr;
}

std::shared_ptr<const TypeInfo> TypeRegistry::Find(std::type_index type) const {
    auto found = byType.find(type);
    return found != byType.end() ? types[found->second] : nullptr;
}

std::string TypeRegistry::Suggest(std::string_view misspelt) const {
    std::vector<std::string_view> names;
    names.reserve(types.size());
    for (const auto& type : types) {
        // These views point into the registered names, which outlive the call.
        names.push_back(type->name);
    }
    return ClosestName(misspelt, names);
}

std::vector<std::string> TypeRegistry::Problems() const {
    std::vector<std::string> problems;
    for (const auto& type : types) {
        for (const FieldInfo& field : type->fields) {
            const ValueType* value = &field.type;
            // A list is judged by its element, so a list of structs gets the struct check below;
            // only one level is unwrapped.
            if (value->kind == FieldKind::List && value->element) {
                value = value->element.get();
            }
            if (value->kind == FieldKind::Struct) {
                auto target = Find(value->type);
                if (!target || target->category != TypeCategory::Struct) {
                    problems.push_back(
                        fmt::format("{}.{}: its struct type ({}) is not registered as a struct", type->name,
                                    field.name, value->type.name()));
                }
            }
            if (value->kind == FieldKind::Object) {
                const bool any = std::any_of(types.begin(), types.end(), [&](const auto& candidate) {
                    // The base must be exactly the one given at registration: a component
                    // registered with base B does not count for a list of A, even if B derives
                    // from A.
                    return candidate->category == TypeCategory::Component && candidate->base == value->type;
                });
                if (!any) {
                    problems.push_back(fmt::format("{}.{}: no component of its base ({}) is registered",
                                                   type->name, field.name, value->type.name()));
                }
            }
        }
    }
    return problems;
}

}  // namespace Engine
