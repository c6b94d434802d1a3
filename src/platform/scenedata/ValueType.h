#pragma once

// What a scene setting holds, as the scene loader checks it: the kind of value, and for references,
// lists, components and structs what they point at or contain.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>

namespace Engine {

enum class FieldKind {
    Int,        // a JSON integer; any C++ integer type
    Float,      // any JSON number; float or double
    Bool,       // true or false
    String,     // a JSON string; also sprite and mesh names
    Vector2,    // [x, y]
    Vector3,    // [x, y, z]
    Vector4,    // [x, y, z, w]
    Rotation,   // [x, y, z] Euler angles in degrees, or a quaternion [x, y, z, w]
    Color,      // "#rrggbb", "#rrggbbaa", [r, g, b] or [r, g, b, a]
    Curve,      // a float curve: {"keys": [{"time", "value", "inTangent", "outTangent"}, ...]}
    Enum,       // the enum's stored int
    Node,       // a node id: a scene node or a transform
    Behaviour,  // a node id: the behaviour of the field's type on that node (a widget, a view ...)
    Template,   // a template file's path under the assets folder
    Event,      // a scene event hook: a list of actions
    List,       // a JSON array of `element`
    Object,     // a component: {"type": "Name", ...settings}, of the base `type`
    Struct,     // a plain struct registered with TypeRegistry::Struct: {...settings}
};

/// A readable name of a kind for messages: "an integer", "a node id" ...
std::string_view FieldKindName(FieldKind kind);

/// The shape of one scene setting.
struct ValueType {
    /// Throws a pointer of one behaviour type; a reference's `accepts` catches it when that type is
    /// one it can point at. This is how the loader checks "a behaviour of type T sits on that node"
    /// before anything is built, from nothing but the registered types.
    using Thrower = void (*)();

    FieldKind kind = FieldKind::Int;
    /// Behaviour: the referenced type. Object: the components' base. Struct, Enum: the type itself.
    std::type_index type = typeid(void);
    /// Numbers, enums and each component of a vector: the allowed range, inclusive (integers
    /// default to what the type holds).
    std::optional<double> min;
    std::optional<double> max;
    /// List: the type of each element, and how many elements it holds at least.
    std::shared_ptr<const ValueType> element;
    std::size_t minCount = 0;
    /// String: the kind of name it holds ("mesh"); when the registry has a list of that kind
    /// (TypeRegistry::SetNames), a name not on it is a fault. Null for any text.
    const char* nameKind = nullptr;
    /// Behaviour: whether a behaviour whose type throws with `thrower` is one of `type`.
    bool (*accepts)(Thrower thrower) = nullptr;

    static ValueType Of(FieldKind kind) {
        ValueType type;
        type.kind = kind;
        return type;
    }
};

}  // namespace Engine
