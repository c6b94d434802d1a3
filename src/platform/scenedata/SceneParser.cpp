#include "platform/scenedata/SceneParser.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <map>
#include <utility>

#include "platform/diagnostics/TypeName.h"
#include "platform/scenedata/NameSuggestion.h"

namespace Engine {

namespace {

constexpr std::string_view kNodeFields[] = {"id",     "name",       "position", "rotation", "scale",
                                            "active", "behaviours", "children", "template"};

bool IsComment(std::string_view name) {
    return name.starts_with("//");
}

std::string DidYouMean(std::string_view misspelt, const std::vector<std::string_view>& candidates) {
    const std::string best = ClosestName(misspelt, candidates);
    return best.empty() ? std::string() : fmt::format("; did you mean \"{}\"?", best);
}

// "a string (\"3\")": the kind, and the value itself when it is short enough to help.
std::string Describe(const JsonValue& value) {
    std::string text(value.KindName());
    if (!value.IsArray() && !value.IsObject() && !value.IsNull()) {
        std::string dumped = value.Dump();
        if (dumped.size() <= 40) {
            text += " (" + dumped + ")";
        }
    }
    return text;
}

std::string Number(double value) {
    return fmt::format("{}", value);
}

// The first number of an array that a float cannot hold; nothing when there is none.
std::optional<JsonValue> BeyondFloats(const JsonValue& value) {
    for (std::size_t i = 0; value.IsArray() && i < value.Size(); ++i) {
        const std::optional<double> number = value.At(i)->GetDouble();
        if (number && std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max())) {
            return value.At(i);
        }
    }
    return std::nullopt;
}

std::optional<std::vector<float>> Numbers(const JsonValue& value) {
    if (!value.IsArray()) {
        return std::nullopt;
    }
    std::vector<float> numbers;
    for (std::size_t i = 0; i < value.Size(); ++i) {
        std::optional<double> number = value.At(i)->GetDouble();
        if (!number || std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max())) {
            return std::nullopt;  // see BeyondFloats
        }
        numbers.push_back(static_cast<float>(*number));
    }
    return numbers;
}

std::vector<std::string> SplitPath(std::string_view text) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        segments.emplace_back(
            text.substr(start, slash == std::string_view::npos ? text.npos : slash - start));
        if (slash == std::string_view::npos) {
            return segments;
        }
        start = slash + 1;
    }
}

std::string JoinPath(const std::vector<std::string>& path, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < path.size(); ++i) {
        if (i > 0) {
            text += '/';
        }
        text += path[i];
    }
    return text;
}

}  // namespace

SceneParser::SceneParser(const TypeRegistry& registry, TemplateLibrary& library,
                         TemplateLibrary::Chain& chain, std::vector<JsonError>& errors)
    : registry(registry),
      library(library),
      chain(chain),
      errors(errors),
      errorsAtStart(errors.size()),
      failedAtStart(chain.failed.size()) {}

void SceneParser::Fault(const JsonValue& at, std::string message) {
    errors.push_back(at.Error(std::move(message)));
}

void SceneParser::WrongType(const JsonValue& at, std::string_view expected) {
    if (std::optional<JsonValue> number = BeyondFloats(at)) {
        Fault(*number, fmt::format("{} is out of range (a number within ±{})", number->Dump(),
                                   std::numeric_limits<float>::max()));
        return;
    }
    Fault(at, fmt::format("expected {}, found {}", expected, Describe(at)));
}

std::shared_ptr<const SceneDocument> SceneParser::Parse(const JsonValue& root, bool isTemplate) {
    if (!root.IsObject()) {
        Fault(root, fmt::format("a scene file is an object with \"nodes\", got {}", Describe(root)));
        return nullptr;
    }
    for (const std::string& name : root.MemberNames()) {
        if (name != "nodes" && !IsComment(name)) {
            Fault(*root.Member(name),
                  fmt::format("unknown field \"{}\" of a scene file{}", name, DidYouMean(name, {"nodes"})));
        }
    }
    std::optional<JsonValue> nodes = root.Member("nodes");
    if (!nodes) {
        Fault(root, "missing required field \"nodes\"");
        return nullptr;
    }
    if (!nodes->IsArray()) {
        WrongType(*nodes, "an array of nodes");
        return nullptr;
    }
    IndexNodes(*nodes);
    std::vector<NodeSpec> roots = ParseNodes(*nodes);
    if (isTemplate && nodes->Size() != 1) {
        Fault(*nodes,
              fmt::format("a template holds exactly one root node, this one holds {}", nodes->Size()));
    }
    if (errors.size() != errorsAtStart || chain.failed.size() != failedAtStart) {
        return nullptr;
    }
    return std::make_shared<const SceneDocument>(root.Source(), std::move(roots));
}

// ---- Pass 1: the ids of the file, what sits on each, and the templates it includes.

// A counter of the nodes open around the one being read.
class SceneParser::Nesting {
public:
    explicit Nesting(std::size_t& depth) : depth(++depth) {}
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    ~Nesting() { --depth; }

private:
    std::size_t& depth;
};

bool SceneParser::WithinDepth(const JsonValue& at, std::size_t nodes) {
    if (nodes <= kMaxNodeDepth) {
        return true;
    }
    if (!std::exchange(toldTooDeep, true)) {
        Fault(at, fmt::format("nodes nest {} deep here, more than the {} a scene may nest", nodes,
                              kMaxNodeDepth));
    }
    return false;
}

void SceneParser::IndexNodes(const JsonValue& list) {
    const Nesting nesting(depth);
    if (depth > kMaxNodeDepth) {
        return;  // the second pass reports it
    }
    for (std::size_t i = 0; i < list.Size(); ++i) {
        IndexNode(*list.At(i));
    }
}

void SceneParser::IndexNode(const JsonValue& node) {
    if (!node.IsObject()) {
        return;  // the second pass reports it
    }
    IndexEntry entry;
    entry.pointer = node.Pointer();
    if (std::optional<JsonValue> behaviours = node.Member("behaviours");
        behaviours && behaviours->IsArray()) {
        for (std::size_t i = 0; i < behaviours->Size(); ++i) {
            std::optional<JsonValue> type = behaviours->At(i)->Member("type");
            std::optional<std::string> name = type ? type->GetString() : std::nullopt;
            auto info = name ? registry.Find(*name) : nullptr;
            entry.behaviours.push_back(info && info->category == TypeCategory::Behaviour ? info : nullptr);
        }
    }
    if (std::optional<JsonValue> include = node.Member("template")) {
        entry.isInclude = true;
        if (std::optional<std::string> path = include->GetString()) {
            std::optional<TemplateLibrary::Found> found =
                library.Resolve(*include, *path, TemplateLibrary::Use::Include, chain, errors);
            if (found && found->document) {
                entry.include = found->document;
                includes[node.Pointer()] = found->document;
            }
        }
    }
    if (std::optional<JsonValue> id = node.Member("id")) {
        std::optional<std::string> text = id->GetString();
        if (!text) {
            WrongType(*id, "a string");
        } else if (text->empty()) {
            Fault(*id, "a node id is not empty");
        } else if (text->find('/') != std::string::npos) {
            Fault(*id, fmt::format("node id \"{}\" holds a '/', which separates the ids of a path", *text));
        } else if (text->find('#') != std::string::npos) {
            Fault(*id,
                  fmt::format("node id \"{}\" holds a '#', which marks the instances made while the game "
                              "runs",
                              *text));
        } else if (auto existing = ids.find(*text); existing != ids.end()) {
            Fault(*id, fmt::format("duplicate node id \"{}\" (first used at {})", *text,
                                   existing->second.pointer));
        } else {
            ids.emplace(*text, std::move(entry));
        }
    }
    if (std::optional<JsonValue> children = node.Member("children"); children && children->IsArray()) {
        IndexNodes(*children);
    }
}

// ---- Pass 2: every node, behaviour and setting.

std::vector<NodeSpec> SceneParser::ParseNodes(const JsonValue& list) {
    const Nesting nesting(depth);
    std::vector<NodeSpec> nodes;
    if (list.Size() > 0 && !WithinDepth(*list.At(0), depth)) {
        return nodes;
    }
    for (std::size_t i = 0; i < list.Size(); ++i) {
        if (std::optional<NodeSpec> node = ParseNode(*list.At(i))) {
            nodes.push_back(std::move(*node));
        }
    }
    return nodes;
}

std::optional<NodeSpec> SceneParser::ParseNode(const JsonValue& node) {
    if (!node.IsObject()) {
        WrongType(node, "a node object");
        return std::nullopt;
    }
    NodeSpec nodeSpec;
    nodeSpec.pointer = node.Pointer();
    const bool isInclude = node.Member("template").has_value();
    for (const std::string& name : node.MemberNames()) {
        const JsonValue member = *node.Member(name);
        if (IsComment(name)) {
            continue;
        }
        if (name == "id") {
            nodeSpec.id = member.GetString().value_or("");  // checked in the first pass
        } else if (name == "name") {
            if (std::optional<std::string> text = member.GetString()) {
                nodeSpec.name = *text;
                nodeSpec.setsName = true;
            } else {
                WrongType(member, "a string");
            }
        } else if (name == "position" || name == "scale") {
            std::optional<std::vector<float>> numbers = Numbers(member);
            if (!numbers || numbers->size() != 3) {
                WrongType(member, FieldKindName(FieldKind::Vector3));
                continue;
            }
            const glm::vec3 value((*numbers)[0], (*numbers)[1], (*numbers)[2]);
            if (name == "position") {
                nodeSpec.position = value;
                nodeSpec.setsPosition = true;
            } else {
                nodeSpec.scale = value;
                nodeSpec.setsScale = true;
            }
        } else if (name == "rotation") {
            if (std::optional<ValueSpec> value = ParseValue(member, ValueType::Of(FieldKind::Rotation))) {
                nodeSpec.rotation = std::get<glm::quat>(std::get<FieldValue>(value->data).data);
                nodeSpec.setsRotation = true;
            }
        } else if (name == "active") {
            if (std::optional<bool> flag = member.GetBool()) {
                nodeSpec.active = *flag;
                nodeSpec.setsActive = true;
            } else {
                WrongType(member, FieldKindName(FieldKind::Bool));
            }
        } else if (name == "behaviours" || name == "children") {
            if (isInclude) {
                Fault(member,
                      fmt::format("a template instance takes no \"{}\" of its own; they belong in the "
                                  "template file",
                                  name));
            } else if (!member.IsArray()) {
                WrongType(member, "an array");
            } else if (name == "children") {
                nodeSpec.children = ParseNodes(member);
            } else {
                for (std::size_t i = 0; i < member.Size(); ++i) {
                    if (std::optional<BehaviourSpec> behaviour = ParseBehaviour(*member.At(i))) {
                        nodeSpec.behaviours.push_back(std::move(*behaviour));
                    }
                }
            }
        } else if (name == "template") {
            if (!member.IsString()) {
                WrongType(member, FieldKindName(FieldKind::Template));
            } else if (auto found = includes.find(node.Pointer()); found != includes.end()) {
                // The instance stands where the template's root would, one level below its parent.
                if (WithinDepth(member, depth - 1 + found->second->Depth())) {
                    nodeSpec.include = found->second;
                }
            }
        } else {
            Fault(member, fmt::format("unknown field \"{}\" of a node{}", name,
                                      DidYouMean(name, {std::begin(kNodeFields), std::end(kNodeFields)})));
        }
    }
    if (!nodeSpec.setsName) {
        if (nodeSpec.include && !nodeSpec.include->Roots().empty()) {
            nodeSpec.name = nodeSpec.include->Roots().front().name;
        } else {
            nodeSpec.name = nodeSpec.id.empty() ? "Node" : nodeSpec.id;
        }
    }
    return nodeSpec;
}

std::optional<BehaviourSpec> SceneParser::ParseBehaviour(const JsonValue& value) {
    if (!value.IsObject()) {
        WrongType(value, "a behaviour object with a \"type\"");
        return std::nullopt;
    }
    std::optional<JsonValue> typeMember = value.Member("type");
    if (!typeMember) {
        Fault(value, "missing required field \"type\" of a behaviour");
        return std::nullopt;
    }
    std::optional<std::string> typeName = typeMember->GetString();
    if (!typeName) {
        WrongType(*typeMember, "a type name");
        return std::nullopt;
    }
    std::shared_ptr<const TypeInfo> type = registry.Find(*typeName);
    if (!type) {
        const std::string best = registry.Suggest(*typeName);
        Fault(*typeMember,
              fmt::format("unknown type \"{}\"{}", *typeName,
                          best.empty() ? std::string() : fmt::format("; did you mean \"{}\"?", best)));
        return std::nullopt;
    }
    if (type->category == TypeCategory::Component) {
        Fault(*typeMember,
              fmt::format("\"{}\" is a component; it goes in a view's \"components\", not in a node's "
                          "\"behaviours\"",
                          *typeName));
        return std::nullopt;
    }
    if (type->category != TypeCategory::Behaviour) {
        Fault(*typeMember, fmt::format("\"{}\" is a struct, not a behaviour", *typeName));
        return std::nullopt;
    }
    BehaviourSpec behaviourSpec;
    behaviourSpec.type = type;
    if (std::optional<JsonValue> enabled = value.Member("enabled")) {
        if (std::optional<bool> flag = enabled->GetBool()) {
            behaviourSpec.enabled = *flag;
        } else {
            WrongType(*enabled, FieldKindName(FieldKind::Bool));
        }
    }
    behaviourSpec.settings = ParseSettings(value, *type, {"type", "enabled"});
    return behaviourSpec;
}

std::vector<SettingSpec> SceneParser::ParseSettings(const JsonValue& object, const TypeInfo& type,
                                                    std::initializer_list<std::string_view> reserved) {
    std::vector<SettingSpec> settings;
    for (const std::string& name : object.MemberNames()) {
        if (IsComment(name) || std::find(reserved.begin(), reserved.end(), name) != reserved.end()) {
            continue;
        }
        const JsonValue member = *object.Member(name);
        std::optional<std::size_t> index = type.FieldIndex(name);
        if (!index) {
            std::vector<std::string_view> names;
            for (const FieldInfo& field : type.fields) {
                names.push_back(field.name);
            }
            Fault(member,
                  fmt::format("unknown field \"{}\" of {}{}", name, type.name, DidYouMean(name, names)));
            continue;
        }
        if (std::optional<ValueSpec> value = ParseValue(member, type.fields[*index].type)) {
            settings.push_back(SettingSpec{*index, std::move(*value)});
        }
    }
    for (const FieldInfo& field : type.fields) {
        if (field.required && !object.Member(field.name)) {
            Fault(object, fmt::format("missing required field \"{}\" of {}", field.name, type.name));
        } else if (!field.requiredWhenField.empty() && !object.Member(field.name)) {
            const std::optional<JsonValue> mode = object.Member(field.requiredWhenField);
            const std::optional<bool> set = mode ? mode->GetBool() : std::nullopt;
            if (set && *set == field.requiredWhenValue) {
                Fault(object, fmt::format("missing required field \"{}\" of {} (needed while \"{}\" is {})",
                                          field.name, type.name, field.requiredWhenField,
                                          field.requiredWhenValue ? "true" : "false"));
            }
        }
    }
    return settings;
}

std::optional<ValueSpec> SceneParser::ParseValue(const JsonValue& value, const ValueType& type) {
    auto plain = [](auto v) { return ValueSpec{FieldValue(std::move(v))}; };
    auto inRange = [&](double number) {
        if ((type.min && number < *type.min) || (type.max && number > *type.max)) {
            Fault(value,
                  fmt::format("{} is out of range ({} to {})", Number(number),
                              type.min ? Number(*type.min) : "any", type.max ? Number(*type.max) : "any"));
            return false;
        }
        return true;
    };
    switch (type.kind) {
        case FieldKind::Int:
        case FieldKind::Enum: {
            std::optional<double> number = value.GetDouble();
            if (!number || std::floor(*number) != *number) {
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            if (!inRange(*number)) {
                return std::nullopt;
            }
            std::optional<std::int64_t> whole = value.GetInt64();
            if (!whole && !(std::fabs(*number) < 9.2e18)) {
                Fault(value, fmt::format("{} is out of range", Number(*number)));
                return std::nullopt;
            }
            return plain(whole ? *whole : static_cast<std::int64_t>(*number));
        }
        case FieldKind::Float: {
            std::optional<double> number = value.GetDouble();
            if (!number) {
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            if (!inRange(*number)) {
                return std::nullopt;
            }
            return plain(*number);
        }
        case FieldKind::Bool: {
            std::optional<bool> flag = value.GetBool();
            if (!flag) {
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            return plain(*flag);
        }
        case FieldKind::String: {
            std::optional<std::string> text = value.GetString();
            if (!text) {
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            return plain(std::move(*text));
        }
        case FieldKind::Vector2:
        case FieldKind::Vector3:
        case FieldKind::Vector4: {
            const std::size_t size = type.kind == FieldKind::Vector2   ? 2
                                     : type.kind == FieldKind::Vector3 ? 3
                                                                       : 4;
            std::optional<std::vector<float>> numbers = Numbers(value);
            if (!numbers || numbers->size() != size) {
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            const std::vector<float>& n = *numbers;
            for (std::size_t i = 0; i < size; ++i) {
                if (!inRange(static_cast<double>(n[i]))) {
                    return std::nullopt;
                }
            }
            if (size == 2) {
                return plain(glm::vec2(n[0], n[1]));
            }
            if (size == 3) {
                return plain(glm::vec3(n[0], n[1], n[2]));
            }
            return plain(glm::vec4(n[0], n[1], n[2], n[3]));
        }
        case FieldKind::Rotation: {
            std::optional<std::vector<float>> numbers = Numbers(value);
            if (!numbers || (numbers->size() != 3 && numbers->size() != 4)) {
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            const std::vector<float>& n = *numbers;
            if (n.size() == 3) {
                // Turned about z, then x, then y, each about the world axes.
                const glm::quat y = glm::angleAxis(glm::radians(n[1]), glm::vec3(0, 1, 0));
                const glm::quat x = glm::angleAxis(glm::radians(n[0]), glm::vec3(1, 0, 0));
                const glm::quat z = glm::angleAxis(glm::radians(n[2]), glm::vec3(0, 0, 1));
                return plain(glm::normalize(y * x * z));
            }
            const glm::quat q(n[3], n[0], n[1], n[2]);
            if (glm::length(q) < 1e-6f) {
                Fault(value, "a rotation quaternion has length 0");
                return std::nullopt;
            }
            return plain(glm::normalize(q));
        }
        case FieldKind::Color: {
            if (std::optional<std::string> text = value.GetString()) {
                if (std::optional<Color> color = Color::FromHex(*text)) {
                    return plain(*color);
                }
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            std::optional<std::vector<float>> numbers = Numbers(value);
            if (!numbers || (numbers->size() != 3 && numbers->size() != 4)) {
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            const std::vector<float>& n = *numbers;
            if (std::any_of(n.begin(), n.end(), [](float c) { return c < 0.0f || c > 1.0f; })) {
                Fault(value, "colour channels lie in 0..1");
                return std::nullopt;
            }
            return plain(Color{n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f});
        }
        case FieldKind::Curve:
            return ParseCurve(value);
        case FieldKind::Node:
        case FieldKind::Behaviour: {
            std::optional<ReferenceSpec> reference = ParsePath(value);
            if (!reference) {
                return std::nullopt;
            }
            if (reference->none) {
                return ValueSpec{std::move(*reference)};
            }
            std::optional<Target> target = FindTarget(value, reference->path);
            if (!target) {
                return std::nullopt;
            }
            if (type.kind == FieldKind::Behaviour) {
                std::optional<std::size_t> index =
                    FindBehaviour(value, *target, type.accepts, TypeName(type));
                if (!index) {
                    return std::nullopt;
                }
                reference->toBehaviour = true;
                reference->behaviourIndex = *index;
            }
            return ValueSpec{std::move(*reference)};
        }
        case FieldKind::Template: {
            if (value.IsNull()) {
                return ValueSpec{std::shared_ptr<const TemplateSlot>()};
            }
            std::optional<std::string> path = value.GetString();
            if (!path) {
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            std::optional<TemplateLibrary::Found> found =
                library.Resolve(value, *path, TemplateLibrary::Use::Setting, chain, errors);
            if (!found) {
                return std::nullopt;
            }
            return ValueSpec{found->slot};
        }
        case FieldKind::Event:
            return ParseEvent(value);
        case FieldKind::List: {
            if (!value.IsArray() || !type.element) {
                WrongType(value, FieldKindName(type.kind));
                return std::nullopt;
            }
            std::vector<ValueSpec> items;
            bool ok = true;
            for (std::size_t i = 0; i < value.Size(); ++i) {
                // A single component setting may be left null; an entry of a list may not, since
                // whoever walks the list (a model ticking its components) calls every entry.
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
        case FieldKind::Object:
            return ParseObject(value, type);
        case FieldKind::Struct:
            return ParseStruct(value, type);
    }
    return std::nullopt;
}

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
                const TypeInfo* t = typeOf(other);
                return t != nullptr && t->type == needed;
            });
            if (!present) {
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
            if (candidate->category == TypeCategory::Component && candidate->base == type.type) {
                names.push_back(candidate->name);
            }
        }
        Fault(*typeMember, fmt::format("unknown type \"{}\"{}", *typeName, DidYouMean(*typeName, names)));
        return std::nullopt;
    }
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
    const std::size_t before = errors.size();
    componentSpec->settings = ParseSettings(value, *found, {"type"});
    if (errors.size() != before) {
        return std::nullopt;
    }
    return ValueSpec{std::shared_ptr<const ObjectSpec>(std::move(componentSpec))};
}

std::optional<ValueSpec> SceneParser::ParseStruct(const JsonValue& value, const ValueType& type) {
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
    static constexpr std::string_view kKeyFields[] = {"time", "value", "inTangent", "outTangent"};
    if (!value.IsObject()) {
        WrongType(value, FieldKindName(FieldKind::Curve));
        return std::nullopt;
    }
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
            if (!number || !std::isfinite(static_cast<float>(*number))) {
                WrongType(member, "a finite number");
                sound = false;
                continue;
            }
            *slots[known - std::begin(kKeyFields)] = static_cast<float>(*number);
        }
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
            Fault(*item.Member("time"),
                  fmt::format("time {} is not after the previous key's time {}; a curve lists its keys in "
                              "increasing time order",
                              key.time, keys.back().time));
        }
        keys.push_back(key);
    }
    if (errors.size() != before) {
        return std::nullopt;
    }
    return ValueSpec{FieldValue(FloatCurve(std::move(keys)))};
}

std::optional<ValueSpec> SceneParser::ParseEvent(const JsonValue& value) {
    if (!value.IsArray()) {
        WrongType(value, FieldKindName(FieldKind::Event));
        return std::nullopt;
    }
    std::vector<ActionSpec> actions;
    bool ok = true;
    for (std::size_t i = 0; i < value.Size(); ++i) {
        if (std::optional<ActionSpec> action = ParseAction(*value.At(i))) {
            actions.push_back(std::move(*action));
        } else {
            ok = false;
        }
    }
    if (!ok) {
        return std::nullopt;
    }
    return ValueSpec{std::move(actions)};
}

std::optional<ActionSpec> SceneParser::ParseAction(const JsonValue& value) {
    static constexpr std::string_view kVerbs[] = {"show", "hide", "play", "trigger"};
    const std::string_view expected =
        "an action: {\"show\": id}, {\"hide\": id}, {\"play\": id} or "
        "{\"trigger\": name, \"on\": id}";
    if (!value.IsObject()) {
        WrongType(value, expected);
        return std::nullopt;
    }
    std::vector<std::string> verbs;
    bool ok = true;
    for (const std::string& name : value.MemberNames()) {
        if (std::find(std::begin(kVerbs), std::end(kVerbs), name) != std::end(kVerbs)) {
            verbs.push_back(name);
        } else if (name != "on" && !IsComment(name)) {
            std::vector<std::string_view> names(std::begin(kVerbs), std::end(kVerbs));
            names.push_back("on");
            Fault(*value.Member(name), fmt::format("unknown field \"{}\" of a scene event action{}", name,
                                                   DidYouMean(name, names)));
            ok = false;
        }
    }
    if (verbs.size() != 1) {
        Fault(value, fmt::format("expected {}, found an object with {} of them", expected, verbs.size()));
        return std::nullopt;
    }
    const std::string& verb = verbs.front();
    const JsonValue argument = *value.Member(verb);
    std::optional<JsonValue> on = value.Member("on");
    if (on && verb != "trigger") {
        Fault(*on, fmt::format("\"on\" belongs to a \"trigger\" action, not to \"{}\"", verb));
        ok = false;
    }
    if (!ok) {
        return std::nullopt;
    }

    ActionSpec action;
    const JsonValue* targetValue = &argument;
    if (verb == "trigger") {
        action.kind = SceneEvent::ActionKind::FireTrigger;
        std::optional<std::string> trigger = argument.GetString();
        if (!trigger || trigger->empty()) {
            WrongType(argument, "a trigger name");
            return std::nullopt;
        }
        action.trigger = *trigger;
        if (!on) {
            Fault(value,
                  "missing required field \"on\" of a \"trigger\" action (the node that takes the trigger)");
            return std::nullopt;
        }
        targetValue = &*on;
    } else {
        action.kind = verb == "show"   ? SceneEvent::ActionKind::Show
                      : verb == "hide" ? SceneEvent::ActionKind::Hide
                                       : SceneEvent::ActionKind::PlayEffect;
    }
    std::optional<ReferenceSpec> reference = ParsePath(*targetValue);
    if (!reference) {
        return std::nullopt;
    }
    if (reference->none) {
        Fault(*targetValue, "an action names the node it acts on");
        return std::nullopt;
    }
    std::optional<Target> target = FindTarget(*targetValue, reference->path);
    if (!target) {
        return std::nullopt;
    }
    if (action.kind == SceneEvent::ActionKind::PlayEffect) {
        const ValueType effect = ValueTraits<Ref<ParticleEffect>>::Type();
        std::optional<std::size_t> index =
            FindBehaviour(*targetValue, *target, effect.accepts, "ParticleEffect");
        if (!index) {
            return std::nullopt;
        }
        reference->toBehaviour = true;
        reference->behaviourIndex = *index;
    } else if (action.kind == SceneEvent::ActionKind::FireTrigger) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < target->behaviours.size(); ++i) {
            const auto& type = target->behaviours[i];
            if (type && type->trigger) {
                if (count == 0) {
                    reference->behaviourIndex = i;
                    action.receiverType = type;
                }
                ++count;
            }
        }
        if (count != 1) {
            Fault(*targetValue,
                  count == 0 ? fmt::format("node \"{}\" holds nothing that takes a trigger (an animation "
                                           "controller)",
                                           target->name)
                             : fmt::format("node \"{}\" holds {} behaviours that take a trigger; the "
                                           "action must reach exactly one",
                                           target->name, count));
            return std::nullopt;
        }
        reference->toBehaviour = true;
    }
    action.target = std::move(*reference);
    return action;
}

std::optional<ReferenceSpec> SceneParser::ParsePath(const JsonValue& value) {
    ReferenceSpec reference;
    reference.pointer = value.Pointer();
    if (value.IsNull()) {
        reference.none = true;
        return reference;
    }
    std::optional<std::string> text = value.GetString();
    if (!text) {
        WrongType(value, "a node id");
        return std::nullopt;
    }
    if (text->empty()) {
        Fault(value, "an empty node id; write null for none");
        return std::nullopt;
    }
    reference.path = SplitPath(*text);
    if (std::any_of(reference.path.begin(), reference.path.end(),
                    [](const std::string& s) { return s.empty(); })) {
        Fault(value, fmt::format("\"{}\" is not a node id path (ids joined by '/')", *text));
        return std::nullopt;
    }
    return reference;
}

std::optional<SceneParser::Target> SceneParser::FindTarget(const JsonValue& at,
                                                           const std::vector<std::string>& path) {
    auto own = ids.find(path.front());
    if (own == ids.end()) {
        std::vector<std::string_view> names;
        for (const auto& [id, entry] : ids) {
            names.push_back(id);
        }
        std::sort(names.begin(), names.end());
        Fault(at, fmt::format("no node with id \"{}\" in this file{}", path.front(),
                              DidYouMean(path.front(), names)));
        return std::nullopt;
    }
    if (own->second.isInclude && !own->second.include) {
        return std::nullopt;  // the template's own faults are reported
    }
    Target target;
    target.name = path.front();
    if (path.size() == 1) {
        target.behaviours = own->second.behaviours;
        if (own->second.isInclude) {
            target.behaviours.clear();
            if (own->second.include) {
                for (const BehaviourSpec& b : own->second.include->Roots().front().Concrete().behaviours) {
                    target.behaviours.push_back(b.type);
                }
            }
        }
        return target;
    }
    std::shared_ptr<const SceneDocument> document = own->second.include;
    if (!own->second.isInclude) {
        Fault(at, fmt::format("node \"{}\" is not a template instance, so \"{}\" names nothing", path.front(),
                              JoinPath(path, path.size())));
        return std::nullopt;
    }
    const NodeSpec* node = nullptr;
    for (std::size_t i = 1; i < path.size(); ++i) {
        node = document->FindId(path[i]);
        if (node == nullptr) {
            std::vector<std::string_view> names = document->Ids();
            std::sort(names.begin(), names.end());
            Fault(at, fmt::format("no node with id \"{}\" in template \"{}\" (instance \"{}\"){}", path[i],
                                  document->Path(), JoinPath(path, i), DidYouMean(path[i], names)));
            return std::nullopt;
        }
        if (i + 1 < path.size()) {
            if (!node->include) {
                Fault(at, fmt::format("node \"{}\" is not a template instance, so \"{}\" names nothing",
                                      JoinPath(path, i + 1), JoinPath(path, path.size())));
                return std::nullopt;
            }
            document = node->include;
        }
    }
    target.name = JoinPath(path, path.size());
    for (const BehaviourSpec& b : node->Concrete().behaviours) {
        target.behaviours.push_back(b.type);
    }
    return target;
}

namespace {

/// Whether a reference that `accepts` takes a behaviour of the type `thrower` throws. Finding out
/// throws and catches an exception, which costs microseconds (the unwinder searches every loaded
/// library's tables), and a level holds hundreds of references; the answer never changes, so each
/// thread keeps the answers it found.
bool Accepts(bool (*accepts)(ValueType::Thrower), ValueType::Thrower thrower) {
    using Key = std::pair<bool (*)(ValueType::Thrower), ValueType::Thrower>;
    thread_local std::map<Key, bool> known;
    const Key key(accepts, thrower);
    auto found = known.find(key);
    if (found == known.end()) {
        found = known.emplace(key, accepts(thrower)).first;
    }
    return found->second;
}

}  // namespace

std::optional<std::size_t> SceneParser::FindBehaviour(const JsonValue& at, const Target& target,
                                                      bool (*accepts)(ValueType::Thrower),
                                                      std::string_view what) {
    std::size_t count = 0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < target.behaviours.size(); ++i) {
        const auto& type = target.behaviours[i];
        if (type && type->thrower != nullptr && accepts != nullptr && Accepts(accepts, type->thrower)) {
            if (count == 0) {
                index = i;
            }
            ++count;
        }
    }
    if (count == 0) {
        Fault(at, fmt::format("node \"{}\" holds no {}", target.name, what));
        return std::nullopt;
    }
    if (count > 1) {
        Fault(at, fmt::format("node \"{}\" holds {} behaviours that are a {}; the reference is ambiguous",
                              target.name, count, what));
        return std::nullopt;
    }
    return index;
}

std::string SceneParser::TypeName(const ValueType& type) const {
    if (type.type == typeid(Behaviour)) {
        return "behaviour";
    }
    if (auto found = registry.Find(type.type)) {
        return found->name;
    }
    return ShortTypeName(type.type);
}

}  // namespace Engine
