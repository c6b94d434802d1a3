#pragma once

// Every type that scene data can name, with the scene settings each one takes. Each subsystem
// registers its own types from one explicit function of its own (RegisterFrameworkTypes,
// RegisterEngineTypes ...), called from the game's one list, TheGame::RegisterGameTypes; there is no
// static self-registration, which static libraries silently drop.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/Node.h"
#include "platform/scenedata/TypeBuilder.h"
#include "platform/scenedata/TypeInfo.h"

namespace Engine {

/// The registry of one engine context (`context.Service<TypeRegistry>()`).
///
/// Three sorts of types:
/// - Behaviour<T>: a behaviour placed on a node (a joystick, a view, a controller, a Level);
/// - Component<T>: a plain object held in a list of its base, `std::vector<std::shared_ptr<Base>>`
///   (a view's "components"); Base defaults to `T::SceneBase`, which the framework's Component
///   names for every component;
/// - Struct<T>: a plain value inside another setting (a curve's keyframe).
///
/// Settings are listed as pointers to members. A class whose settings are private registers itself
/// in a public static member function of its own, by convention
///
///     static void Describe(Engine::TypeRegistry& registry);
///
/// which its subsystem's registration function calls: being a member, it reaches the private fields,
/// and the field list sits beside the fields it names.
///
/// Register everything before the first scene loads; loading reads the registry from a background
/// thread and never changes it.
class TypeRegistry {
public:
    TypeRegistry() = default;
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    template <typename T>
    TypeBuilder<T> Behaviour(std::string name);
    template <typename T, typename Base = typename T::SceneBase>
    TypeBuilder<T> Component(std::string name);
    template <typename T>
    TypeBuilder<T> Struct(std::string name);

    /// The names of an enum's values, the value i named by names[i] (a MaskType's kinds), for
    /// --list-types and the scene schema. Scene data still writes the value's number.
    template <typename E>
    void EnumNames(std::vector<std::string> names) {
        static_assert(std::is_enum_v<E>, "EnumNames<E> needs an enum type");
        enumNames[typeid(E)] = std::move(names);
    }
    /// The names of the enum's values; null when none were given.
    const std::vector<std::string>* EnumNames(std::type_index type) const {
        auto found = enumNames.find(type);
        return found != enumNames.end() ? &found->second : nullptr;
    }

    /// The names a setting of `kind` may hold (the mesh catalogue's meshes for "mesh"), and where
    /// they come from, for the fault's message. Set before the first scene loads, like the types.
    struct NameList {
        std::vector<std::string> names;
        std::string where;  // "the mesh catalogue (assets/meshes/catalogue.json)"
    };
    void SetNames(const std::string& kind, NameList list) { nameLists[kind] = std::move(list); }
    /// The names of a kind; null while none are set (then any text goes).
    const NameList* Names(std::string_view kind) const {
        auto found = nameLists.find(std::string(kind));
        return found != nameLists.end() ? &found->second : nullptr;
    }

    /// The type registered under a name, or null.
    std::shared_ptr<const TypeInfo> Find(std::string_view name) const;
    std::shared_ptr<const TypeInfo> Find(std::type_index type) const;
    /// Every type in registration order.
    const std::vector<std::shared_ptr<TypeInfo>>& Types() const { return types; }
    /// The closest registered name to a misspelt one, for "did you mean" hints; empty when none is
    /// close.
    std::string Suggest(std::string_view misspelt) const;

    /// Registration mistakes that only show when data uses them: a struct field whose struct type
    /// was never registered, a component list whose base has no registered component. One line each.
    std::vector<std::string> Problems() const;

private:
    /// Registering a name again for the same type starts its description over (registration
    /// functions may be called twice); the same name for another type is a programming error.
    TypeInfo& Add(std::string name, TypeCategory category, std::type_index type, std::type_index base);
    /// A setting's default is what a freshly constructed T holds.
    template <typename T>
    static void ReadDefaultsFromAFresh(TypeInfo& info);

    std::vector<std::shared_ptr<TypeInfo>> types;
    std::unordered_map<std::string, std::size_t> byName;
    std::unordered_map<std::type_index, std::size_t> byType;
    std::unordered_map<std::type_index, std::vector<std::string>> enumNames;
    std::unordered_map<std::string, NameList> nameLists;
};

template <typename T>
void TypeRegistry::ReadDefaultsFromAFresh(TypeInfo& info) {
    info.defaults = [&info] {
        const T fresh{};
        std::vector<FieldValue> values;
        for (const FieldInfo& field : info.fields) {
            values.push_back(field.read(&fresh));
        }
        return values;
    };
}

template <typename T>
TypeBuilder<T> TypeRegistry::Behaviour(std::string name) {
    static_assert(std::is_base_of_v<Engine::Behaviour, T>, "Behaviour<T> needs a behaviour type");
    TypeInfo& info = Add(std::move(name), TypeCategory::Behaviour, typeid(T), typeid(T));
    info.addTo = [](Node& node) {
        auto owned = std::make_unique<T>();
        T& made = *owned;
        node.Adopt(std::move(owned));
        return CreatedBehaviour{&made, &made};
    };
    info.thrower = [] { throw static_cast<T*>(nullptr); };
    ReadDefaultsFromAFresh<T>(info);
    return TypeBuilder<T>(info);
}

template <typename T, typename Base>
TypeBuilder<T> TypeRegistry::Component(std::string name) {
    static_assert(std::is_base_of_v<Base, T>, "a component must derive from the base its lists hold");
    TypeInfo& info = Add(std::move(name), TypeCategory::Component, typeid(T), typeid(Base));
    info.make = [] {
        auto made = std::make_shared<T>();
        void* self = made.get();
        return CreatedObject{std::static_pointer_cast<void>(std::static_pointer_cast<Base>(std::move(made))),
                             self};
    };
    ReadDefaultsFromAFresh<T>(info);
    return TypeBuilder<T>(info);
}

template <typename T>
TypeBuilder<T> TypeRegistry::Struct(std::string name) {
    static_assert(std::is_default_constructible_v<T> && std::is_copy_assignable_v<T>,
                  "a struct setting is copied into its field");
    TypeInfo& info = Add(std::move(name), TypeCategory::Struct, typeid(T), typeid(T));
    info.make = [] {
        auto made = std::make_shared<T>();
        void* self = made.get();
        return CreatedObject{std::static_pointer_cast<void>(std::move(made)), self};
    };
    ReadDefaultsFromAFresh<T>(info);
    return TypeBuilder<T>(info);
}

}  // namespace Engine
