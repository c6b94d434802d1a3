#include "platform/scenedata/SceneSchema.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/data/JsonBuilder.h"
#include "platform/diagnostics/TypeName.h"
#include "platform/scenedata/SceneParser.h"

namespace Engine {

namespace {

using J = JsonBuilder;

J Ref(std::string_view def) {
    return J::Object().Set("$ref", fmt::format("#/$defs/{}", def));
}

J Array(std::initializer_list<J> items) {
    J array = J::Array();
    for (const J& item : items) {
        array.Add(item);
    }
    return array;
}

J Strings(const std::vector<std::string>& texts) {
    J array = J::Array();
    for (const std::string& text : texts) {
        array.Add(text);
    }
    return array;
}

// A bound as the number it is: a whole one as an integer, so that a schema reads "maximum": 8.
J Bound(double value) {
    if (std::floor(value) == value && std::fabs(value) <= 9.007199254740992e15) {
        return J(static_cast<std::int64_t>(value));
    }
    return J(value);
}

// Comments ("//...") may stand anywhere among an object's members; nothing else unnamed may.
J Closed(J object) {
    object.Set("patternProperties", J::Object().Set("^//", true));
    object.Set("additionalProperties", false);
    return object;
}

J FloatItems(std::size_t count) {
    return J::Object()
        .Set("type", "array")
        .Set("items", Ref("float"))
        .Set("minItems", static_cast<int>(count))
        .Set("maxItems", static_cast<int>(count));
}

// An object whose "type" is `name` (and nothing else: not null, which a schema's "properties" let by).
J RequiredType(const std::string& name) {
    return J::Object()
        .Set("type", "object")
        .Set("properties", J::Object().Set("type", J::Object().Set("const", name)))
        .Set("required", Array({"type"}));
}

std::string TypeNameOf(const TypeRegistry& registry, std::type_index type) {
    if (auto info = registry.Find(type)) {
        return info->name;
    }
    return ShortTypeName(type);
}

std::string ComponentsDef(const TypeRegistry& registry, std::type_index base) {
    return "components." + TypeNameOf(registry, base);
}

class Writer {
public:
    explicit Writer(const TypeRegistry& registry) : registry(registry) {}

    J Schema() {
        J defs = J::Object();
        Fixed(defs);
        std::vector<std::string> behaviours;
        std::vector<std::type_index> bases;
        J behaviourCases = J::Array();
        for (const auto& type : registry.Types()) {
            switch (type->category) {
                case TypeCategory::Behaviour:
                    behaviours.push_back(type->name);
                    behaviourCases.Add(Case(type->name, "behaviour." + type->name));
                    defs.Set("behaviour." + type->name, Settings(*type, {"type", "enabled"}));
                    break;
                case TypeCategory::Component:
                    if (std::find(bases.begin(), bases.end(), type->base) == bases.end()) {
                        bases.push_back(type->base);
                    }
                    defs.Set("component." + type->name, Settings(*type, {"type"}));
                    break;
                case TypeCategory::Struct:
                    defs.Set("struct." + type->name, Settings(*type, {}));
                    break;
            }
        }
        defs.Set("behaviour",
                 J::Object()
                     .Set("type", "object")
                     .Set("description", "A behaviour on a node: {\"type\": name, settings...}")
                     .Set("required", Array({"type"}))
                     .Set("properties", J::Object().Set("type", J::Object().Set("enum", Strings(behaviours))))
                     .Set("allOf", behaviourCases));
        for (std::type_index base : bases) {
            Components(defs, base);
        }
        return J::Object()
            .Set("$schema", "https://json-schema.org/draft/2020-12/schema")
            .Set("title", "TheGame scene or template file")
            .Set("description",
                 "Written by `thegame-sim --schema` from the types the scene loader knows; do not edit by "
                 "hand.")
            .Set("type", "object")
            .Set("required", Array({"nodes"}))
            .Set("properties", J::Object()
                                   .Set("$schema", J::Object().Set("type", "string"))
                                   .Set("nodes", J::Object().Set("type", "array").Set("items", Ref("node"))))
            .Set("patternProperties", J::Object().Set("^//", true))
            .Set("additionalProperties", false)
            .Set("$defs", defs);
    }

private:
    // The shapes every scene file uses, whatever types are registered.
    void Fixed(J& defs) {
        const double largest = std::numeric_limits<float>::max();
        defs.Set("float", J::Object().Set("type", "number").Set("minimum", -largest).Set("maximum", largest));
        defs.Set("vector2", FloatItems(2));
        defs.Set("vector3", FloatItems(3));
        defs.Set("vector4", FloatItems(4));
        defs.Set("rotation", J::Object()
                                 .Set("description", "[x, y, z] in degrees, or a quaternion [x, y, z, w]")
                                 .Set("type", "array")
                                 .Set("items", Ref("float"))
                                 .Set("minItems", 3)
                                 .Set("maxItems", 4));
        defs.Set(
            "color",
            J::Object()
                .Set("description", "\"#rrggbb\", \"#rrggbbaa\", [r, g, b] or [r, g, b, a], channels in 0..1")
                .Set("anyOf",
                     Array({J::Object()
                                .Set("type", "string")
                                .Set("pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"),
                            J::Object()
                                .Set("type", "array")
                                .Set("items",
                                     J::Object().Set("type", "number").Set("minimum", 0).Set("maximum", 1))
                                .Set("minItems", 3)
                                .Set("maxItems", 4)})));
        J key = J::Object().Set("type", "object");
        J keyFields = J::Object();
        for (const char* name : {"time", "value", "inTangent", "outTangent"}) {
            keyFields.Set(name, Ref("float"));
        }
        key.Set("properties", keyFields).Set("required", Array({"time", "value"}));
        defs.Set("curveKey", Closed(key));
        defs.Set("curve",
                 Closed(J::Object()
                            .Set("description", "Keys in increasing time order")
                            .Set("type", "object")
                            .Set("properties",
                                 J::Object().Set(
                                     "keys", J::Object().Set("type", "array").Set("items", Ref("curveKey"))))
                            .Set("required", Array({"keys"}))));
        defs.Set("nodePath", J::Object()
                                 .Set("description",
                                      "A node id of this file, or ids joined by '/' into a "
                                      "template instance (\"box/lid\")")
                                 .Set("type", "string")
                                 .Set("pattern", "^[^/]+(/[^/]+)*$"));
        defs.Set("reference",
                 J::Object().Set("anyOf", Array({Ref("nodePath"), J::Object().Set("type", "null")})));
        defs.Set("template", J::Object()
                                 .Set("description", "A template file's path under the assets folder")
                                 .Set("type", "string")
                                 .Set("minLength", 1));
        J actions = J::Array();
        for (const char* verb : {"show", "hide", "play"}) {
            actions.Add(Closed(J::Object()
                                   .Set("type", "object")
                                   .Set("properties", J::Object().Set(verb, Ref("nodePath")))
                                   .Set("required", Array({verb}))));
        }
        actions.Add(Closed(
            J::Object()
                .Set("type", "object")
                .Set("properties", J::Object()
                                       .Set("trigger", J::Object().Set("type", "string").Set("minLength", 1))
                                       .Set("on", Ref("nodePath")))
                .Set("required", Array({"trigger", "on"}))));
        defs.Set("action", J::Object()
                               .Set("description",
                                    "{\"show\": id}, {\"hide\": id}, {\"play\": id} or "
                                    "{\"trigger\": name, \"on\": id}")
                               .Set("oneOf", actions));
        defs.Set("event", J::Object().Set("type", "array").Set("items", Ref("action")));

        J node =
            J::Object()
                .Set("type", "object")
                .Set("properties",
                     J::Object()
                         .Set("id", J::Object()
                                        .Set("description", "Unique in its file; what references name")
                                        .Set("type", "string")
                                        .Set("pattern", "^[^/#]+$"))
                         .Set("name", J::Object().Set("type", "string"))
                         .Set("position", Ref("vector3"))
                         .Set("rotation", Ref("rotation"))
                         .Set("scale", Ref("vector3"))
                         .Set("active", J::Object().Set("type", "boolean"))
                         .Set("behaviours", J::Object().Set("type", "array").Set("items", Ref("behaviour")))
                         .Set("children", J::Object().Set("type", "array").Set("items", Ref("node")))
                         .Set("template", Ref("template")))
                .Set("if", J::Object().Set("required", Array({"template"})))
                .Set("then",
                     J::Object()
                         .Set("description",
                              "A template instance takes no behaviours or "
                              "children of its own")
                         .Set("properties", J::Object().Set("behaviours", false).Set("children", false)));
        defs.Set("node", Closed(node));
    }

    J Case(const std::string& name, const std::string& def) {
        return J::Object().Set("if", RequiredType(name)).Set("then", Ref(def));
    }

    // The components of one base: any of them, by its "type", and a list of them, in which each
    // stands beside the partners it needs.
    void Components(J& defs, std::type_index base) {
        std::vector<std::string> names;
        J cases = J::Array();
        J partners = J::Array();
        for (const auto& type : registry.Types()) {
            if (type->category != TypeCategory::Component || type->base != base) {
                continue;
            }
            names.push_back(type->name);
            cases.Add(Case(type->name, "component." + type->name));
            if (type->needs.empty()) {
                continue;
            }
            J needed = J::Array();
            for (std::type_index partner : type->needs) {
                needed.Add(J::Object().Set("contains", RequiredType(TypeNameOf(registry, partner))));
            }
            partners.Add(J::Object()
                             .Set("if", J::Object().Set("contains", RequiredType(type->name)))
                             .Set("then", J::Object()
                                              .Set("description",
                                                   fmt::format("{} needs its partners beside it", type->name))
                                              .Set("allOf", needed)));
        }
        const std::string def = ComponentsDef(registry, base);
        defs.Set(def, J::Object()
                          .Set("type", "object")
                          .Set("description", "A component: {\"type\": name, settings...}")
                          .Set("required", Array({"type"}))
                          .Set("properties", J::Object().Set("type", J::Object().Set("enum", Strings(names))))
                          .Set("allOf", cases));
        defs.Set(def + ".list",
                 J::Object().Set("type", "array").Set("items", Ref(def)).Set("allOf", partners));
    }

    J Settings(const TypeInfo& type, std::initializer_list<const char*> reserved) {
        J properties = J::Object();
        for (const char* name : reserved) {
            if (std::string_view(name) == "type") {
                properties.Set("type", J::Object().Set("const", type.name));
            } else {
                properties.Set(name, J::Object().Set("type", "boolean"));
            }
        }
        std::vector<std::string> required;
        J conditions = J::Array();
        bool conditional = false;
        for (const FieldInfo& field : type.fields) {
            J value = Value(field.type);
            std::string description = field.doc;
            const std::string reaches = Reaches(field.type);
            if (!reaches.empty()) {
                description += (description.empty() ? "" : " ") + reaches;
            }
            if (!description.empty()) {
                value.Set("description", description);
            }
            properties.Set(field.name, value);
            if (field.required) {
                required.push_back(field.name);
            } else if (!field.requiredWhenField.empty()) {
                conditional = true;
                conditions.Add(J::Object()
                                   .Set("if", J::Object()
                                                  .Set("properties",
                                                       J::Object().Set(
                                                           field.requiredWhenField,
                                                           J::Object().Set("const", field.requiredWhenValue)))
                                                  .Set("required", Array({J(field.requiredWhenField)})))
                                   .Set("then", J::Object().Set("required", Array({J(field.name)}))));
            }
        }
        J object = J::Object().Set("type", "object").Set("properties", properties);
        if (!required.empty()) {
            object.Set("required", Strings(required));
        }
        if (conditional) {
            object.Set("allOf", conditions);
        }
        return Closed(object);
    }

    // What a reference or an enum names, in words: "Names a node with a ParticleEffect."
    std::string Reaches(const ValueType& type) {
        const ValueType& inner = type.kind == FieldKind::List && type.element ? *type.element : type;
        if (inner.kind == FieldKind::Behaviour && inner.type != typeid(Behaviour)) {
            return fmt::format("Names a node that holds a {}.", TypeNameOf(registry, inner.type));
        }
        if (inner.kind == FieldKind::Enum) {
            if (const std::vector<std::string>* names = registry.EnumNames(inner.type)) {
                std::string text;
                for (std::size_t i = 0; i < names->size(); ++i) {
                    text += fmt::format("{}{} {}", i > 0 ? ", " : "", i, (*names)[i]);
                }
                return fmt::format("{}: {}.", ShortTypeName(inner.type), text);
            }
        }
        return {};
    }

    J Bounded(J value, const ValueType& type) {
        if (type.min) {
            value.Set("minimum", Bound(*type.min));
        }
        if (type.max) {
            value.Set("maximum", Bound(*type.max));
        }
        return value;
    }

    J Value(const ValueType& type) {
        switch (type.kind) {
            case FieldKind::Int:
            case FieldKind::Enum:
                return Bounded(J::Object().Set("type", "integer"), type);
            case FieldKind::Float:
                return Bounded(J::Object().Set("type", "number"), type);
            case FieldKind::Bool:
                return J::Object().Set("type", "boolean");
            case FieldKind::String:
                return J::Object().Set("type", "string");
            case FieldKind::Vector2:
            case FieldKind::Vector3:
            case FieldKind::Vector4: {
                const std::size_t size = type.kind == FieldKind::Vector2   ? 2
                                         : type.kind == FieldKind::Vector3 ? 3
                                                                           : 4;
                if (!type.min && !type.max) {
                    return Ref(size == 2 ? "vector2" : size == 3 ? "vector3" : "vector4");
                }
                return FloatItems(size).Set("items", Bounded(Ref("float"), type));
            }
            case FieldKind::Rotation:
                return Ref("rotation");
            case FieldKind::Color:
                return Ref("color");
            case FieldKind::Curve:
                return Ref("curve");
            case FieldKind::Node:
            case FieldKind::Behaviour:
                return Ref("reference");
            case FieldKind::Template:
                return J::Object().Set("anyOf", Array({Ref("template"), J::Object().Set("type", "null")}));
            case FieldKind::Event:
                return Ref("event");
            case FieldKind::List: {
                if (!type.element) {
                    return J::Object().Set("type", "array");
                }
                J list = type.element->kind == FieldKind::Object
                             ? Ref(ComponentsDef(registry, type.element->type) + ".list")
                             : J::Object().Set("type", "array").Set("items", Value(*type.element));
                if (type.minCount > 0) {
                    list.Set("minItems", static_cast<std::int64_t>(type.minCount));
                }
                return list;
            }
            case FieldKind::Object:
                return J::Object().Set("anyOf", Array({Ref(ComponentsDef(registry, type.type)),
                                                       J::Object().Set("type", "null")}));
            case FieldKind::Struct:
                return Ref("struct." + TypeNameOf(registry, type.type));
        }
        return J::Object();
    }

    const TypeRegistry& registry;
};

}  // namespace

std::string SceneSchema::Write(const TypeRegistry& registry) {
    return Writer(registry).Schema().DumpIndented(2) + "\n";
}

}  // namespace Engine
