/*
 * Makes units in batches on a disc around its node and starts the next batch when enough of them
 * have died. OnInit either fills at once or waits for the first arrest. Respawn makes the
 * instances, Bind hooks each one's health a frame end later, and OnKill counts the deaths up to
 * the batch size. The end of a batch leads to a delayed Respawn or, for a tutorial spawn, to a
 * message and the component's disabling. Apart from that, a ground check at the start writes to
 * the log and changes nothing else.
 */
#include "combat/Spawn.h"

#include <fmt/format.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include "combat/Health.h"
#include "framework/Messages.h"
#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "platform/core/Context.h"
#include "platform/navigation/Navigation.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"

namespace TheGame::Components {

void Spawn::OnInit() {
    StartRoutine(CheckGround());
    Data::Data& data = Data::DataManager::Current(GetContext());
    // A tutorial spawn in a game whose tutorial is already completed falls through and waits for
    // the arrest flag like the others.
    if (isTutorialSpawn && !data.tutorialCompleted.Value()) {
        Respawn();
        return;
    }
    Subscribe(
        data.firstArrested, [this](const bool&) { Respawn(); },
        [](const bool& arrested) { return arrested; });
}

void Spawn::Respawn() {
    Engine::Node* own = ViewNode();
    if (own == nullptr || count < 1) {
        return;
    }
    if (!unitTemplate) {
        Warn("has no bandit template; it makes nobody");
        return;
    }
    Engine::Context& context = GetContext();
    for (int i = 0; i < count; ++i) {
        const glm::vec2 point = context.GetRandom().InsideUnitCircle();
        const glm::vec3 spawn = own->Position();
        // The random point is scaled by the radius on the ground plane, and the height stays the
        // spawn's own. With radius 4 and the spawn at (10, 0, 10), a point of (0.5, -0.5) gives
        // (12, 0, 8).
        const glm::vec3 position(spawn.x + point.x * radius, spawn.y, spawn.z + point.y * radius);
        // glm's quaternion constructor takes w first, so these values mean no rotation.
        Engine::Node& made =
            context.Instantiate(*unitTemplate, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), own);
        // Bind gets a reference it can test, not the node itself, because the instance may be
        // destroyed before the frame ends.
        StartRoutine(Bind(Engine::NodeRef(&made)));
    }
}

Engine::Routine Spawn::Bind(Engine::NodeRef instance) {
    co_await Engine::EndOfFrame();
    Engine::Node* node = instance.Get();
    if (node == nullptr) {
        co_return;  // gone before it could register
    }
    const auto* view = node->GetBehaviour<Objects::ObjectView>();
    Models::Model* model = view != nullptr ? view->GetModel() : nullptr;
    Health* health = nullptr;
    // A unit turned away here adds nothing to killed, while OnKill still needs count deaths to end
    // the batch.
    if (model == nullptr || !model->TryGet(health)) {
        // A hidden instance registers when it is first shown; it is not counted either way.
        if (node->ActiveInHierarchy()) {
            Warn(view == nullptr ? "makes instances without a view; their deaths are not counted"
                                 : "makes units without a Health; their deaths are not counted");
        }
        co_return;
    }
    // Links that have ended are dropped before a new one is added, so the list does not grow with
    // every batch.
    std::erase_if(bandits, [](const Engine::ScopedSubscription& link) { return !link.Active(); });
    // The filter lets through the change to 0 alone, and Health notifies nobody when a dead unit
    // is hit again, so further blows on a body are not counted as kills.
    bandits.emplace_back(health->CurrentHealth.Subscribe(
        Engine::Ref<Engine::Object>(node), [this](const int&) { OnKill(); },
        [](const int& value) { return value == 0; }));
}

// Runs inside the killing punch. With a count of 3, the first two deaths return early; the third
// ends the batch and sets the tally back to 0 for the next one.
void Spawn::OnKill() {
    ++killed;
    if (killed < count) {
        return;
    }
    if (isTutorialSpawn) {
        GetContext().Bus().Publish(Messages::NavigateToPolice{});
        Disable();
    } else {
        StartRoutine(CallRespawn());
    }
    killed = 0;
}

Engine::Routine Spawn::CallRespawn() {
    co_await Engine::WaitSeconds(kRespawnDelay);
    Respawn();
}

Engine::Routine Spawn::CheckGround() {
    // The surfaces are built by the end of the level's first frame.
    co_await Engine::EndOfFrame();
    Engine::Node* own = ViewNode();
    Engine::Navigation& navigation = GetContext().Service<Engine::Navigation>();
    if (own == nullptr || navigation.Surfaces().empty()) {
        co_return;  // a level without walkable ground to check against
    }
    // The centre and eight points of the rim: where a bandit can stand, with room for his body.
    const glm::vec3 centre = own->Position();
    // The last index stands for the centre and the ones before it go round the rim. With eight
    // samples, index 0 lies at +z, index 2 (a quarter turn) at +x, and index 8 is the centre.
    for (int i = 0; i <= kGroundSamples; ++i) {
        const float angle = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(kGroundSamples);
        const glm::vec3 point = i == kGroundSamples
                                    ? centre
                                    : centre + glm::vec3(std::sin(angle), 0.0f, std::cos(angle)) * radius;
        glm::vec3 nearest(0.0f);
        // The surface is tested first, since nearest means something only when one was found. The
        // distance leaves out height, so a spawn point somewhat above or below its ground can
        // still pass.
        const bool onGround =
            navigation.SurfaceNear(point, &nearest) != nullptr &&
            glm::distance(glm::vec2(nearest.x, nearest.z), glm::vec2(point.x, point.z)) <= kGroundTolerance;
        if (!onGround) {
            GetContext().GetLog().Write(fmt::format(
                "spawn point \"{}\": its disc (radius {}) reaches off the walkable ground or into "
                "a collider at ({:.1f}, {:.1f}, {:.1f}); bandits made there may stand where nobody can reach",
                own->SceneId().empty() ? own->Name() : own->SceneId(), radius, point.x, point.y, point.z));
            // The first bad point ends the check, so a spawn writes at most one such line.
            co_return;
        }
    }
}

void Spawn::Warn(const std::string& problem) {
    // The flag is set and its old value tested in one step. It is shared by all the problems, so
    // the first one reported silences the rest for this component.
    if (std::exchange(warned, true)) {
        return;
    }
    const Engine::Node* own = ViewNode();
    const std::string name = own == nullptr           ? std::string("?")
                             : own->SceneId().empty() ? own->Name()
                                                      : own->SceneId();
    GetContext().GetLog().Write("spawn point \"" + name + "\" " + problem);
}

void Spawn::Describe(Engine::TypeRegistry& registry) {
    // A count of 0 is allowed and makes nobody. Scene data must name a template, yet Respawn still
    // tests for one before using it.
    registry.Component<Spawn>("Spawn")
        .Field("radius", &Spawn::radius)
        .Doc("Bandits stand at most this far from the point; keep the whole disc on walkable ground.")
        .Range(0.0, 1e4)
        .Field("count", &Spawn::count)
        .Doc("Bandits a batch makes; the next batch comes after the last of them is beaten.")
        .Range(0, 1000)
        .Field("unitTemplate", &Spawn::unitTemplate)
        .Doc("The bandit's template.")
        .Required()
        .Field("isTutorialSpawn", &Spawn::isTutorialSpawn)
        .Doc("Fills at once in a fresh game and sends the player to the police when beaten.");
}

}  // namespace TheGame::Components
