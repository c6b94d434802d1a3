/*
 * Prints a type registry as plain text: a heading for each type, an indented line for each field,
 * and a closing line for the types it needs beside it, if there are any. ListTypes drives the work
 * and writes to the stream, building each field's line from three helpers that return strings: the
 * kind in words, the limits and the default in a JSON-like form. The helpers for kinds and
 * defaults call themselves for lists, so nested lists are spelled out. Nothing is kept between
 * calls.
 */
#include "sim/TypeListing.h"

#include <fmt/format.h>

#include <string>
#include <typeindex>
#include <vector>

#include "platform/animation/FloatCurve.h"
#include "platform/diagnostics/TypeName.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Sim {

namespace {

using Engine::ShortTypeName;

std::string Describe(const Engine::ValueType& type, const Engine::TypeRegistry& registry) {
    // A type the registry has no entry for still gets a name, made from its type_index.
    const auto named = [&](std::type_index t) {
        auto info = registry.Find(t);
        return info ? info->name : ShortTypeName(t);
    };
    switch (type.kind) {
        case Engine::FieldKind::List:
            return type.element ? "a list of: " + Describe(*type.element, registry) : "a list";
        case Engine::FieldKind::Behaviour:
            // A field of the base class Behaviour accepts no particular type, so there is none to
            // name.
            return type.type == typeid(Engine::Behaviour)
                       ? "a node id"
                       : fmt::format("a node id (of a {})", named(type.type));
        case Engine::FieldKind::Object:
            return fmt::format("a component ({})", named(type.type));
        case Engine::FieldKind::Struct:
            return fmt::format("an object ({})", named(type.type));
        case Engine::FieldKind::Enum: {
            std::string text = fmt::format("an integer ({}", ShortTypeName(type.type));
            // Without registered names the text stops at the type's name. With them, each is
            // numbered by its index: names Idle and Run of an enum Mode give "an integer (Mode: 0
            // Idle, 1 Run)". The names must therefore stand in value order from 0.
            if (const std::vector<std::string>* names = registry.EnumNames(type.type)) {
                for (std::size_t i = 0; i < names->size(); ++i) {
                    text += fmt::format("{}{} {}", i == 0 ? ": " : ", ", i, (*names)[i]);
                }
            }
            return text + ")";
        }
        default:
            return std::string(Engine::FieldKindName(type.kind));
    }
}

std::string Show(const Engine::FieldValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            // The types are compared exactly, so no alternative slips into another's branch by
            // conversion, such as a bool into the numbers.
            if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, double>) {
                return fmt::format("{}", v);
            } else if constexpr (std::is_same_v<V, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, std::string>) {
                return fmt::format("\"{}\"", v);
            } else if constexpr (std::is_same_v<V, glm::vec2>) {
                return fmt::format("[{}, {}]", v.x, v.y);
            } else if constexpr (std::is_same_v<V, glm::vec3>) {
                return fmt::format("[{}, {}, {}]", v.x, v.y, v.z);
            } else if constexpr (std::is_same_v<V, glm::vec4>) {
                return fmt::format("[{}, {}, {}, {}]", v.x, v.y, v.z, v.w);
            } else if constexpr (std::is_same_v<V, glm::quat>) {
                // Written x, y, z, w, although glm's constructor takes w first.
                return fmt::format("[{}, {}, {}, {}]", v.x, v.y, v.z, v.w);
            } else if constexpr (std::is_same_v<V, Engine::Color>) {
                return fmt::format("[{}, {}, {}, {}]", v.r, v.g, v.b, v.a);
            } else if constexpr (std::is_same_v<V, Engine::FloatCurve>) {
                std::string text = "{\"keys\": [";
                for (std::size_t i = 0; i < v.Keys().size(); ++i) {
                    const Engine::Keyframe& key = v.Keys()[i];
                    // Doubled braces are {fmt}'s way of writing a literal brace.
                    text += fmt::format(
                        "{}{{\"time\": {}, \"value\": {}, \"inTangent\": {}, \"outTangent\": {}}}",
                        i > 0 ? ", " : "", key.time, key.value, key.inTangent, key.outTangent);
                }
                return text + "]}";
            } else if constexpr (std::is_same_v<V, Engine::FieldValueList>) {
                std::string text = "[";
                for (std::size_t i = 0; i < v.size(); ++i) {
                    text += (i > 0 ? ", " : "") + Show(v[i]);
                }
                return text + "]";
            } else {
                // Reached by every alternative not named above.
                return "none";
            }
        },
        value.data);
}

// ", from 0 to 8": the range a registration gives, left out where it is only what the type holds.
std::string Range(const Engine::ValueType& field) {
    // A list shows the limits of its elements; its own count is told by minCount in ListTypes.
    const Engine::ValueType& type =
        field.kind == Engine::FieldKind::List && field.element ? *field.element : field;
    // Both ends must be wide open to count as natural: 0 to 2147483647 is left out, while 1 to
    // 2147483647 is printed because its minimum says something.
    const bool natural = (type.kind == Engine::FieldKind::Int || type.kind == Engine::FieldKind::Float) &&
                         type.min && type.max && *type.min <= 0.0 && *type.max >= 2147483647.0;
    if (natural || (!type.min && !type.max)) {
        return "";
    }
    // One missing end reads "any": a minimum of 0 alone gives ", from 0 to any".
    return fmt::format(", from {} to {}", type.min ? fmt::format("{}", *type.min) : "any",
                       type.max ? fmt::format("{}", *type.max) : "any");
}

}  // namespace

void ListTypes(const Engine::TypeRegistry& registry, std::ostream& out) {
    for (const auto& type : registry.Types()) {
        const char* category = type->category == Engine::TypeCategory::Behaviour   ? "behaviour"
                               : type->category == Engine::TypeCategory::Component ? "component"
                                                                                   : "struct";
        out << fmt::format("{} ({})\n", type->name, category);
        // Defaults are matched to fields by index, so they must come in the order of type->fields.
        // A type without a defaults function, or with fewer defaults than fields, has the " = ..."
        // left off where no value exists.
        const std::vector<Engine::FieldValue> defaults =
            type->defaults ? type->defaults() : std::vector<Engine::FieldValue>{};
        for (std::size_t i = 0; i < type->fields.size(); ++i) {
            const Engine::FieldInfo& field = type->fields[i];
            // Each optional part brings its own leading comma, so any of them can be empty. A
            // required list "slots" of plain behaviours with a minCount of 2 and no default gives
            // "slots: a list of: a node id, at least 2, required". An unconditional requirement
            // hides a conditional one.
            out << fmt::format(
                "    {}: {}{}{}{}{}\n", field.name, Describe(field.type, registry), Range(field.type),
                field.type.minCount > 0 ? fmt::format(", at least {}", field.type.minCount) : "",
                field.required ? ", required"
                : field.requiredWhenField.empty()
                    ? ""
                    : fmt::format(", required while {} is {}", field.requiredWhenField,
                                  field.requiredWhenValue ? "true" : "false"),
                i < defaults.size() ? " = " + Show(defaults[i]) : "");
            if (!field.doc.empty()) {
                out << fmt::format("        {}\n", field.doc);
            }
        }
        if (!type->needs.empty()) {
            std::string partners;
            for (const std::type_index& needed : type->needs) {
                auto info = registry.Find(needed);
                partners += (partners.empty() ? "" : ", ") + (info ? info->name : ShortTypeName(needed));
            }
            out << fmt::format("    (needs beside it: {})\n", partners);
        }
    }
}

}  // namespace TheGame::Sim
