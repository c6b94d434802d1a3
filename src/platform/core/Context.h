#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/ObjectTable.h"
#include "platform/diagnostics/Log.h"
#include "platform/random/Random.h"
#include "platform/reactive/MessageBus.h"
#include "platform/routines/RoutineScheduler.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/MoveLog.h"
#include "platform/scene/Node.h"
#include "platform/scene/Template.h"

namespace Engine {

/// Settings of the engine that a project keeps in its settings file.
struct EngineSettings {
    float fixedStep = 0.02f;
    float maximumStep = 0.333f;
    std::uint32_t seed = 0;
};

/// One engine: the scene, the behaviours and routines that run in it, its time, its message bus,
/// its random numbers and log, and the process-wide services of the game. Every test starts from a
/// fresh one. Step advances everything by one rendered frame.
class Context {
public:
    /// The most fixed steps one frame runs, whatever the settings: the maximum step bounds the time
    /// a frame feeds in, this the work it costs.
    static constexpr int kMaxFixedSteps = 1000;

    explicit Context(EngineSettings settings = {});
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context();

    /// The context made most recently and still alive on this thread.
    static Context& Current();
    static Context* CurrentOrNull();

    /// Runs one rendered frame:
    /// 1. game time advances; callbacks posted by background work run, in posting order;
    /// 2. pending behaviours get OnStart, in creation order;
    /// 3. fixed steps while the accumulator (fed at most the maximum step) holds one, at most
    ///    kMaxFixedSteps: every behaviour's OnFixedStep, then the fixed-step systems (physics);
    /// 4. every behaviour's OnFrame, in creation order;
    /// 5. routines waiting one frame or whose seconds have passed resume, in start order;
    /// 6. the render hook, when one is set;
    /// 7. routines waiting for the end of the frame resume; destroyed objects are freed.
    /// Behaviours created during a phase get OnStart before the next phase.
    void Step(float frameTime);

    const Clock& Time() const { return clock; }
    void SetFixedStep(float seconds) { clock.fixedStep = seconds; }
    void SetMaximumStep(float seconds) { clock.maximumStep = seconds; }

    // Scene.
    Node& CreateNode(std::string name, Node* parent = nullptr);
    template <typename T, typename... Args>
    T& AddBehaviour(Node& node, Args&&... args);
    /// Destroys a node with its subtree: its behaviours get OnDestroy and lose their routines, every
    /// handle to them reads as absent at once, every subscription bound to them ends; memory is freed
    /// at the end of the frame.
    void Destroy(Node& node);
    void Destroy(Behaviour& behaviour);
    /// Builds a template under `parent` with its root at a world position and rotation; the new
    /// behaviours get OnCreate once the whole tree exists, and OnStart before the next phase.
    ///
    /// The root's scene id becomes "<id>#<n>": the id of the template's root node (or, when it has
    /// none, the template's file name without folder and extension) and a running number counted
    /// from 1 for each such id in this context. The same instances made in the same order get the
    /// same ids in every run, so tools can name them ("bandit#3", "bandit#3/bandit_hips"). Scene
    /// files cannot hold a '#' in an id, so these never clash with a designer's.
    Node& Instantiate(const Template& source, const glm::vec3& position, const glm::quat& rotation,
                      Node* parent = nullptr);
    /// Told of every instance Instantiate makes, once it is placed and its behaviours are created.
    using InstanceObserver = std::function<void(Node& root, const Template& source)>;
    void SetInstanceObserver(InstanceObserver observer) { instanceObserver = std::move(observer); }
    const std::vector<Node*>& Roots() const { return roots; }
    /// Nodes and behaviours that exist (destroyed ones count until they are freed at the end of the
    /// frame): what a long run must keep bounded.
    std::size_t LiveObjects() const { return objects.LiveCount(); }
    /// Grows with every change of any node's placement (position, rotation, scale, parent): a cache
    /// of world positions holds while it stays the same.
    std::uint64_t PlacementVersion() const { return placementVersion; }
    /// A new list of the moves of the nodes that will watch it (Node::WatchMoves), kept as long as
    /// the context; at most kMaxMoveLogs in a context.
    MoveLog& OpenMoveLog();
    static constexpr std::size_t kMaxMoveLogs = 8;
    /// Grows whenever a node is shown, hidden, re-parented or destroyed, or a behaviour is switched
    /// on or off or destroyed: what was alive and shown holds while it stays the same.
    std::uint64_t ActivityVersion() const { return activityVersion; }
    /// Grows whenever a node or behaviour is made or destroyed, a node is re-parented, or a node's
    /// name or scene id is set: what was found by walking the tree holds while it stays the same.
    std::uint64_t StructureVersion() const { return structureVersion; }
    /// Behaviours in creation order (destroyed ones read as absent until the end of the frame).
    const std::vector<Ref<Behaviour>>& Behaviours() const { return behaviours; }
    /// The first behaviour, in creation order, that is a T and is active and enabled.
    template <typename T>
    T* FindFirstActive() const;

    /// While a BuildScope is open, new behaviours wait for OnCreate until the outermost scope closes,
    /// so that they see the whole tree they were built in.
    class BuildScope {
    public:
        explicit BuildScope(Context& context);
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;
        ~BuildScope();

    private:
        Context& context;
    };

    RoutineScheduler& Routines() { return routines; }
    MessageBus& Bus() { return bus; }
    Log& GetLog() { return log; }
    Random& GetRandom() { return random; }

    /// Queues work for the main thread's next frame (phase 1). Safe to call from any thread.
    void Post(std::function<void()> callback);
    /// Adds a system stepped after the behaviours in every fixed step (physics).
    void AddFixedStepSystem(std::function<void(float)> system);
    void SetRenderHook(std::function<void()> hook) { renderHook = std::move(hook); }

    /// The one service of type T in this context, made on first use (with this context when T can
    /// take it). Services go, in reverse order of creation, after every scene node.
    template <typename T>
    T& Service();
    template <typename T>
    T* FindService() const;

private:
    friend class Node;
    friend class Behaviour;

    void FlushPendingStarts();
    void NoteMove(Node& node, std::uint8_t watchers);
    void RunCreated(std::vector<Ref<Behaviour>> created);
    void Register(std::unique_ptr<Behaviour> behaviour, Node& node);
    void DestroySubtree(Node& node);
    void RunPosted();
    // The services' list, kept out of the templates so that each T adds only its cast and delete.
    void* FindServiceOf(const std::type_info& type) const;
    void AddService(const std::type_info& type, void* instance, void (*destroy)(void*));

    struct ServiceEntry {
        const std::type_info* info;
        std::type_index type;
        std::unique_ptr<void, void (*)(void*)> instance;
    };

    Clock clock;
    double accumulator = 0.0;
    ObjectTable objects;
    std::vector<Node*> roots;
    std::vector<Ref<Behaviour>> behaviours;
    // The behaviours that may have per-step work, in creation order: those whose hook has not yet
    // been found to be the empty one. Plain pointers: a destroyed behaviour's memory stays until
    // the end of the frame, and these lists drop it just before.
    std::vector<Behaviour*> frameHooks;
    std::vector<Behaviour*> fixedStepHooks;
    std::vector<Ref<Behaviour>> pendingStart;
    std::vector<Ref<Behaviour>> startsLeft;  // reused by every pass of FlushPendingStarts
    std::vector<Ref<Behaviour>> pendingCreate;
    // Behaviours destroyed since `behaviours` last dropped its gone ones: most frames destroy none,
    // and then the end of the frame need not walk every behaviour of the scene.
    std::size_t behavioursDestroyed = 0;
    int buildDepth = 0;
    bool pendingAdded = false;
    // The activity version at which a pass left every waiting behaviour hidden or switched off:
    // while it holds (and none was added), another pass would start nothing.
    std::uint64_t startsSettledAt = ~std::uint64_t{0};
    std::uint64_t placementVersion = 0;
    std::uint64_t activityVersion = 0;
    std::uint64_t structureVersion = 0;
    RoutineScheduler routines{clock};
    MessageBus bus;
    Log log{clock};
    Random random;
    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;
    std::vector<std::function<void(float)>> fixedStepSystems;
    std::function<void()> renderHook;
    InstanceObserver instanceObserver;
    std::map<std::string, int, std::less<>> instanceCounts;
    std::vector<ServiceEntry> services;
    std::vector<std::unique_ptr<MoveLog>> moveLogs;
    struct FirstActive {
        const std::type_info* type = nullptr;
        std::uint64_t activity = 0;
        std::size_t made = 0;
        void* found = nullptr;
    };
    mutable std::vector<FirstActive> firstActive;
};

template <typename T, typename... Args>
T& Context::AddBehaviour(Node& node, Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& behaviour = *owned;
    Register(std::move(owned), node);
    return behaviour;
}

template <typename T>
T* Context::FindFirstActive() const {
    // The answer holds while no behaviour is made (the list grows) and nothing is shown, hidden,
    // switched, re-parented or destroyed (the activity version moves).
    FirstActive* known = nullptr;
    for (FirstActive& entry : firstActive) {
        if (entry.type == &typeid(T)) {
            known = &entry;
            break;
        }
    }
    if (known != nullptr && known->activity == activityVersion && known->made == behaviours.size()) {
        return static_cast<T*>(known->found);
    }
    T* found = nullptr;
    for (const Ref<Behaviour>& ref : behaviours) {
        if (Behaviour* b = ref.Get(); b != nullptr && b->IsActiveAndEnabled()) {
            if (auto* t = dynamic_cast<T*>(b)) {
                found = t;
                break;
            }
        }
    }
    if (known == nullptr) {
        known = &firstActive.emplace_back();
        known->type = &typeid(T);
    }
    known->activity = activityVersion;
    known->made = behaviours.size();
    known->found = found;
    return found;
}

template <typename T>
T& Context::Service() {
    if (T* existing = FindService<T>()) {
        return *existing;
    }
    T* instance;
    if constexpr (std::is_constructible_v<T, Context&>) {
        instance = new T(*this);
    } else {
        instance = new T();
    }
    AddService(typeid(T), instance, [](void* p) { delete static_cast<T*>(p); });
    return *instance;
}

template <typename T>
T* Context::FindService() const {
    return static_cast<T*>(FindServiceOf(typeid(T)));
}

}  // namespace Engine
