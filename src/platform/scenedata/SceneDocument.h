#pragma once

// A scene or template file after loading has checked it: every type found, every value of the
// right kind, every reference known to resolve. Building it (SceneBuilder) can no longer fail.
// Documents are immutable once made and are shared by every instance built from them.

#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/scene/Template.h"
#include "platform/scenedata/FieldValue.h"
#include "platform/scenedata/SceneEvent.h"
#include "platform/scenedata/TypeInfo.h"

namespace Engine {

class SceneDocument;

/// A template file's place in the library. Made when the file starts loading, so that a template
/// can name itself in a setting (a spawner that spawns its own kind); filled once it has loaded.
/// The weak pointer keeps such a self-reference from owning itself.
struct TemplateSlot {
    std::string path;
    std::weak_ptr<const Template> loaded;
};

/// A checked reference: node ids from the document's own scope, one per level of template
/// instance ("row/button" is the node "button" inside the instance "row").
struct ReferenceSpec {
    std::vector<std::string> path;
    /// Where the reference is written, for messages.
    std::string pointer;
    bool none = false;
    /// The behaviour meant, by its place on the target node; only for behaviour references.
    bool toBehaviour = false;
    std::size_t behaviourIndex = 0;
    /// Written "../id" in a template: the node `path.front()` of the file that includes the
    /// template. Its behaviour is found when the instance is built, as the one `accepts` takes.
    bool outer = false;
    bool (*accepts)(ValueType::Thrower) = nullptr;
};

/// A reference of a template to a node of the file that includes it ("../joystick", or
/// "../camera_rig/main_camera" into a template instance of that file): that file must hold the node, and, for
/// a behaviour reference, one behaviour on it of the kind named.
struct OuterReference {
    /// As the including file names it ("camera_rig/main_camera").
    std::vector<std::string> path;
    /// Where, in the template, the reference is written.
    std::string pointer;
    bool toBehaviour = false;
    bool (*accepts)(ValueType::Thrower) = nullptr;
    std::string what;
};

struct ActionSpec {
    SceneEvent::ActionKind kind = SceneEvent::ActionKind::Show;
    ReferenceSpec target;
    std::string trigger;
    /// FireTrigger: the receiver's type, which knows how to fire.
    std::shared_ptr<const TypeInfo> receiverType;
};

struct SettingSpec;

/// A component or struct to make, with its settings.
struct ObjectSpec {
    std::shared_ptr<const TypeInfo> type;
    std::vector<SettingSpec> settings;
};

struct ValueSpec {
    std::variant<FieldValue, ReferenceSpec, std::shared_ptr<const TemplateSlot>, std::vector<ActionSpec>,
                 std::vector<ValueSpec>, std::shared_ptr<const ObjectSpec>>
        data;
};

struct SettingSpec {
    std::size_t field = 0;
    ValueSpec value;
};

struct BehaviourSpec {
    std::shared_ptr<const TypeInfo> type;
    bool enabled = true;
    std::vector<SettingSpec> settings;
};

struct NodeSpec {
    std::string id;
    std::string name;
    std::string pointer;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    bool active = true;
    std::vector<BehaviourSpec> behaviours;
    std::vector<NodeSpec> children;

    /// A template instance: its root is the template's, with what this node sets on top.
    std::shared_ptr<const SceneDocument> include;
    bool setsName = false;
    bool setsPosition = false;
    bool setsRotation = false;
    bool setsScale = false;
    bool setsActive = false;

    /// The node that actually carries the behaviours: an instance's is its template's root.
    const NodeSpec& Concrete() const;
};

class SceneDocument {
public:
    SceneDocument(std::string path, std::vector<NodeSpec> roots, std::vector<OuterReference> outer = {});
    SceneDocument(const SceneDocument&) = delete;
    SceneDocument& operator=(const SceneDocument&) = delete;

    /// The file's name as errors show it.
    const std::string& Path() const { return path; }
    const std::vector<NodeSpec>& Roots() const { return roots; }
    /// The node with this id in this file (not inside its template instances), or null.
    const NodeSpec* FindId(std::string_view id) const;
    std::vector<std::string_view> Ids() const;
    /// How deep the nodes built from it nest, template instances included: 1 for roots alone.
    std::size_t Depth() const { return depth; }
    /// The nodes of the including file that a template names; empty for a scene file.
    const std::vector<OuterReference>& OuterReferences() const { return outer; }

private:
    std::size_t Index(const NodeSpec& node);

    std::string path;
    std::vector<NodeSpec> roots;
    std::vector<OuterReference> outer;
    std::size_t depth = 0;
    std::unordered_map<std::string, const NodeSpec*> ids;  // into `roots`, which never changes
};

}  // namespace Engine
