/*
 * Converts between the loader's FieldValue and C++ members, one ValueTraits specialization per
 * sort of member type. Type runs at registration and describes what a file may hold, From runs
 * when a value is assigned, and To runs when a fresh object's defaults are read. From reports no
 * error: a value of another kind turns into a fixed fallback such as zero, false, an empty list or
 * a null pointer. The checks against Type therefore have to come before From.
 */
#pragma once

// How each C++ member type maps to a scene setting: its ValueType, and the conversion from the
// loader's FieldValue (and back, to show constructor defaults). TypeBuilder::Field picks the traits
// from the member's type, so a registration names only the field and the member.

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scenedata/FieldValue.h"
#include "platform/scenedata/ValueType.h"

namespace Engine {

/// Any class type not named below is a struct setting: an object of the fields that
/// TypeRegistry::Struct registered for it.
template <typename M>
struct ValueTraits {
    // Checked when a registration uses the member type, so a raw pointer, or a class without a
    // default constructor, stops the build with this message.
    static_assert(
        std::is_class_v<M> && std::is_default_constructible_v<M> && std::is_copy_assignable_v<M>,
        "this member type cannot be a scene setting; register it with TypeRegistry::Struct or use a "
        "supported type (numbers, bool, std::string, glm vectors and quaternions, Color, FloatCurve, "
        "enums, NodeRef, Ref<Behaviour type>, TemplateHandle, SceneEvent, std::vector and "
        "std::shared_ptr of a component base)");
    static ValueType Type() {
        ValueType type;
        type.kind = FieldKind::Struct;
        // Only the identity of the struct is recorded here. Its fields are found through the
        // registry by this type, so the struct may be registered after the type that uses it.
        type.type = typeid(M);
        return type;
    }
    // The built object is held as a void pointer, so the cast is valid only because the recorded
    // type is compared first. The member receives a copy and shares nothing with the built object.
    static M From(FieldValue&& value) {
        if (auto* built = std::get_if<BuiltObject>(&value.data);
            built != nullptr && built->type == typeid(M)) {
            return *static_cast<const M*>(built->object.get());
        }
        return M{};
    }
    static FieldValue To(const M&) { return {}; }
};

template <>
struct ValueTraits<bool> {
    static ValueType Type() { return ValueType::Of(FieldKind::Bool); }
    // Nothing is converted: an integer 1 held in the value is not a bool and gives false.
    static bool From(FieldValue&& value) {
        const bool* v = std::get_if<bool>(&value.data);
        return v != nullptr && *v;
    }
    static FieldValue To(bool value) { return FieldValue(value); }
};

template <typename M>
requires(std::is_integral_v<M> && !std::is_same_v<M, bool>) struct ValueTraits<M> {
    static ValueType Type() {
        ValueType type = ValueType::Of(FieldKind::Int);
        // The member's own limits are the default bounds, 0 to 255 for a std::uint8_t. From
        // narrows with a plain cast, so without the bounds 300 would be stored as 44.
        // TypeBuilder::Range replaces both numbers.
        type.min = static_cast<double>(std::numeric_limits<M>::lowest());
        type.max = static_cast<double>(std::numeric_limits<M>::max());
        return type;
    }
    static M From(FieldValue&& value) {
        const std::int64_t* v = std::get_if<std::int64_t>(&value.data);
        return v != nullptr ? static_cast<M>(*v) : M{};
    }
    static FieldValue To(M value) { return FieldValue(static_cast<std::int64_t>(value)); }
};

template <typename M>
requires std::is_floating_point_v<M>
struct ValueTraits<M> {
    static ValueType Type() {
        // What the field can hold: a larger number written in a file is a fault, not an infinity.
        ValueType type = ValueType::Of(FieldKind::Float);
        // lowest is needed here, since min of a floating-point type is its smallest positive
        // normal value, which would rule out zero and negative numbers.
        type.min = static_cast<double>(std::numeric_limits<M>::lowest());
        type.max = static_cast<double>(std::numeric_limits<M>::max());
        return type;
    }
    static M From(FieldValue&& value) {
        const double* v = std::get_if<double>(&value.data);
        return v != nullptr ? static_cast<M>(*v) : M{};
    }
    static FieldValue To(M value) { return FieldValue(static_cast<double>(value)); }
};

/// An enum is written as its stored int (a MaskType as 0 to 8).
template <typename M>
requires std::is_enum_v<M>
struct ValueTraits<M> {
    // Sets no bounds from the enum, as C++ offers no list of its enumerators. A registration adds
    // them with Range, and From casts whatever integer it is given.
    static ValueType Type() {
        ValueType type = ValueType::Of(FieldKind::Enum);
        type.type = typeid(M);
        return type;
    }
    static M From(FieldValue&& value) {
        const std::int64_t* v = std::get_if<std::int64_t>(&value.data);
        return v != nullptr ? static_cast<M>(*v) : M{};
    }
    static FieldValue To(M value) { return FieldValue(static_cast<std::int64_t>(value)); }
};

/// Values that are stored as they are.
template <typename M, FieldKind Kind>
struct PlainValueTraits {
    static ValueType Type() { return ValueType::Of(Kind); }
    // Moves the value out, which spares a copy of strings and curves but leaves the FieldValue's
    // content spent. Each value should be assigned once.
    static M From(FieldValue&& value) {
        M* v = std::get_if<M>(&value.data);
        return v != nullptr ? std::move(*v) : M{};
    }
    static FieldValue To(const M& value) { return FieldValue(value); }
};

template <>
struct ValueTraits<std::string> : PlainValueTraits<std::string, FieldKind::String> {};
template <>
struct ValueTraits<glm::vec2> : PlainValueTraits<glm::vec2, FieldKind::Vector2> {};
template <>
struct ValueTraits<glm::vec3> : PlainValueTraits<glm::vec3, FieldKind::Vector3> {};
template <>
struct ValueTraits<glm::vec4> : PlainValueTraits<glm::vec4, FieldKind::Vector4> {};
template <>
struct ValueTraits<glm::quat> : PlainValueTraits<glm::quat, FieldKind::Rotation> {
    // Hides the inherited From to make the fallback an explicit identity rotation. This
    // constructor takes w first, while scene data writes w last, so the same rotation in a file is
    // [0, 0, 0, 1].
    static glm::quat From(FieldValue&& value) {
        const glm::quat* v = std::get_if<glm::quat>(&value.data);
        return v != nullptr ? *v : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
};
template <>
struct ValueTraits<Color> : PlainValueTraits<Color, FieldKind::Color> {};
template <>
struct ValueTraits<FloatCurve> : PlainValueTraits<FloatCurve, FieldKind::Curve> {};

/// References and hooks have no default but "none"; To shows them as none.
template <>
struct ValueTraits<NodeRef> {
    static ValueType Type() { return ValueType::Of(FieldKind::Node); }
    static NodeRef From(FieldValue&& value) {
        const NodeRef* v = std::get_if<NodeRef>(&value.data);
        return v != nullptr ? *v : NodeRef{};
    }
    static FieldValue To(const NodeRef&) { return {}; }
};

/// A reference to the one behaviour of type T (or derived from it) on the named node.
template <typename T>
requires std::is_base_of_v<Behaviour, T>
struct ValueTraits<Ref<T>> {
    static ValueType Type() {
        ValueType type = ValueType::Of(FieldKind::Behaviour);
        type.type = typeid(T);
        // Answers whether a type known only at run time is T or derives from it, without needing
        // an object. The thrower throws a null pointer of its type, and catch (T*) also matches
        // pointers to classes publicly derived from T; any other type lands in the second handler.
        // The pointer is never dereferenced. The thrower itself must not be null, and only
        // Behaviour registrations set one.
        type.accepts = [](ValueType::Thrower thrower) -> bool {
            try {
                thrower();
            } catch (T*) {
                return true;
            } catch (...) {
                return false;
            }
            return false;
        };
        return type;
    }
    // The value carries a Ref<Behaviour> whatever T is, so one alternative in FieldValue serves
    // all behaviour types and the cast back to T happens here.
    static Ref<T> From(FieldValue&& value) {
        const Ref<Behaviour>* v = std::get_if<Ref<Behaviour>>(&value.data);
        return v != nullptr ? RefCast<T>(*v) : Ref<T>{};
    }
    static FieldValue To(const Ref<T>&) { return {}; }
};

template <>
struct ValueTraits<TemplateHandle> {
    static ValueType Type() { return ValueType::Of(FieldKind::Template); }
    static TemplateHandle From(FieldValue&& value) {
        TemplateHandle* v = std::get_if<TemplateHandle>(&value.data);
        return v != nullptr ? std::move(*v) : TemplateHandle{};
    }
    static FieldValue To(const TemplateHandle&) { return {}; }
};

template <>
struct ValueTraits<SceneEvent> {
    static ValueType Type() { return ValueType::Of(FieldKind::Event); }
    static SceneEvent From(FieldValue&& value) {
        SceneEvent* v = std::get_if<SceneEvent>(&value.data);
        return v != nullptr ? std::move(*v) : SceneEvent{};
    }
    static FieldValue To(const SceneEvent&) { return {}; }
};

/// One component, {"type": "Name", ...}, of a registered type derived from B.
template <typename B>
struct ValueTraits<std::shared_ptr<B>> {
    static ValueType Type() {
        ValueType type = ValueType::Of(FieldKind::Object);
        type.type = typeid(B);
        return type;
    }
    // The recorded type must be the list's base B, not the component's own class.
    // TypeRegistry::Component casts to its base before it drops to void, so the stored address is
    // that of the base part, and casting to another class could yield a wrong address. Unlike a
    // struct, the object is shared, not copied.
    static std::shared_ptr<B> From(FieldValue&& value) {
        if (auto* built = std::get_if<BuiltObject>(&value.data);
            built != nullptr && built->type == typeid(B)) {
            return std::static_pointer_cast<B>(built->object);
        }
        return {};
    }
    static FieldValue To(const std::shared_ptr<B>&) { return {}; }
};

template <typename E>
struct ValueTraits<std::vector<E>> {
    static ValueType Type() {
        ValueType type = ValueType::Of(FieldKind::List);
        // Built from the element's own traits, so a std::vector<glm::vec3> is a List of Vector3,
        // and a list of small integers keeps the limits of its element type.
        type.element = std::make_shared<const ValueType>(ValueTraits<E>::Type());
        return type;
    }
    static std::vector<E> From(FieldValue&& value) {
        std::vector<E> result;
        if (auto* list = std::get_if<FieldValueList>(&value.data)) {
            result.reserve(list->size());
            for (FieldValue& item : *list) {
                // An item of the wrong kind becomes the element's fallback and is not skipped, so
                // the result has as many items as the list, in the same order.
                result.push_back(ValueTraits<E>::From(std::move(item)));
            }
        }
        return result;
    }
    // Converts item by item, so elements whose To returns nothing still count: two NodeRefs give a
    // list of two empty values.
    static FieldValue To(const std::vector<E>& value) {
        FieldValueList list;
        list.reserve(value.size());
        for (const E& item : value) {
            list.push_back(ValueTraits<E>::To(item));
        }
        return FieldValue(std::move(list));
    }
};

}  // namespace Engine
