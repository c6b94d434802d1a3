/*
 * Turns one JSON value of a scene or template file into a typed ValueSpec, steered by the
 * ValueType of the setting it fills. ParseValue picks a reader by kind, and lists come back to it
 * for each entry, while components and structs hand their members to ParseSettings. A value that
 * fails a check is reported through Fault or WrongType and yields an empty optional, so callers
 * can go on and gather further errors. The readers share the parser's error list, whose growth
 * tells some of them that nested reading failed, and outerReferences, which collects links out of
 * a template.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <utility>

#include "platform/diagnostics/TypeName.h"
#include "platform/scenedata/SceneParser.h"
#include "platform/scenedata/SceneParsing.h"

namespace Engine {

using SceneParsing::DidYouMean;
using SceneParsing::IsComment;
using SceneParsing::Numbers;

namespace {

// The shortest text that reads back as the same double, so a bound of 0.1 appears in messages as
// 0.1 and not as 0.100000.
std::string Number(double value) {
    return fmt::format("{}", value);
}

}  // namespace

std::optional<ValueSpec> SceneParser::ParseValue(const JsonValue& value, const ValueType& type) {
    switch (type.kind) {
        // Enums are written as their number and share the integer path, so type.min and type.max
        // are what limits them here.
        case FieldKind::Int:
        case FieldKind::Enum:
            return ParseInteger(value, type);
        case FieldKind::Float:
            return ParseFloat(value, type);
        case FieldKind::Bool:
            return ParseBool(value);
        case FieldKind::String:
            return ParseString(value, type);
        case FieldKind::Vector2:
        case FieldKind::Vector3:
        case FieldKind::Vector4:
            return ParseVector(value, type);
        case FieldKind::Rotation:
            return ParseRotation(value);
        case FieldKind::Color:
            return ParseColor(value);
        case FieldKind::Curve:
            return ParseCurve(value);
        case FieldKind::Node:
        case FieldKind::Behaviour:
            return ParseReference(value, type);
        case FieldKind::Template:
            return ParseTemplate(value);
        case FieldKind::Event:
            return ParseEvent(value);
        case FieldKind::List:
            return ParseList(value, type);
        case FieldKind::Object:
            return ParseObject(value, type);
        case FieldKind::Struct:
            return ParseStruct(value, type);
    }
    // Reached only by a kind that has no case above. Nothing is reported here, so a new FieldKind
    // needs its own case.
    return std::nullopt;
}

namespace {

// FieldValue is built from the argument's exact type, so callers convert first: ParseInteger
// passes a std::int64_t, ParseFloat a double, ParseVector a glm vector.
ValueSpec Plain(auto value) {
    return ValueSpec{FieldValue(std::move(value))};
}

}  // namespace

// Both bounds are inclusive and either may be absent. With min 0.5 and no max, -1.5 is reported as
// "-1.5 is out of range (0.5 to any)". The fault is already recorded when this returns false, so
// callers just return.
bool SceneParser::InRange(const JsonValue& at, const ValueType& type, double number) {
    if ((type.min && number < *type.min) || (type.max && number > *type.max)) {
        Fault(at, fmt::format("{} is out of range ({} to {})", Number(number),
                              type.min ? Number(*type.min) : "any", type.max ? Number(*type.max) : "any"));
        return false;
    }
    return true;
}

std::optional<ValueSpec> SceneParser::ParseInteger(const JsonValue& value, const ValueType& type) {
    std::optional<double> number = value.GetDouble();
    // A number counts as an integer by its value: 3.0 passes, while 2.5 fails because its floor is
    // 2.
    if (!number || std::floor(*number) != *number) {
        WrongType(value, FieldKindName(type.kind));
        return std::nullopt;
    }
    if (!InRange(value, type, *number)) {
        return std::nullopt;
    }
    // The exact integer is preferred over the double, which cannot hold every whole number above
    // 2^53: 9007199254740993 would come back as 9007199254740992.
    std::optional<std::int64_t> whole = value.GetInt64();
    // Guards the cast below for numbers that GetInt64 does not give. 9.2e18 lies just under the
    // largest std::int64_t, about 9.223e18, so whatever passes fits; casting a larger double would
    // be undefined.
    if (!whole && !(std::fabs(*number) < 9.2e18)) {
        Fault(value, fmt::format("{} is out of range", Number(*number)));
        return std::nullopt;
    }
    return Plain(whole ? *whole : static_cast<std::int64_t>(*number));
}

std::optional<ValueSpec> SceneParser::ParseFloat(const JsonValue& value, const ValueType& type) {
    std::optional<double> number = value.GetDouble();
    if (!number) {
        WrongType(value, FieldKindName(type.kind));
        return std::nullopt;
    }
    if (!InRange(value, type, *number)) {
        return std::nullopt;
    }
    // Kept as a double, unlike vector components, which Numbers narrows to float.
    return Plain(*number);
}

std::optional<ValueSpec> SceneParser::ParseBool(const JsonValue& value) {
    std::optional<bool> flag = value.GetBool();
    if (!flag) {
        WrongType(value, FieldKindName(FieldKind::Bool));
        return std::nullopt;
    }
    return Plain(*flag);
}

std::optional<ValueSpec> SceneParser::ParseString(const JsonValue& value, const ValueType& type) {
    std::optional<std::string> text = value.GetString();
    if (!text) {
        WrongType(value, FieldKindName(FieldKind::String));
        return std::nullopt;
    }
    // Text is checked against a list of names only when the setting has a nameKind and the
    // registry holds a list for it; otherwise any string is accepted. Empty text also passes,
    // without a lookup.
    const TypeRegistry::NameList* list = type.nameKind != nullptr ? registry.Names(type.nameKind) : nullptr;
    if (list != nullptr && !text->empty() &&
        std::find(list->names.begin(), list->names.end(), *text) == list->names.end()) {
        Fault(value, fmt::format("no {} \"{}\" in {}{}", type.nameKind, *text, list->where,
                                 DidYouMean(*text, {list->names.begin(), list->names.end()})));
        return std::nullopt;
    }
    return Plain(std::move(*text));
}

std::optional<ValueSpec> SceneParser::ParseVector(const JsonValue& value, const ValueType& type) {
    const std::size_t size = type.kind == FieldKind::Vector2 ? 2 : type.kind == FieldKind::Vector3 ? 3 : 4;
    std::optional<std::vector<float>> numbers = Numbers(value);
    // The count must match exactly: a Vector3 setting refuses both [1, 2] and [1, 2, 3, 4]. The
    // indexing below relies on this.
    if (!numbers || numbers->size() != size) {
        WrongType(value, FieldKindName(type.kind));
        return std::nullopt;
    }
    const std::vector<float>& n = *numbers;
    // The same bounds apply to each component, and the first one outside them ends the reading, so
    // one vector gives at most one range fault.
    for (std::size_t i = 0; i < size; ++i) {
        if (!InRange(value, type, static_cast<double>(n[i]))) {
            return std::nullopt;
        }
    }
    if (size == 2) {
        return Plain(glm::vec2(n[0], n[1]));
    }
    if (size == 3) {
        return Plain(glm::vec3(n[0], n[1], n[2]));
    }
    return Plain(glm::vec4(n[0], n[1], n[2], n[3]));
}

// Three numbers are angles in degrees about x, y and z; four are a quaternion. Both forms end as a
// unit quaternion, so users of the spec need not know which was written.
std::optional<ValueSpec> SceneParser::ParseRotation(const JsonValue& value) {
    std::optional<std::vector<float>> numbers = Numbers(value);
    if (!numbers || (numbers->size() != 3 && numbers->size() != 4)) {
        WrongType(value, FieldKindName(FieldKind::Rotation));
        return std::nullopt;
    }
    const std::vector<float>& n = *numbers;
    if (n.size() == 3) {
        // Turned about z, then x, then y, each about the world axes.
        const glm::quat y = glm::angleAxis(glm::radians(n[1]), glm::vec3(0, 1, 0));
        const glm::quat x = glm::angleAxis(glm::radians(n[0]), glm::vec3(1, 0, 0));
        const glm::quat z = glm::angleAxis(glm::radians(n[2]), glm::vec3(0, 0, 1));
        // The rightmost factor acts first on a vector, so reordering this product changes what
        // existing files mean. For [0, 90, 0] the x and z factors are identities and the result is
        // about (0, 0.707, 0, 0.707) in x, y, z, w order.
        return Plain(glm::normalize(y * x * z));
    }
    // The file lists x, y, z, w, but this constructor takes w first, hence n[3] in front.
    const glm::quat q(n[3], n[0], n[1], n[2]);
    // Any other length is accepted and scaled to 1, so [0, 0, 0, 2] means [0, 0, 0, 1]. A zero
    // length has no direction to keep, and glm::normalize would quietly turn it into the identity.
    if (glm::length(q) < 1e-6f) {
        Fault(value, "a rotation quaternion has length 0");
        return std::nullopt;
    }
    return Plain(glm::normalize(q));
}

std::optional<ValueSpec> SceneParser::ParseColor(const JsonValue& value) {
    // A string is taken as hex or refused outright; it never falls through to the array form, so a
    // bad hex text gives a single error.
    if (std::optional<std::string> text = value.GetString()) {
        if (std::optional<Color> color = Color::FromHex(*text)) {
            return Plain(*color);
        }
        WrongType(value, FieldKindName(FieldKind::Color));
        return std::nullopt;
    }
    std::optional<std::vector<float>> numbers = Numbers(value);
    if (!numbers || (numbers->size() != 3 && numbers->size() != 4)) {
        WrongType(value, FieldKindName(FieldKind::Color));
        return std::nullopt;
    }
    const std::vector<float>& n = *numbers;
    if (std::any_of(n.begin(), n.end(), [](float c) { return c < 0.0f || c > 1.0f; })) {
        Fault(value, "colour channels lie in 0..1");
        return std::nullopt;
    }
    // Alpha defaults to opaque: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
    return Plain(Color{n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f});
}

// Reads a link to a node or to a behaviour on a node. A path within this file is resolved at once
// through FindTarget; one starting with ".." points into the including file and is only recorded
// for checking elsewhere.
std::optional<ValueSpec> SceneParser::ParseReference(const JsonValue& value, const ValueType& type) {
    std::optional<ReferenceSpec> reference = ParsePath(value);
    if (!reference) {
        return std::nullopt;
    }
    // A link to nothing is a valid value with no target to find, so it leaves before path.front()
    // is read.
    if (reference->none) {
        return ValueSpec{std::move(*reference)};
    }
    if (reference->path.front() == "..") {
        if (!parsingTemplate) {
            Fault(value, fmt::format("\"{}\" names a node of the file that includes this one, and a scene "
                                     "file is included by none; only a template can",
                                     value.GetString().value_or("")));
            return std::nullopt;
        }
        // Exactly one ".." is allowed, at the front, with at least one id after it. ".." alone and
        // "../../door" are refused, while "../box/lid" passes.
        if (reference->path.size() < 2 ||
            std::find(reference->path.begin() + 1, reference->path.end(), "..") != reference->path.end()) {
            Fault(value, fmt::format("\"{}\" is not a node of the including file; write \"../id\"",
                                     value.GetString().value_or("")));
            return std::nullopt;
        }
        // From here on the path is relative to the including file: {"..", "box", "lid"} becomes
        // {"box", "lid"}, and the outer flag alone remembers where it starts. The erase must
        // precede the copy into outerReferences.
        reference->path.erase(reference->path.begin());
        reference->outer = true;
        reference->toBehaviour = type.kind == FieldKind::Behaviour;
        reference->accepts = reference->toBehaviour ? type.accepts : nullptr;
        // Nothing here looks up the target, so the entry carries what a later check needs: the
        // path, the place in this file to blame, and the wanted behaviour type. For a plain node
        // link accepts stays null and the type name empty. The path is copied before the reference
        // is moved out below.
        outerReferences.push_back(OuterReference{reference->path, value.Pointer(), reference->toBehaviour,
                                                 reference->accepts,
                                                 reference->toBehaviour ? TypeName(type) : std::string()});
        return ValueSpec{std::move(*reference)};
    }
    std::optional<Target> target = FindTarget(value, reference->path);
    if (!target) {
        return std::nullopt;
    }
    if (type.kind == FieldKind::Behaviour) {
        // A node may hold several behaviours, so the link stores the index of the one that fits
        // the setting's type, not just the node.
        std::optional<std::size_t> index = FindBehaviour(value, *target, type.accepts, TypeName(type));
        if (!index) {
            return std::nullopt;
        }
        reference->toBehaviour = true;
        reference->behaviourIndex = *index;
    }
    return ValueSpec{std::move(*reference)};
}

std::optional<ValueSpec> SceneParser::ParseTemplate(const JsonValue& value) {
    if (value.IsNull()) {
        // An empty pointer means "no template" and is a successful result; std::nullopt would mean
        // the value was wrong.
        return ValueSpec{std::shared_ptr<const TemplateSlot>()};
    }
    std::optional<std::string> path = value.GetString();
    if (!path) {
        WrongType(value, FieldKindName(FieldKind::Template));
        return std::nullopt;
    }
    std::optional<TemplateLibrary::Found> found = Resolve(value, *path, TemplateLibrary::Use::Setting);
    if (!found) {
        return std::nullopt;
    }
    return ValueSpec{found->slot};
}

std::optional<ValueSpec> SceneParser::ParseList(const JsonValue& value, const ValueType& type) {
    if (!value.IsArray() || !type.element) {
        WrongType(value, FieldKindName(type.kind));
        return std::nullopt;
    }
    std::vector<ValueSpec> items;
    // A bad entry does not stop the loop, so one pass reports the faults of all entries.
    bool ok = true;
    for (std::size_t i = 0; i < value.Size(); ++i) {
        // A single component setting may be left null; an entry of a list may not, since whoever
        // walks the list (a model ticking its components) calls every entry.
        if (type.element->kind == FieldKind::Object && value.At(i)->IsNull()) {
            Fault(*value.At(i), "a list of components holds no null entries; remove this one");
            ok = false;
            continue;
        }
        if (std::optional<ValueSpec> item = ParseValue(*value.At(i), *type.element)) {
            items.push_back(std::move(*item));
        } else {
            ok = false;
        }
    }
    // Must come before CheckPartners, which pairs items[i] with entry i of the JSON list. Had the
    // second of three entries been skipped, items[1] would be the third entry and faults would
    // point at the wrong one.
    if (!ok) {
        return std::nullopt;
    }
    if (value.Size() < type.minCount) {
        Fault(value, fmt::format("holds {} {}; at least {} {} needed", value.Size(),
                                 value.Size() == 1 ? "item" : "items", type.minCount,
                                 type.minCount == 1 ? "is" : "are"));
        return std::nullopt;
    }
    if (type.element->kind == FieldKind::Object && !CheckPartners(value, items)) {
        return std::nullopt;
    }
    return ValueSpec{std::move(items)};
}

// Checks that each component finds the types it needs somewhere in the same list, before or after
// it. Every missing partner gets its own fault, placed on the component that needs it. The two
// arguments must run in step, one item per JSON entry.
bool SceneParser::CheckPartners(const JsonValue& list, const std::vector<ValueSpec>& items) {
    const auto typeOf = [](const ValueSpec& item) -> const TypeInfo* {
        const auto* object = std::get_if<std::shared_ptr<const ObjectSpec>>(&item.data);
        return object != nullptr && *object ? (*object)->type.get() : nullptr;
    };
    bool ok = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TypeInfo* type = typeOf(items[i]);
        if (type == nullptr) {
            continue;
        }
        for (const std::type_index& needed : type->needs) {
            const bool present = std::any_of(items.begin(), items.end(), [&](const ValueSpec& other) {
                // Types are compared for equality, so a component derived from the needed type
                // does not satisfy the need.
                const TypeInfo* t = typeOf(other);
                return t != nullptr && t->type == needed;
            });
            if (!present) {
                // The needed type may itself be unregistered, in which case the message falls back
                // on its C++ name.
                std::shared_ptr<const TypeInfo> info = registry.Find(needed);
                Fault(*list.At(i), fmt::format("{} needs a {} beside it in this list, and there is none",
                                               type->name, info ? info->name : ShortTypeName(needed)));
                ok = false;
            }
        }
    }
    return ok;
}

std::optional<ValueSpec> SceneParser::ParseObject(const JsonValue& value, const ValueType& type) {
    // A single component setting may be null and then holds an empty pointer. Null entries of a
    // list do not get here, because ParseList refuses them first.
    if (value.IsNull()) {
        return ValueSpec{std::shared_ptr<const ObjectSpec>()};
    }
    if (!value.IsObject()) {
        WrongType(value, FieldKindName(FieldKind::Object));
        return std::nullopt;
    }
    std::optional<JsonValue> typeMember = value.Member("type");
    if (!typeMember) {
        Fault(value, "missing required field \"type\" of a component");
        return std::nullopt;
    }
    std::optional<std::string> typeName = typeMember->GetString();
    if (!typeName) {
        WrongType(*typeMember, "a type name");
        return std::nullopt;
    }
    std::shared_ptr<const TypeInfo> found = registry.Find(*typeName);
    if (!found) {
        std::vector<std::string_view> names;
        for (const auto& candidate : registry.Types()) {
            // Only components of the base this setting takes are offered as suggestions, so the
            // hint is never a name that would be refused next.
            if (candidate->category == TypeCategory::Component && candidate->base == type.type) {
                names.push_back(candidate->name);
            }
        }
        Fault(*typeMember, fmt::format("unknown type \"{}\"{}", *typeName, DidYouMean(*typeName, names)));
        return std::nullopt;
    }
    // Tested ahead of the general check below, which would also refuse a behaviour but without
    // saying where it belongs.
    if (found->category == TypeCategory::Behaviour) {
        Fault(*typeMember,
              fmt::format("\"{}\" is a behaviour, not a component; it goes in a node's \"behaviours\"",
                          *typeName));
        return std::nullopt;
    }
    if (found->category != TypeCategory::Component || found->base != type.type) {
        Fault(*typeMember, fmt::format("\"{}\" is not a component that this list holds", *typeName));
        return std::nullopt;
    }
    auto componentSpec = std::make_shared<ObjectSpec>();
    componentSpec->type = found;
    // ParseSettings returns the settings and not whether they were sound, so a grown error count
    // is the sign of failure. This also catches errors in values nested deeper.
    const std::size_t before = errors.size();
    componentSpec->settings = ParseSettings(value, *found, {"type"});
    if (errors.size() != before) {
        return std::nullopt;
    }
    // The conversion to a pointer to const matters: CheckPartners asks std::get_if for exactly
    // this pointer type.
    return ValueSpec{std::shared_ptr<const ObjectSpec>(std::move(componentSpec))};
}

std::optional<ValueSpec> SceneParser::ParseStruct(const JsonValue& value, const ValueType& type) {
    // A struct's type comes from the setting's declaration, not from a "type" member as for a
    // component, so no member name is passed to ParseSettings as already read. Null is refused
    // too, since a struct has no empty form.
    std::shared_ptr<const TypeInfo> found = registry.Find(type.type);
    if (!found || found->category != TypeCategory::Struct) {
        Fault(value,
              fmt::format("the struct type {} of this setting is not registered", ShortTypeName(type.type)));
        return std::nullopt;
    }
    if (!value.IsObject()) {
        WrongType(value, fmt::format("an object of {}", found->name));
        return std::nullopt;
    }
    auto structSpec = std::make_shared<ObjectSpec>();
    structSpec->type = found;
    const std::size_t before = errors.size();
    structSpec->settings = ParseSettings(value, *found, {});
    if (errors.size() != before) {
        return std::nullopt;
    }
    return ValueSpec{std::shared_ptr<const ObjectSpec>(std::move(structSpec))};
}

std::optional<ValueSpec> SceneParser::ParseCurve(const JsonValue& value) {
    // The order must match slots below, where a name's index picks the float to fill: "inTangent"
    // is at 2, and slots[2] is key.inTangent.
    static constexpr std::string_view kKeyFields[] = {"time", "value", "inTangent", "outTangent"};
    if (!value.IsObject()) {
        WrongType(value, FieldKindName(FieldKind::Curve));
        return std::nullopt;
    }
    // Most faults in a curve let reading go on; the comparison with this count at the end then
    // refuses the whole curve.
    const std::size_t before = errors.size();
    for (const std::string& name : value.MemberNames()) {
        if (name != "keys" && !IsComment(name)) {
            Fault(*value.Member(name),
                  fmt::format("unknown field \"{}\" of a curve{}", name, DidYouMean(name, {"keys"})));
        }
    }
    std::optional<JsonValue> list = value.Member("keys");
    if (!list) {
        Fault(value, "missing required field \"keys\" of a curve");
        return std::nullopt;
    }
    if (!list->IsArray()) {
        WrongType(*list, "an array of keys");
        return std::nullopt;
    }
    std::vector<Keyframe> keys;
    for (std::size_t i = 0; i < list->Size(); ++i) {
        const JsonValue item = *list->At(i);
        if (!item.IsObject()) {
            WrongType(item, "a key {\"time\", \"value\", \"inTangent\", \"outTangent\"}");
            continue;
        }
        Keyframe key;
        float* const slots[] = {&key.time, &key.value, &key.inTangent, &key.outTangent};
        // Marks whether this key can be trusted for the order check. An unsound one is dropped, so
        // that a half-filled time does not cause a second, misleading fault on its neighbour.
        bool sound = true;
        for (const std::string& name : item.MemberNames()) {
            const auto known = std::find(std::begin(kKeyFields), std::end(kKeyFields), name);
            if (known == std::end(kKeyFields)) {
                if (!IsComment(name)) {
                    Fault(*item.Member(name),
                          fmt::format("unknown field \"{}\" of a curve key{}", name,
                                      DidYouMean(name, {std::begin(kKeyFields), std::end(kKeyFields)})));
                    sound = false;
                }
                continue;
            }
            const JsonValue member = *item.Member(name);
            std::optional<double> number = member.GetDouble();
            // Tested after narrowing, because 1e39 is a finite double but becomes infinity as a
            // float, whose largest value is about 3.4e38.
            if (!number || !std::isfinite(static_cast<float>(*number))) {
                WrongType(member, "a finite number");
                sound = false;
                continue;
            }
            *slots[known - std::begin(kKeyFields)] = static_cast<float>(*number);
        }
        // The tangents may be left out and keep Keyframe's own defaults. A time or value of the
        // wrong type is present as a member, so it is not reported again as missing.
        for (const char* name : {"time", "value"}) {
            if (!item.Member(name)) {
                Fault(item, fmt::format("missing required field \"{}\" of a curve key", name));
                sound = false;
            }
        }
        if (!sound) {
            continue;
        }
        // A key out of order is most likely a typo in its time; sorting it in silently would hide it.
        if (!keys.empty() && !(key.time > keys.back().time)) {
            // Equal times are refused as well: with times 0, 1, 1 the third key is at fault.
            Fault(*item.Member("time"),
                  fmt::format("time {} is not after the previous key's time {}; a curve lists its keys in "
                              "increasing time order",
                              key.time, keys.back().time));
        }
        // A key out of order is still added, so the next is compared with it: for times 0, 5, 2, 3
        // only the 2 is reported.
        keys.push_back(key);
    }
    if (errors.size() != before) {
        return std::nullopt;
    }
    // Reached only with keys in strictly increasing time. An empty "keys" array raises no fault
    // and gives a curve without keys.
    return ValueSpec{FieldValue(FloatCurve(std::move(keys)))};
}

}  // namespace Engine
