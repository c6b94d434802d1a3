#include "platform/core/Context.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/scene/NodeList.h"

namespace Engine {

namespace {
// Live contexts of this thread, oldest first; the newest is current. A context may end out of
// order, so each removes itself from wherever it stands.
thread_local std::vector<Context*> liveContexts;
// The accumulator holds sums of float frame times; a step that is due within this is run.
constexpr double kStepEpsilon = 1e-7;

/// Gives back the room of a list that once held far more than it holds now (a whole level's new
/// behaviours at its load, most of which turn out to have no per-step work), so that a level does
/// not keep lists as long as its count of behaviours for nothing. A list that shrinks a little keeps
/// its room: one that grows and shrinks every frame is not made anew each time.
template <typename T>
void ReleaseSpare(std::vector<T>& list) {
    if (list.capacity() > 4 * list.size() + 256) {
        list.shrink_to_fit();
    }
}
}  // namespace

Context::Context(EngineSettings settings) {
    clock.fixedStep = settings.fixedStep;
    clock.maximumStep = settings.maximumStep;
    random.Seed(settings.seed);
    liveContexts.push_back(this);
}

Context::~Context() {
    // Scene first: behaviours are told, routines end, then memory goes; services last.
    while (!roots.empty()) {
        Destroy(*roots.back());
    }
    routines.StopAll();
    objects.FreeDestroyed();
    while (!services.empty()) {
        services.pop_back();
    }
    std::erase(liveContexts, this);
}

Context& Context::Current() {
    assert(!liveContexts.empty() && "no engine context exists");
    return *liveContexts.back();
}

Context* Context::CurrentOrNull() {
    return liveContexts.empty() ? nullptr : liveContexts.back();
}

Node& Context::CreateNode(std::string name, Node* parent) {
    auto* node = static_cast<Node*>(objects.Insert(std::make_unique<Node>(*this, std::move(name))));
    ++structureVersion;
    roots.push_back(node);
    if (parent != nullptr) {
        node->SetParent(parent, false);
    }
    return *node;
}

void Context::Register(std::unique_ptr<Behaviour> owned, Node& node) {
    auto* behaviour = static_cast<Behaviour*>(objects.Insert(std::move(owned)));
    behaviour->node = &node;
    ++structureVersion;
    if (node.destroying) {
        // A node on its way out takes no new behaviours: this one is absent at once and never runs.
        behaviour->destroying = true;
        objects.Retire(*behaviour);
        log.Write("a behaviour was added to node \"" + node.Name() + "\" while it is being destroyed");
        return;
    }
    node.behaviours.push_back(behaviour);
    ++node.behavioursVersion;
    Ref<Behaviour> ref(behaviour);
    behaviours.push_back(ref);
    frameHooks.push_back(behaviour);
    fixedStepHooks.push_back(behaviour);
    pendingStart.push_back(ref);
    pendingAdded = true;
    if (buildDepth > 0) {
        pendingCreate.push_back(ref);
    } else {
        behaviour->OnCreate();
    }
}

Context::BuildScope::BuildScope(Context& owner) : context(owner) {
    ++context.buildDepth;
}

Context::BuildScope::~BuildScope() {
    if (--context.buildDepth == 0) {
        context.RunCreated(std::exchange(context.pendingCreate, {}));
    }
}

void Context::RunCreated(std::vector<Ref<Behaviour>> created) {
    for (const Ref<Behaviour>& ref : created) {
        if (Behaviour* b = ref.Get()) {
            b->OnCreate();
        }
    }
}

Node& Context::Instantiate(const Template& source, const glm::vec3& position, const glm::quat& rotation,
                           Node* parent) {
    Node* made = nullptr;
    {
        BuildScope scope(*this);
        Node& root = source.Build(*this, parent);
        root.SetPosition(position);
        root.SetRotation(rotation);
        std::string base = root.SceneId();
        if (base.empty()) {
            base = std::filesystem::path(source.Name()).stem().string();
        }
        if (base.empty()) {
            base = "instance";
        }
        const int number = ++instanceCounts[base];
        root.SetSceneId(base + "#" + std::to_string(number));
        made = &root;
    }
    if (instanceObserver) {
        instanceObserver(*made, source);
    }
    return *made;
}

void Context::Destroy(Node& node) {
    if (node.destroying) {
        return;
    }
    ++activityVersion;
    ++structureVersion;
    // Tell every behaviour of the subtree while the whole subtree still exists.
    std::vector<Node*> subtree{&node};
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        subtree[i]->destroying = true;
        for (Node* child : subtree[i]->children) {
            subtree.push_back(child);
        }
    }
    for (Node* n : subtree) {
        if (n->moveWatchers != 0) {
            // The logs that watch it could name it after it is freed.
            for (const auto& log : moveLogs) {
                if ((n->moveWatchers & log->bit) != 0) {
                    log->Lose();
                }
            }
        }
        for (Behaviour* b : std::vector<Behaviour*>(n->behaviours)) {
            Destroy(*b);
        }
    }
    if (node.parent != nullptr) {
        RemoveNode(node.parent->children, &node);
        node.parent = nullptr;
        node.ForgetRotation();  // its rotation is its own now
    } else {
        RemoveNode(roots, &node);
    }
    for (Node* n : subtree) {
        objects.Retire(*n);
    }
}

MoveLog& Context::OpenMoveLog() {
    if (moveLogs.size() >= kMaxMoveLogs) {
        throw std::logic_error("a context keeps at most " + std::to_string(kMaxMoveLogs) + " move logs");
    }
    auto log = std::make_unique<MoveLog>();
    log->bit = static_cast<std::uint8_t>(1u << moveLogs.size());
    moveLogs.push_back(std::move(log));
    return *moveLogs.back();
}

void Context::NoteMove(Node& node, std::uint8_t watchers) {
    for (const auto& log : moveLogs) {
        if ((watchers & log->bit) != 0) {
            log->Note(node);
        }
    }
}

void Context::Destroy(Behaviour& behaviour) {
    if (behaviour.destroying) {
        return;
    }
    behaviour.destroying = true;
    ++behavioursDestroyed;
    ++activityVersion;
    ++structureVersion;
    routines.StopAllOf(behaviour);
    behaviour.OnDestroy();  // routines it starts now are refused
    std::erase(behaviour.node->behaviours, &behaviour);
    ++behaviour.node->behavioursVersion;
    objects.Retire(behaviour);
}

void Context::Post(std::function<void()> callback) {
    std::lock_guard lock(postedMutex);
    posted.push_back(std::move(callback));
}

void Context::RunPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(postedMutex);
        batch.swap(posted);
    }
    for (auto& callback : batch) {
        callback();
    }
}

void Context::AddFixedStepSystem(std::function<void(float)> system) {
    fixedStepSystems.push_back(std::move(system));
}

void Context::FlushPendingStarts() {
    // A start may create behaviours; they start in this same flush.
    while (pendingAdded) {
        pendingAdded = false;
        const std::uint64_t seen = activityVersion;
        std::vector<Ref<Behaviour>> waiting = std::exchange(pendingStart, std::move(startsLeft));
        pendingStart.clear();
        std::vector<Ref<Behaviour>> stillWaiting;
        for (const Ref<Behaviour>& ref : waiting) {
            Behaviour* b = ref.Get();
            if (b == nullptr) {
                continue;
            }
            if (!b->IsActiveAndEnabled()) {
                stillWaiting.push_back(ref);  // hidden ones start when first shown
                continue;
            }
            b->started = true;
            b->OnStart();
        }
        // Keep creation order: older waiting ones before those added during this pass.
        stillWaiting.insert(stillWaiting.end(), pendingStart.begin(), pendingStart.end());
        pendingStart = std::move(stillWaiting);
        waiting.clear();
        ReleaseSpare(waiting);
        startsLeft = std::move(waiting);
        // Nothing was shown, switched on or re-parented during the pass: every one still waiting
        // was seen hidden in this very state.
        startsSettledAt = !pendingAdded && activityVersion == seen ? seen : ~std::uint64_t{0};
    }
}

void Context::Step(float frameTime) {
    ++clock.frame;
    clock.frameTime = frameTime;
    clock.time += static_cast<double>(frameTime);

    RunPosted();
    // Hidden behaviours shown (or switched on) since the last frame may start now: anything that
    // can make one active moves the activity version.
    if (activityVersion != startsSettledAt) {
        pendingAdded = true;
    }
    FlushPendingStarts();

    accumulator += static_cast<double>(std::min(frameTime, clock.maximumStep));
    const double fixedStep = static_cast<double>(clock.fixedStep);
    for (int steps = 0; fixedStep > 0.0 && accumulator + kStepEpsilon >= fixedStep; ++steps) {
        if (steps == kMaxFixedSteps) {
            accumulator = 0.0;  // a fixed step far shorter than the frame: the rest of the time is dropped
            break;
        }
        accumulator -= fixedStep;
        // Those added during the pass wait for the next one, as they have not started yet.
        const std::size_t count = fixedStepHooks.size();
        for (std::size_t i = 0; i < count; ++i) {
            Behaviour* b = fixedStepHooks[i];
            if (b->fixedStepHook && b->started && b->IsActiveAndEnabled()) {
                b->OnFixedStep(clock.fixedStep);
            }
        }
        for (auto& system : fixedStepSystems) {
            system(clock.fixedStep);
        }
        FlushPendingStarts();
    }

    const std::size_t count = frameHooks.size();
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = frameHooks[i];
        if (b->frameHook && b->started && b->IsActiveAndEnabled()) {
            b->OnFrame(frameTime);
        }
    }
    FlushPendingStarts();

    routines.ResumeWaiting();
    FlushPendingStarts();

    if (renderHook) {
        renderHook();
    }

    routines.ResumeEndOfFrame();
    FlushPendingStarts();

    routines.Compact();
    // A destructor run here may destroy further objects: the lists let go of them before their
    // memory goes, batch by batch.
    do {
        std::erase_if(frameHooks, [](const Behaviour* b) { return b->destroying || !b->frameHook; });
        std::erase_if(fixedStepHooks, [](const Behaviour* b) { return b->destroying || !b->fixedStepHook; });
        if (behavioursDestroyed > 0) {
            behavioursDestroyed = 0;
            std::erase_if(behaviours, [](const Ref<Behaviour>& ref) { return !ref.Alive(); });
        }
    } while (objects.FreeRetiredBatch());
    ReleaseSpare(frameHooks);
    ReleaseSpare(fixedStepHooks);
    ReleaseSpare(behaviours);
}

void* Context::FindServiceOf(const std::type_info& type) const {
    // Asked often (every label's text, every animator request): the same type's description is
    // nearly always the very same object, and comparing types otherwise compares their names.
    for (const ServiceEntry& entry : services) {
        if (entry.info == &type) {
            return entry.instance.get();
        }
    }
    for (const ServiceEntry& entry : services) {
        if (entry.type == std::type_index(type)) {
            return entry.instance.get();
        }
    }
    return nullptr;
}

void Context::AddService(const std::type_info& type, void* instance, void (*destroy)(void*)) {
    // Owned before the list grows, so that a failed push deletes the instance.
    std::unique_ptr<void, void (*)(void*)> owned(instance, destroy);
    services.push_back(ServiceEntry{&type, std::type_index(type), std::move(owned)});
}

}  // namespace Engine
