#pragma once

// The registry's description of one type that scene data can name: how to make it and which scene
// settings it takes.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/scenedata/FieldValue.h"
#include "platform/scenedata/ValueType.h"

namespace Engine {

class Behaviour;
class Node;

enum class TypeCategory {
    Behaviour,  // placed on a node: engine parts, views, controllers, scene behaviours
    Component,  // held in a list of its base (a view's "components")
    Struct,     // a plain value inside another setting
};

/// One scene setting of a type.
struct FieldInfo {
    std::string name;
    ValueType type;
    bool required = false;
    /// One line of what the setting means, for --list-types and the scene schema; empty when the
    /// name says it all.
    std::string doc;
    /// Required only while the object sets the bool field `requiredWhenField` to `requiredWhenValue`
    /// (a building's roof, needed in move mode); empty for none.
    std::string requiredWhenField;
    bool requiredWhenValue = false;
    /// Stores a checked value into the member of `self` (a pointer to the registered type).
    std::function<void(void* self, FieldValue&& value)> assign;
    /// Reads the member back (for constructor defaults); references and hooks read as none.
    std::function<FieldValue(const void* self)> read;
};

/// A freshly made component or struct: `object` points at the list's base (or the struct), `self`
/// at the registered type itself, for the fields.
struct CreatedObject {
    std::shared_ptr<void> object;
    void* self = nullptr;
};

/// A behaviour freshly added to a node, and the same object as its registered type, for the fields.
struct CreatedBehaviour {
    Behaviour* behaviour = nullptr;
    void* self = nullptr;
};

/// A registered type.
struct TypeInfo {
    std::string name;
    TypeCategory category = TypeCategory::Behaviour;
    std::type_index type = typeid(void);
    /// Components: the base their lists hold. Structs: the struct itself.
    std::type_index base = typeid(void);
    std::vector<FieldInfo> fields;

    /// Behaviours: adds a fresh one to a node.
    std::function<CreatedBehaviour(Node& node)> addTo;
    /// Components and structs: makes a fresh one.
    std::function<CreatedObject()> make;
    /// Behaviours: throws a null pointer of the type (see ValueType::Thrower).
    void (*thrower)() = nullptr;
    /// Behaviours that take a scene event's trigger action (animation controllers); empty otherwise.
    std::function<void(Behaviour& self, const std::string& trigger)> trigger;
    /// Components: the exact types of the components that must stand beside this one in the same
    /// list (the partners it cannot work without).
    std::vector<std::type_index> needs;
    /// Behaviours: the types (behaviours, or components of a view) that a scene file holding this
    /// one must hold somewhere too, template instances included (a level's camera).
    std::vector<std::type_index> sceneNeeds;
    /// The settings of a freshly constructed object, in field order: the constructor's defaults.
    std::function<std::vector<FieldValue>()> defaults;

    std::optional<std::size_t> FieldIndex(std::string_view fieldName) const {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name == fieldName) {
                return i;
            }
        }
        return std::nullopt;
    }
};

}  // namespace Engine
