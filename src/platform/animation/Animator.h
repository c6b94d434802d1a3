#pragma once

// A character's animation controller: the named float, bool and trigger parameters that its authored
// states and transitions read. Headless runs pose nothing, so it records every request it is sent,
// in order, for tests and the trace to observe.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorParameter.h"
#include "platform/animation/MotionState.h"
#include "platform/scene/Behaviour.h"

namespace Engine {

class AnimatorWatch;

/// An animation controller on a character's node. Switched on and off with SetEnabled: while off it
/// stops driving the pose (a ragdoll takes over), yet every parameter sent to it is still taken and
/// recorded. A parameter name it was never sent before is taken as a new parameter.
///
/// A trigger stays set until the controller next evaluates, at the end of its rendered frame while
/// it is on; firing it twice before that is two requests and one set trigger.
class Animator : public Behaviour {
public:
    enum class RequestKind { Float, Bool, Trigger, ResetTrigger };

    /// One request as the controller received it.
    struct Request {
        RequestKind kind = RequestKind::Float;
        std::string name;
        float floatValue = 0.0f;
        bool boolValue = false;
        /// Whether the controller was on when the request came.
        bool controllerOn = true;
        /// The frame it came in.
        std::uint64_t frame = 0;

        bool operator==(const Request& other) const = default;
    };

    /// How many of the most recent requests each animator keeps in Requests() when its context
    /// asks it to keep them (AnimatorWatch::SetKeptRequests; tests do, the game keeps none); older
    /// ones are dropped (RequestCount() still counts them). About a second of a unit's requests;
    /// a full history is the watcher's to keep.
    static constexpr std::size_t kKeptRequests = 128;

    void SetFloat(const AnimatorParameter& parameter, float value);
    void SetFloat(std::string_view name, float value) {
        SetFloat(AnimatorParameter(std::string(name)), value);
    }
    void SetBool(const AnimatorParameter& parameter, bool value);
    void SetBool(std::string_view name, bool value) { SetBool(AnimatorParameter(std::string(name)), value); }
    void SetTrigger(const AnimatorParameter& parameter);
    void SetTrigger(std::string_view name) { SetTrigger(AnimatorParameter(std::string(name))); }
    void ResetTrigger(std::string_view name);

    /// Current values; 0, false and unset for parameters never sent. Through an AnimatorParameter,
    /// without hashing the name again (the evaluation reads a few every frame).
    float GetFloat(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    bool IsTriggerSet(std::string_view name) const;
    float GetFloat(const AnimatorParameter& parameter) const;
    bool GetBool(const AnimatorParameter& parameter) const;
    bool IsTriggerSet(const AnimatorParameter& parameter) const;

    /// On: the controller drives the pose.
    bool IsOn() const { return Enabled(); }
    /// The state the controller's evaluations have put the character in (the pose to draw while it
    /// is on); it holds still while the controller is off.
    const MotionState& Motion() const { return motion; }

    /// The kept requests, oldest first.
    const std::deque<Request>& Requests() const { return requests; }
    /// Every request received since creation or the last ClearRequests.
    std::uint64_t RequestCount() const { return requestCount; }
    void ClearRequests();
    /// The kept requests for one parameter name, oldest first.
    std::vector<Request> RequestsFor(std::string_view name) const;

    /// Told of every request of every animator of a context (the runner's trace); set on the
    /// context's AnimatorWatch service.
    using Watcher = std::function<void(const Animator& animator, const Request& request)>;

protected:
    void OnCreate() override;
    void OnFrame(float frameTime) override;

private:
    enum class Kind { Float, Bool, Trigger };
    struct Parameter {
        std::uint32_t id = 0;
        std::string name;
        Kind kind = Kind::Float;
        float floatValue = 0.0f;
        bool boolValue = false;
    };

    Parameter& Find(const AnimatorParameter& parameter, Kind kind);
    const Parameter* Find(std::string_view name) const;
    const Parameter* Find(std::uint32_t id, std::string_view name) const;
    void Record(Request request);

    std::vector<Parameter> parameters;
    MotionState motion;
    std::deque<Request> requests;
    std::uint64_t requestCount = 0;
    // The context's service, taken in OnCreate; a context keeps its services until after its last
    // behaviour is gone.
    const AnimatorWatch* watch = nullptr;
};

/// The context's one watcher of animator requests (`context.Service<AnimatorWatch>()`), and how
/// many requests each of its animators keeps.
class AnimatorWatch {
public:
    void SetWatcher(Animator::Watcher next) { watcher = std::move(next); }
    void Tell(const Animator& animator, const Animator::Request& request) const {
        if (watcher) {
            watcher(animator, request);
        }
    }

    /// 0, at first, keeps none: a game that nobody inspects afterwards (the runner's trace hears
    /// every request through the watcher) need not hold any, and a crowd of ten thousand would
    /// hold some 80 MB of them. Takes effect at each animator's next request.
    std::size_t KeptRequests() const { return keptRequests; }
    void SetKeptRequests(std::size_t count) { keptRequests = count; }

private:
    Animator::Watcher watcher;
    std::size_t keptRequests = 0;
};

}  // namespace Engine
