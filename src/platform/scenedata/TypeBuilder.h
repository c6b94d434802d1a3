#pragma once

// The fluent half of a registration: lists a type's scene settings as pointers to members.

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/scenedata/TypeInfo.h"
#include "platform/scenedata/ValueTraits.h"

namespace Engine {

/// Adds fields to one registered type. Made by TypeRegistry; lives for one registration statement.
///
///     registry.Component<UnitDetector>("UnitDetector")
///         .Field("detectionRadius", &UnitDetector::detectionRadius)
///         .Field("detectionMasks", &UnitDetector::detectionMasks).Range(0, 8);
template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info(&info) {}

    /// A setting stored in a data member of T (or of a base of T). Its kind follows the member's
    /// type (see ValueTraits); where the designer sets nothing, the constructor's value stays.
    template <typename M, typename C>
    TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the member belongs to another class");
        FieldInfo field;
        field.name = std::move(name);
        field.type = ValueTraits<M>::Type();
        field.assign = [member](void* self, FieldValue&& value) {
            static_cast<T*>(self)->*member = ValueTraits<M>::From(std::move(value));
        };
        field.read = [member](const void* self) {
            return ValueTraits<M>::To(static_cast<const T*>(self)->*member);
        };
        info->fields.push_back(std::move(field));
        return *this;
    }

    /// A setting behind a getter and a setter, for classes that keep their state private and are
    /// not ours to change (an engine widget's interactable flag).
    template <typename Getter, typename Setter>
    TypeBuilder& Property(std::string name, Getter getter, Setter setter) {
        using M = std::decay_t<std::invoke_result_t<Getter, const T&>>;
        FieldInfo field;
        field.name = std::move(name);
        field.type = ValueTraits<M>::Type();
        field.assign = [setter](void* self, FieldValue&& value) {
            std::invoke(setter, *static_cast<T*>(self), ValueTraits<M>::From(std::move(value)));
        };
        field.read = [getter](const void* self) {
            return ValueTraits<M>::To(std::invoke(getter, *static_cast<const T*>(self)));
        };
        info->fields.push_back(std::move(field));
        return *this;
    }

    /// One line of what the last field means, shown by --list-types and in the scene schema.
    TypeBuilder& Doc(std::string text) {
        if (!info->fields.empty()) {
            info->fields.back().doc = std::move(text);
        }
        return *this;
    }

    /// The last field (a string, or a list of them) holds a name of this kind ("mesh"), checked
    /// against the registry's list of that kind once one is set.
    TypeBuilder& NameOf(const char* kind) {
        if (info->fields.empty()) {
            return *this;
        }
        ValueType& type = info->fields.back().type;
        if (type.kind == FieldKind::List && type.element) {
            ValueType element = *type.element;
            element.nameKind = kind;
            type.element = std::make_shared<const ValueType>(std::move(element));
        } else {
            type.nameKind = kind;
        }
        return *this;
    }

    /// The last field must be set in scene data.
    TypeBuilder& Required() {
        if (!info->fields.empty()) {
            info->fields.back().required = true;
        }
        return *this;
    }

    /// The last field must be set in scene data whenever the object sets the bool field `field`
    /// to `value`: a setting that one mode of a type cannot do without.
    TypeBuilder& RequiredWhen(std::string field, bool value) {
        if (!info->fields.empty()) {
            info->fields.back().requiredWhenField = std::move(field);
            info->fields.back().requiredWhenValue = value;
        }
        return *this;
    }

    /// The last field's numbers (or enum ints, or a list's elements) must lie in [min, max].
    TypeBuilder& Range(double min, double max) {
        if (info->fields.empty()) {
            return *this;
        }
        ValueType& type = info->fields.back().type;
        if (type.kind == FieldKind::List && type.element) {
            ValueType element = *type.element;
            element.min = min;
            element.max = max;
            type.element = std::make_shared<const ValueType>(std::move(element));
        } else {
            type.min = min;
            type.max = max;
        }
        return *this;
    }

    /// The last field, a list, must hold at least `count` items.
    TypeBuilder& AtLeast(std::size_t count) {
        if (!info->fields.empty()) {
            info->fields.back().type.minCount = count;
        }
        return *this;
    }

    /// Components only: a component of exactly type S must stand in the same list as this one
    /// (a partner this one looks up and cannot work without).
    template <typename S>
    TypeBuilder& Needs() {
        info->needs.emplace_back(typeid(S));
        return *this;
    }

    /// Behaviours only: a scene file that holds this behaviour must also hold one of type S (a
    /// behaviour or a view's component), anywhere in it or in the templates it includes; loading
    /// says which is missing.
    template <typename S>
    TypeBuilder& SceneNeeds() {
        info->sceneNeeds.emplace_back(typeid(S));
        return *this;
    }

    /// Behaviours only: how a scene event's trigger action reaches this type, as
    /// `fire(T& self, const std::string& trigger)`.
    template <typename Fire>
    TypeBuilder& OnTrigger(Fire fire) {
        info->trigger = [fire](Behaviour& self, const std::string& trigger) {
            if (T* typed = dynamic_cast<T*>(&self)) {
                std::invoke(fire, *typed, trigger);
            }
        };
        return *this;
    }

    const TypeInfo& Info() const { return *info; }

private:
    TypeInfo* info;  // owned by the registry, which outlives every registration statement
};

}  // namespace Engine
