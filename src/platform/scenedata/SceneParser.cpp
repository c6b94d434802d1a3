/*
 * Checks a JSON scene or template file and turns it into a tree of node specs, gathering faults in
 * a shared error list rather than ending at the first. One pass indexes the node ids, the
 * behaviour types and the included templates; a second builds nodes and settings, so the ids and
 * includes of the whole file are known before a value is parsed. A clean scene is then checked for
 * the types its behaviours need around them. Last, the new faults get their lines and nodes. A
 * parser serves one file: a document comes out only if neither the errors nor the chain's failures
 * have grown since it was made.
 */
#include "platform/scenedata/SceneParser.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <typeindex>
#include <utility>

#include "platform/data/JsonTextPlace.h"
#include "platform/diagnostics/TypeName.h"
#include "platform/scenedata/SceneParsing.h"

namespace Engine {

using SceneParsing::DidYouMean;
using SceneParsing::IsComment;
using SceneParsing::Numbers;

namespace {

// Used for suggestions only. A field added to ParseNode belongs here too, or a misspelling of it
// gets no hint.
constexpr std::string_view kNodeFields[] = {"id",     "name",       "position", "rotation", "scale",
                                            "active", "behaviours", "children", "template"};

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

// The first number of an array that a float cannot hold; nothing when there is none.
std::optional<JsonValue> BeyondFloats(const JsonValue& value) {
    // Values are compared as doubles, before any narrowing: 1e39 is a fine double but lies above
    // the float limit of about 3.4e38. Elements that are no numbers are passed over, and a value
    // that is no array gives nothing.
    for (std::size_t i = 0; value.IsArray() && i < value.Size(); ++i) {
        const std::optional<double> number = value.At(i)->GetDouble();
        if (number && std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max())) {
            return value.At(i);
        }
    }
    return std::nullopt;
}

}  // namespace

// The errors and the chain belong to the caller and may already hold entries, so their sizes are
// noted here and only what is added later counts against this file.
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
    // For a position of [1e39, 0, 0] the shape is right, and "expected three numbers" would
    // mislead, so the fault points at the number itself.
    if (std::optional<JsonValue> number = BeyondFloats(at)) {
        Fault(*number, fmt::format("{} is out of range (a number within ±{})", number->Dump(),
                                   std::numeric_limits<float>::max()));
        return;
    }
    Fault(at, fmt::format("expected {}, found {}", expected, Describe(at)));
}

std::shared_ptr<const SceneDocument> SceneParser::Parse(const JsonValue& file, bool isTemplate) {
    // Set before parsing, because NodeAround walks down from this root while the parse is still
    // going on.
    root = file;
    std::shared_ptr<const SceneDocument> document = ParseFile(file, isTemplate);
    // Runs even when no document came out, since that is when the lines are needed.
    Place(errorsAtStart);
    return document;
}

std::shared_ptr<const SceneDocument> SceneParser::ParseFile(const JsonValue& root, bool isTemplate) {
    if (!root.IsObject()) {
        Fault(root, fmt::format("a scene file is an object with \"nodes\", got {}", Describe(root)));
        return nullptr;
    }
    for (const std::string& name : root.MemberNames()) {
        if (name == "$schema") {
            // The schema an editor checks the file against (assets/scene.schema.json); the loader
            // checks the file itself.
            if (!root.Member(name)->IsString()) {
                WrongType(*root.Member(name), "a string (the path of the scene schema)");
            }
        } else if (name != "nodes" && !IsComment(name)) {
            // An unknown field does not end the parse, so the faults of the nodes are reported in
            // the same run. Only a missing or malformed node list leaves nothing to go on with.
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
    parsingTemplate = isTemplate;
    // Must come before ParseNodes, which takes included templates from the index and stays silent
    // about one that is not there, as its fault was reported in this pass.
    IndexNodes(*nodes);
    std::vector<NodeSpec> roots = ParseNodes(*nodes);
    if (isTemplate && nodes->Size() != 1) {
        Fault(*nodes,
              fmt::format("a template holds exactly one root node, this one holds {}", nodes->Size()));
    }
    // Needs are checked only in a file without faults, because a behaviour rejected earlier would
    // look like a missing one. A template is left out, since the scene that includes it may supply
    // what it needs.
    if (!isTemplate && errors.size() == errorsAtStart && chain.failed.size() == failedAtStart) {
        CheckSceneNeeds(root.Source(), roots);
    }
    // Tested again because the check above may have added errors. The chain is tested as well: a
    // template that failed may have left no error in the list yet.
    if (errors.size() != errorsAtStart || chain.failed.size() != failedAtStart) {
        return nullptr;
    }
    // The references are moved out, which is one more reason not to parse a second file with the
    // same parser.
    return std::make_shared<const SceneDocument>(root.Source(), std::move(roots), std::move(outerReferences));
}

// ---- Where a fault is: its line and its node.

std::string SceneParser::NearestNodeId(std::string_view pointer) const {
    std::string nearest;
    std::optional<JsonValue> at = root;
    std::string_view last;
    std::size_t start = 0;
    // Follows the pointer one part at a time and remembers the last node id passed. For
    // "/nodes/0/children/2/position" it reads the id of node 0, then that of its child 2; if the
    // child has none, the id of node 0 stays.
    while (at && start < pointer.size()) {
        const std::size_t end = std::min(pointer.find('/', start + 1), pointer.size());
        const std::string_view token = pointer.substr(start + 1, end - start - 1);
        start = end;
        if (at->IsArray()) {
            std::size_t index = 0;
            const auto read = std::from_chars(token.data(), token.data() + token.size(), index);
            // A part that is no number, or an index past the end, ends the walk, and the id found
            // so far is returned.
            at = read.ec == std::errc() ? at->At(index) : std::nullopt;
            // Only elements of these two lists are nodes. An element of "behaviours" or of a list
            // setting may have a field called "id" that names no node.
            if (at && (last == "nodes" || last == "children")) {
                if (std::optional<JsonValue> id = at->Member("id")) {
                    nearest = id->GetString().value_or(nearest);
                }
            }
        } else {
            at = at->Member(token);  // ids hold no '/' or '~' that a pointer escapes
        }
        last = token;
    }
    return nearest;
}

std::string SceneParser::NodeAround(const JsonValue& at) const {
    const std::string id = NearestNodeId(at.Pointer());
    const std::string place = fmt::format("{}:{}", at.Source(), at.Line());
    return id.empty() ? "the node at " + place : fmt::format("node \"{}\" at {}", id, place);
}

void SceneParser::Place(std::size_t from) {
    if (!root) {
        return;
    }
    // Each line is a walk over the text: a file of thousands of faults names the lines of the
    // first ones, which are the ones read.
    std::size_t placed = 0;
    for (std::size_t i = from; i < errors.size() && placed < kPlacedFaults; ++i) {
        JsonError& error = errors[i];
        if (error.source != root->Source() || error.line != 0) {
            continue;  // a template's, placed by its own parser
        }
        // Counted only for faults of this file, so those of templates do not use up the limit.
        ++placed;
        if (std::optional<std::size_t> offset = JsonTextPlace::OffsetOf(root->Text(), error.pointer)) {
            error.line = JsonTextPlace::LineAt(root->Text(), *offset);
        }
        // The node is filled in even when the text offset was not found, so a fault without a line
        // still says where it belongs.
        error.node = NearestNodeId(error.pointer);
    }
}

// Keeps failedNamedBy in step with the chain's failures, one name for each. If 2 had failed before
// and 4 have now, the names are cut or padded to 2 and then filled to 4 with the node of this
// file, replacing names set for the new ones during the call.
std::optional<TemplateLibrary::Found> SceneParser::Resolve(const JsonValue& at, std::string_view path,
                                                           TemplateLibrary::Use use) {
    const std::size_t failed = chain.failed.size();
    std::optional<TemplateLibrary::Found> found = library.Resolve(at, path, use, chain, errors);
    if (chain.failed.size() != failed) {
        chain.failedNamedBy.resize(failed, std::string());
        chain.failedNamedBy.resize(chain.failed.size(), NodeAround(at));
    }
    return found;
}

// ---- Pass 1: the ids of the file, what sits on each, and the templates it includes.

// A counter of the nodes open around the one being read.
class SceneParser::Nesting {
public:
    // Raises the parser's counter and keeps a reference to it. The destructor lowers it on every
    // way out, early returns included, so the second pass starts from the same depth as the first.
    explicit Nesting(std::size_t& depth) : depth(++depth) {}
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    ~Nesting() { --depth; }

private:
    std::size_t& depth;
};

// A depth equal to the limit still passes. Only the first breach is reported, since a deep file
// would otherwise repeat the fault for each branch, but every breach returns false so that the
// caller stops there.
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
    // Stopping here bounds the recursion of this pass too. The top list counts as depth 1.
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
            // Every array element gets a slot, null when its type is unknown or no behaviour, so
            // that positions here match those in the file.
            entry.behaviours.push_back(info && info->category == TypeCategory::Behaviour ? info : nullptr);
        }
    }
    if (std::optional<JsonValue> include = node.Member("template")) {
        // Set even if the template cannot be loaded, so the entry still tells an instance from a
        // plain node.
        entry.isInclude = true;
        if (std::optional<std::string> path = include->GetString()) {
            std::optional<TemplateLibrary::Found> found =
                Resolve(*include, *path, TemplateLibrary::Use::Include);
            if (found && found->document) {
                entry.include = found->document;
                // Keyed by the place in the file, not by the id, because an instance may have no
                // id. ParseNode looks it up by the same pointer.
                includes[node.Pointer()] = found->document;
            }
        }
    }
    // A '/' would be split by SceneManager::FindNode, and a '#' would make SceneManager::IdOf take
    // the node for a run-time instance. A node with a refused id stays out of the index, and of
    // two equal ids the first keeps its entry, but the children are indexed in each case.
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
    // The fault needs a place, so it is put on the first node of the list; an empty list at this
    // depth is no fault.
    if (list.Size() > 0 && !WithinDepth(*list.At(0), depth)) {
        return nodes;
    }
    for (std::size_t i = 0; i < list.Size(); ++i) {
        // A faulty node is left out and the rest are still read, to gather their faults. The
        // shortened list does no harm, as the file then yields no document.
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
    // The "sets" flags record that the file wrote a field, which the value alone cannot show: a
    // written scale equal to the default still counts as set.
    NodeSpec nodeSpec;
    nodeSpec.pointer = node.Pointer();
    // Found out before the loop, because the fields may come in any order and "children" may stand
    // ahead of "template".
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
                // Relies on ParseValue returning a quaternion for this kind whenever it returns a
                // value; std::get throws on anything else.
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
                CheckOuterReferences(member, *found->second);
            }
        } else {
            Fault(member, fmt::format("unknown field \"{}\" of a node{}", name,
                                      DidYouMean(name, {std::begin(kNodeFields), std::end(kNodeFields)})));
        }
    }
    // Done after the loop, when both the id and the template are known. The name of the template's
    // root comes first, then the id, then "Node"; an instance whose template failed falls back to
    // its id.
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
    // Without a known behaviour type there are no fields to check the settings against, so each
    // fault of the type ends this behaviour. A wrong "enabled" does not, and its settings are
    // still checked.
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
    // The two names are read here, so they are passed as reserved; otherwise ParseSettings would
    // report them as unknown fields.
    behaviourSpec.settings = ParseSettings(value, *type, {"type", "enabled"});
    return behaviourSpec;
}

std::vector<SettingSpec> SceneParser::ParseSettings(const JsonValue& object, const TypeInfo& type,
                                                    std::initializer_list<std::string_view> reserved) {
    // Holds only what the file wrote, by field index and in the order of the file. A field left
    // out has no entry.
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
        // Errors from this position on come from this one value, which is how the loop below finds
        // those to label.
        const std::size_t before = errors.size();
        if (std::optional<ValueSpec> value = ParseValue(member, type.fields[*index].type)) {
            settings.push_back(SettingSpec{*index, std::move(*value)});
        }
        // A component's or a struct's own faults name their own type and settings.
        const ValueType& kind = type.fields[*index].type;
        // A list is judged by its elements: a list of numbers is labelled here, while a list of
        // structs counts as nested.
        const FieldKind inner = kind.kind == FieldKind::List && kind.element ? kind.element->kind : kind.kind;
        const bool nested = inner == FieldKind::Object || inner == FieldKind::Struct;
        for (std::size_t i = before; i < errors.size() && !nested; ++i) {
            // Errors of another source, such as a template file, keep their own wording and are
            // not tied to this setting.
            if (errors[i].setting.empty() && errors[i].source == member.Source()) {
                errors[i].setting = fmt::format("{}.{}", type.name, name);  // the innermost one names it
            }
        }
    }
    for (const FieldInfo& field : type.fields) {
        // Only the presence of the field counts, so one that is there with a wrong value gets a
        // single fault, not a second for being missing.
        if (field.required && !object.Member(field.name)) {
            Fault(object, fmt::format("missing required field \"{}\" of {}", field.name, type.name));
        } else if (!field.requiredWhenField.empty() && !object.Member(field.name)) {
            const std::optional<JsonValue> mode = object.Member(field.requiredWhenField);
            const std::optional<bool> set = mode ? mode->GetBool() : std::nullopt;
            // With requiredWhenValue true, the field is demanded only if the other one is written
            // as true. If that one is left out or is no boolean, nothing is demanded here.
            if (set && *set == field.requiredWhenValue) {
                Fault(object, fmt::format("missing required field \"{}\" of {} (needed while \"{}\" is {})",
                                          field.name, type.name, field.requiredWhenField,
                                          field.requiredWhenValue ? "true" : "false"));
            }
        }
    }
    return settings;
}

// ---- After both passes: what the file's behaviours need of the scene around them.

namespace {

// Declared ahead because the two overloads call each other: settings hold values, and a value may
// be an object with settings.
void CollectTypes(const ValueSpec& value, std::set<std::type_index>& types);

void CollectTypes(const std::vector<SettingSpec>& settings, std::set<std::type_index>& types) {
    for (const SettingSpec& setting : settings) {
        CollectTypes(setting.value, types);
    }
}

void CollectTypes(const ValueSpec& value, std::set<std::type_index>& types) {
    // Only lists and nested objects can bring in types; for other values nothing is added.
    if (const auto* list = std::get_if<std::vector<ValueSpec>>(&value.data)) {
        for (const ValueSpec& item : *list) {
            CollectTypes(item, types);
        }
    } else if (const auto* object = std::get_if<std::shared_ptr<const ObjectSpec>>(&value.data);
               object != nullptr && *object) {
        types.insert((*object)->type->type);
        CollectTypes((*object)->settings, types);
    }
}

void CollectTypes(const NodeSpec& node, std::set<std::type_index>& types) {
    const NodeSpec& concrete = node.Concrete();
    for (const BehaviourSpec& behaviour : concrete.behaviours) {
        types.insert(behaviour.type->type);
        CollectTypes(behaviour.settings, types);
    }
    // front() is valid because ParseFile refuses a template that does not hold exactly one root.
    // An instance has no children of its own, so they are taken from that root.
    const std::vector<NodeSpec>& children =
        node.include ? node.include->Roots().front().children : node.children;
    for (const NodeSpec& child : children) {
        CollectTypes(child, types);
    }
}

}  // namespace

void SceneParser::CheckSceneNeeds(const std::string& source, const std::vector<NodeSpec>& roots) {
    // Gathered from the whole scene first, so a need is met wherever the other type stands.
    // Disabled behaviours and inactive nodes count as well.
    std::set<std::type_index> present;
    for (const NodeSpec& root : roots) {
        CollectTypes(root, present);
    }
    // A lambda cannot name itself, so it receives itself as an argument in order to descend into
    // the children.
    const auto check = [&](const NodeSpec& node, auto& self) -> void {
        for (std::size_t i = 0; !node.include && i < node.behaviours.size(); ++i) {
            const TypeInfo& type = *node.behaviours[i].type;
            for (const std::type_index& needed : type.sceneNeeds) {
                // The match is on the exact type; a type derived from the needed one does not meet
                // the need.
                if (present.contains(needed)) {
                    continue;
                }
                std::shared_ptr<const TypeInfo> info = registry.Find(needed);
                // The index fits the file's array, as this runs only when no fault made ParseNode
                // drop a behaviour. Behaviour 1 of the first node gives "/nodes/0/behaviours/1",
                // which Place later turns into a line.
                errors.push_back(
                    JsonError{source, fmt::format("{}/behaviours/{}", node.pointer, i),
                              fmt::format("a {} needs a {} in its scene, and there is none", type.name,
                                          info ? info->name : ShortTypeName(needed))});
            }
        }
        for (const NodeSpec& child : node.children) {
            self(child, self);
        }
    };
    for (const NodeSpec& root : roots) {
        check(root, check);
    }
}

}  // namespace Engine
