#pragma once

// Checks one scene or template file against the type registry and turns it into a SceneDocument.
// It validates everything before anything is built, and reports every fault it finds as one line
// naming the file, the JSON pointer and what is wrong.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/data/JsonError.h"
#include "platform/data/JsonValue.h"
#include "platform/scenedata/SceneDocument.h"
#include "platform/scenedata/TemplateLibrary.h"
#include "platform/scenedata/TypeRegistry.h"

namespace Engine {

/// The file format:
///
///     {"nodes": [
///         {"id": "hero", "name": "Hero", "position": [0, 0, 0], "rotation": [0, 90, 0],
///          "scale": [1, 1, 1], "active": true,
///          "behaviours": [{"type": "UnitView", "components": [{"type": "Health", "InitialHealth": 10}]}],
///          "children": [ ...nodes ]},
///         {"id": "bandit_1", "template": "templates/bandit.json", "position": [4, 0, 2]}
///     ]}
///
/// - Positions, rotations and scales are local to the parent. A rotation is [x, y, z] in degrees
///   (turned about z, then x, then y) or a quaternion [x, y, z, w].
/// - An "id" is unique in its file and is what references name. "a/b" names the node "b" inside
///   the template instance "a". Ids hold no '/' and no '#' (instances made while the game runs are
///   named "<id>#<n>", see Context::Instantiate).
/// - A node with "template" is an instance of that template file (a path under the assets folder);
///   it may set its id, name, placement and active flag, but no behaviours or children of its own.
/// - A template file holds exactly one root node. A setting in a template may name a node of the
///   file that includes it, "../joystick": that file must hold a node "joystick" (with a
///   behaviour of the kind the setting takes), which every file including the template is checked
///   for. Such a template can only be included; it cannot be named in a setting or made by code.
/// - Members whose name starts with "//" are comments.
/// - Nodes nest at most kMaxNodeDepth deep, counting the nodes of template instances.
class SceneParser {
public:
    /// Far beyond any real scene (a ragdoll's bones nest about ten deep), and shallow enough that
    /// the parser, the builder and every walk of the scene stay within their stack.
    static constexpr std::size_t kMaxNodeDepth = 100;
    /// The faults of a file whose line and node are named; beyond them, only the pointer.
    static constexpr std::size_t kPlacedFaults = 200;

    SceneParser(const TypeRegistry& registry, TemplateLibrary& library, TemplateLibrary::Chain& chain,
                std::vector<JsonError>& errors);

    /// The checked document, or null when the file has any fault (or names a template that has).
    std::shared_ptr<const SceneDocument> Parse(const JsonValue& root, bool isTemplate);

private:
    class Nesting;
    struct IndexEntry {
        std::string pointer;
        std::vector<std::shared_ptr<const TypeInfo>> behaviours;  // null where the type is unknown
        std::shared_ptr<const SceneDocument> include;
        bool isInclude = false;
    };
    /// What a reference reaches: the behaviour types on the node it names.
    struct Target {
        std::string name;
        std::vector<std::shared_ptr<const TypeInfo>> behaviours;
    };

    std::shared_ptr<const SceneDocument> ParseFile(const JsonValue& root, bool isTemplate);
    void IndexNodes(const JsonValue& list);
    void IndexNode(const JsonValue& node);

    std::vector<NodeSpec> ParseNodes(const JsonValue& list);
    std::optional<NodeSpec> ParseNode(const JsonValue& node);
    std::optional<BehaviourSpec> ParseBehaviour(const JsonValue& value);
    std::vector<SettingSpec> ParseSettings(const JsonValue& object, const TypeInfo& type,
                                           std::initializer_list<std::string_view> reserved);
    /// One setting's value, by the kind of field it fills.
    std::optional<ValueSpec> ParseValue(const JsonValue& value, const ValueType& type);
    std::optional<ValueSpec> ParseInteger(const JsonValue& value, const ValueType& type);  // and enums
    std::optional<ValueSpec> ParseFloat(const JsonValue& value, const ValueType& type);
    std::optional<ValueSpec> ParseBool(const JsonValue& value);
    std::optional<ValueSpec> ParseString(const JsonValue& value, const ValueType& type);
    std::optional<ValueSpec> ParseVector(const JsonValue& value, const ValueType& type);
    std::optional<ValueSpec> ParseRotation(const JsonValue& value);
    std::optional<ValueSpec> ParseColor(const JsonValue& value);
    std::optional<ValueSpec> ParseReference(const JsonValue& value, const ValueType& type);
    std::optional<ValueSpec> ParseTemplate(const JsonValue& value);
    std::optional<ValueSpec> ParseList(const JsonValue& value, const ValueType& type);
    /// Notes a fault unless `number` lies in the type's range.
    bool InRange(const JsonValue& at, const ValueType& type, double number);
    std::optional<ValueSpec> ParseObject(const JsonValue& value, const ValueType& type);
    /// Every behaviour of the file's own nodes finds what its type needs in the scene.
    void CheckSceneNeeds(const std::string& source, const std::vector<NodeSpec>& roots);
    /// Every component of a list has the partners its type needs in the same list.
    bool CheckPartners(const JsonValue& list, const std::vector<ValueSpec>& items);
    std::optional<ValueSpec> ParseStruct(const JsonValue& value, const ValueType& type);
    std::optional<ValueSpec> ParseCurve(const JsonValue& value);
    std::optional<ValueSpec> ParseEvent(const JsonValue& value);
    std::optional<ActionSpec> ParseAction(const JsonValue& value);

    std::optional<ReferenceSpec> ParsePath(const JsonValue& value);
    std::optional<Target> FindTarget(const JsonValue& at, const std::vector<std::string>& path);
    /// The one behaviour on the target that `accepts` takes; faults when none or several do.
    std::optional<std::size_t> FindBehaviour(const JsonValue& at, const Target& target,
                                             bool (*accepts)(ValueType::Thrower), std::string_view what);
    std::string TypeName(const ValueType& type) const;

    /// A template path written at `at`: TemplateLibrary::Resolve, noting which node named a
    /// template that fails.
    std::optional<TemplateLibrary::Found> Resolve(const JsonValue& at, std::string_view path,
                                                  TemplateLibrary::Use use);
    /// "node \"x\" at file:12" (or "the node at file:12" for a node without an id) of the node
    /// around `at`.
    std::string NodeAround(const JsonValue& at) const;
    /// The id of the nearest node with one around the value at `pointer`; empty for none.
    std::string NearestNodeId(std::string_view pointer) const;
    /// Every fault of this file gets its line and its nearest node.
    void Place(std::size_t from);

    void Fault(const JsonValue& at, std::string message);
    void WrongType(const JsonValue& at, std::string_view expected);

    const TypeRegistry& registry;
    std::optional<JsonValue> root;  // of the file, while it is parsed
    TemplateLibrary& library;
    TemplateLibrary::Chain& chain;
    std::vector<JsonError>& errors;
    std::size_t errorsAtStart;
    std::size_t failedAtStart;

    /// Notes one fault when `depth` nodes nest deeper than a scene may; true when within.
    bool WithinDepth(const JsonValue& at, std::size_t depth);

    /// The nodes of an including file that this template's settings name, each by the first
    /// reference to it of each kind.
    bool parsingTemplate = false;
    std::vector<OuterReference> outerReferences;
    /// The template included at `at` names nodes of this file: each must be here.
    void CheckOuterReferences(const JsonValue& at, const SceneDocument& included);

    std::size_t depth = 0;  // of the node being read: 1 for a root
    bool toldTooDeep = false;
    std::unordered_map<std::string, IndexEntry> ids;
    std::unordered_map<std::string, std::shared_ptr<const SceneDocument>> includes;  // by node pointer
};

}  // namespace Engine
