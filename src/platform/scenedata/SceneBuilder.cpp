/*
 * Turns a checked document into live nodes and behaviours in three passes: CreateNode makes the
 * whole tree, CreateBehaviours puts the behaviours on it, and Configure resolves the values and
 * assigns them. Because settings come last, one may refer to a node or behaviour that stands later
 * in the file. The passes share a tree of Instance records, one for the document and one for each
 * template instance inside it, and ids are looked up per Instance, so two instances of a template
 * do not mix up their nodes.
 */
#include "platform/scenedata/SceneBuilder.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/core/Context.h"

namespace Engine {

namespace {

// The bookkeeping of one build; it lives only while the build runs, so plain pointers to what it
// made are safe (nothing can be destroyed before the build scope closes).
struct Instance;

// What the build knows about one NodeSpec. A plain node is its own `concrete`; for a template
// instance, `concrete` is the record of the plain node inside the template that holds the
// behaviours.
struct BuiltNode {
    Node* node = nullptr;
    std::vector<Behaviour*> behaviours;
    /// For a template instance: the instance, and the node that carries its behaviours.
    Instance* include = nullptr;
    // A copy of the record would still point at the original here, so records are made in place
    // and not copied.
    BuiltNode* concrete = this;
    /// What the concrete node was made from: the types of its behaviours.
    const NodeSpec* spec = nullptr;
};

// One use of a document. `outer` and BuiltNode's `include` are plain pointers; nested instances
// are owned by `children`, on the heap, so their addresses hold when the owning pointer moves.
struct Instance {
    const SceneDocument* document = nullptr;
    /// The instance that includes this one: where "../id" references look.
    Instance* outer = nullptr;
    // A deque, because adding at its end leaves references to earlier elements valid. `ids`,
    // `order`, `concrete` and the references CreateNode returns depend on that; a vector would
    // break them when it grows.
    std::deque<BuiltNode> nodes;
    std::unordered_map<std::string, BuiltNode*> ids;
    // Records in the order they were registered, a plain node ahead of its children; the later
    // passes walk this list instead of the node tree.
    std::vector<std::pair<const NodeSpec*, BuiltNode*>> order;
    std::vector<std::unique_ptr<Instance>> children;
    // Each behaviour with the spec it came from, for Configure to assign its settings.
    std::vector<std::pair<const BehaviourSpec*, CreatedBehaviour>> made;
};

// Call CreateNode for every root first, then CreateBehaviours, then Configure: each pass relies on
// what the one before recorded.
class Builder {
public:
    explicit Builder(Context& context) : context(context) {}

    BuiltNode& CreateNode(Instance& instance, const NodeSpec& nodeSpec, Node* parent, SceneHandle scene) {
        // A template instance adds no wrapper node: the template's first root is built under the
        // same parent, with a fresh Instance as its scope. The template must have at least one
        // root.
        if (nodeSpec.include) {
            auto inner = std::make_unique<Instance>();
            inner->document = nodeSpec.include.get();
            inner->outer = &instance;
            BuiltNode& root = CreateNode(*inner, nodeSpec.include->Roots().front(), parent, scene);
            Node& node = *root.node;
            // Only what the including node sets replaces the template root's values. An instance
            // that sets just a position moves the root and leaves its name, rotation, scale and
            // active flag as the template has them.
            if (!nodeSpec.id.empty()) {
                node.SetSceneId(nodeSpec.id);
            }
            if (nodeSpec.setsName) {
                node.SetName(nodeSpec.name);
            }
            if (nodeSpec.setsPosition) {
                node.SetLocalPosition(nodeSpec.position);
            }
            if (nodeSpec.setsRotation) {
                node.SetLocalRotation(nodeSpec.rotation);
            }
            if (nodeSpec.setsScale) {
                node.SetLocalScale(nodeSpec.scale);
            }
            if (nodeSpec.setsActive) {
                node.SetActive(nodeSpec.active);
            }
            // A second record for the same Node: the template's Instance knows it by the
            // template's id, this one by the including file's id. `concrete` is copied from the
            // root's record, so when a template's root is itself an instance it already points to
            // the innermost plain node.
            BuiltNode& built = instance.nodes.emplace_back();
            built.node = &node;
            built.include = inner.get();
            built.concrete = root.concrete;
            instance.children.push_back(std::move(inner));
            Register(instance, nodeSpec, built);
            return built;
        }
        Node& node = context.CreateNode(nodeSpec.name, parent);
        // Only a node without a parent is given the scene here.
        if (parent == nullptr) {
            node.SetScene(scene);
        }
        node.SetSceneId(nodeSpec.id);
        node.SetLocalPosition(nodeSpec.position);
        node.SetLocalRotation(nodeSpec.rotation);
        node.SetLocalScale(nodeSpec.scale);
        node.SetActive(nodeSpec.active);
        BuiltNode& built = instance.nodes.emplace_back();
        built.node = &node;
        built.concrete = &built;
        built.spec = &nodeSpec;
        Register(instance, nodeSpec, built);
        for (const NodeSpec& child : nodeSpec.children) {
            CreateNode(instance, child, &node, scene);
        }
        return built;
    }

    void CreateBehaviours(Instance& instance) {
        for (auto& [nodeSpec, built] : instance.order) {
            // The behaviours of a template instance are made here, at its place in the order, from
            // the template's own specs.
            if (built->include != nullptr) {
                CreateBehaviours(*built->include);
                continue;
            }
            for (const BehaviourSpec& behaviour : nodeSpec->behaviours) {
                CreatedBehaviour made = behaviour.type->addTo(*built->node);
                made.behaviour->SetEnabled(behaviour.enabled);
                // Kept in the same order as the spec's behaviours, since ResolveReference uses one
                // index for both lists.
                built->behaviours.push_back(made.behaviour);
                instance.made.emplace_back(&behaviour, made);
            }
        }
    }

    // Nested instances are configured before this document's own behaviours. Each setting is
    // resolved in the Instance of the file it was written in.
    void Configure(Instance& instance) {
        for (auto& [nodeSpec, built] : instance.order) {
            if (built->include != nullptr) {
                Configure(*built->include);
            }
        }
        for (auto& [behaviourSpec, made] : instance.made) {
            Assign(instance, *behaviourSpec->type, behaviourSpec->settings, made.self);
        }
    }

private:
    static void Register(Instance& instance, const NodeSpec& nodeSpec, BuiltNode& built) {
        if (!nodeSpec.id.empty()) {
            instance.ids[nodeSpec.id] = &built;
        }
        instance.order.emplace_back(&nodeSpec, &built);
    }

    // `self` must be an object of `type`, and `settings` must have been parsed against that type,
    // because `setting.field` indexes `type.fields` without a check.
    void Assign(Instance& scope, const TypeInfo& type, const std::vector<SettingSpec>& settings, void* self) {
        for (const SettingSpec& setting : settings) {
            type.fields[setting.field].assign(self, Resolve(scope, setting.value));
        }
    }

    // Follows the path one instance level per id: for "row/button" it finds "row" in the starting
    // instance, steps into that instance's template and finds "button" there. A plain node has no
    // `include`, so a further id after it gives null, as do an unknown id, an empty path and an
    // outer reference from the top document.
    static BuiltNode* Find(Instance& scope, const ReferenceSpec& reference) {
        Instance* instance = reference.outer ? scope.outer : &scope;
        BuiltNode* node = nullptr;
        for (const std::string& id : reference.path) {
            if (instance == nullptr) {
                return nullptr;
            }
            auto found = instance->ids.find(id);
            if (found == instance->ids.end()) {
                return nullptr;
            }
            node = found->second;
            instance = node->include;
        }
        return node;
    }

    // Gives a NodeRef or a behaviour handle, or an empty value when the reference is none or finds
    // no target. Behaviour references need CreateBehaviours to have finished.
    static FieldValue ResolveReference(Instance& scope, const ReferenceSpec& reference) {
        if (reference.none) {
            return {};
        }
        BuiltNode* node = Find(scope, reference);
        if (node == nullptr) {
            return {};
        }
        if (!reference.toBehaviour) {
            return FieldValue(NodeRef(node->node));
        }
        const std::vector<Behaviour*>& behaviours = node->concrete->behaviours;
        std::size_t index = reference.behaviourIndex;
        if (reference.outer) {
            // The including file was checked to hold exactly one behaviour of the kind on this node.
            const NodeSpec* spec = node->concrete->spec;
            // A template cannot know the behaviour's place on a node of the including file, so it
            // is searched for by type. Starting at the list's size means "not found", which the
            // bounds check below turns into an empty value.
            index = behaviours.size();
            for (std::size_t i = 0; spec != nullptr && i < spec->behaviours.size(); ++i) {
                const auto& type = spec->behaviours[i].type;
                if (type && type->thrower != nullptr && reference.accepts != nullptr &&
                    reference.accepts(type->thrower)) {
                    index = i;
                    break;
                }
            }
        }
        if (index >= behaviours.size()) {
            return {};
        }
        return FieldValue(Ref<Behaviour>(behaviours[index]));
    }

    // Lists and nested objects call back into this with the same scope, so a reference deep inside
    // a value still resolves in the file it was written in.
    FieldValue Resolve(Instance& scope, const ValueSpec& value) {
        return std::visit(
            [&](const auto& held) -> FieldValue {
                using Held = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<Held, FieldValue>) {
                    return held;
                } else if constexpr (std::is_same_v<Held, ReferenceSpec>) {
                    return ResolveReference(scope, held);
                } else if constexpr (std::is_same_v<Held, std::shared_ptr<const TemplateSlot>>) {
                    // The slot is read at build time, after loading has filled it, which is how a
                    // template can name itself. If nothing is loaded, `lock` gives null and the
                    // handle is made from that.
                    return held ? FieldValue(TemplateHandle(held->loaded.lock()))
                                : FieldValue(TemplateHandle());
                } else if constexpr (std::is_same_v<Held, std::vector<ActionSpec>>) {
                    SceneEvent event;
                    for (const ActionSpec& actionSpec : held) {
                        SceneEvent::Action action;
                        action.kind = actionSpec.kind;
                        FieldValue target = ResolveReference(scope, actionSpec.target);
                        if (auto* node = std::get_if<NodeRef>(&target.data)) {
                            action.node = *node;
                        } else if (auto* behaviour = std::get_if<Ref<Behaviour>>(&target.data)) {
                            action.effect = RefCast<ParticleEffect>(*behaviour);
                            action.receiver = *behaviour;
                        }
                        // A behaviour target has filled both `effect` and `receiver`; the kind
                        // decides which one stays. FireTrigger keeps the receiver and needs a
                        // non-null `receiverType`; other kinds keep the effect.
                        if (actionSpec.kind == SceneEvent::ActionKind::FireTrigger) {
                            action.trigger = actionSpec.trigger;
                            action.fire = actionSpec.receiverType->trigger;
                            action.effect = {};
                        } else {
                            action.receiver = {};
                        }
                        event.AddAction(std::move(action));
                    }
                    return FieldValue(std::move(event));
                } else if constexpr (std::is_same_v<Held, std::vector<ValueSpec>>) {
                    FieldValueList list;
                    list.reserve(held.size());
                    for (const ValueSpec& item : held) {
                        list.push_back(Resolve(scope, item));
                    }
                    return FieldValue(std::move(list));
                } else {
                    // Makes a new alternative in ValueSpec fail to compile until it has a branch
                    // of its own.
                    static_assert(std::is_same_v<Held, std::shared_ptr<const ObjectSpec>>);
                    if (!held) {
                        return {};
                    }
                    // The object gets its settings before the field receives it. `base` goes along
                    // because the void pointer alone does not say what type it points to.
                    CreatedObject made = held->type->make();
                    Assign(scope, *held->type, held->settings, made.self);
                    return FieldValue(BuiltObject{std::move(made.object), held->type->base});
                }
            },
            value.data);
    }

    Context& context;
};

}  // namespace

std::vector<Node*> SceneBuilder::Build(const SceneDocument& document, Context& context, Node* parent,
                                       SceneHandle scene) {
    // Declared first so that it is destroyed last: the bookkeeping below is gone by the time the
    // scope closes.
    Context::BuildScope scope(context);
    Builder builder(context);
    Instance top;
    top.document = &document;
    std::vector<Node*> roots;
    // The roots share one Instance, so they can refer to each other's nodes by id.
    for (const NodeSpec& root : document.Roots()) {
        roots.push_back(builder.CreateNode(top, root, parent, scene).node);
    }
    builder.CreateBehaviours(top);
    builder.Configure(top);
    return roots;
}

}  // namespace Engine
