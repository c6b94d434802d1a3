/*
 * Keeps the parameters sent to a character's controller and a record of the sends. A setter stores
 * the value through Find, which adds an unknown name, then hands a Request to Record, which stamps
 * it, counts it, keeps it if asked and tells the context's watcher. OnFrame lets the motion state
 * read the parameters and only then clears the triggers. Values and requests are separate:
 * clearing the requests leaves the parameters as they are.
 */
#include "platform/animation/Animator.h"

#include "platform/core/Context.h"

namespace Engine {

void Animator::OnCreate() {
    watch = &GetContext().Service<AnimatorWatch>();
}

// The id is the cheap first test; the name then tells apart two names with the same hash. A match
// takes on the kind of the latest send, so a name sent as a bool and then as a float reads false
// through GetBool until it is sent as a bool again. The reference holds only until another
// parameter is added, so callers write through it at once.
Animator::Parameter& Animator::Find(const AnimatorParameter& parameter, Kind kind) {
    for (Parameter& p : parameters) {
        if (p.id == parameter.Id() && p.name == parameter.Name()) {
            p.kind = kind;
            return p;
        }
    }
    Parameter& added = parameters.emplace_back();
    added.id = parameter.Id();
    added.name = parameter.Name();
    added.kind = kind;
    return added;
}

const Animator::Parameter* Animator::Find(std::string_view name) const {
    return Find(AnimatorParameter::Hash(name), name);
}

const Animator::Parameter* Animator::Find(std::uint32_t id, std::string_view name) const {
    for (const Parameter& p : parameters) {
        if (p.id == id && p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

void Animator::SetFloat(const AnimatorParameter& parameter, float value) {
    Find(parameter, Kind::Float).floatValue = value;
    Request request;
    request.kind = RequestKind::Float;
    request.name = parameter.Name();
    request.floatValue = value;
    Record(std::move(request));
}

void Animator::SetBool(const AnimatorParameter& parameter, bool value) {
    Find(parameter, Kind::Bool).boolValue = value;
    Request request;
    request.kind = RequestKind::Bool;
    request.name = parameter.Name();
    request.boolValue = value;
    Record(std::move(request));
}

void Animator::SetTrigger(const AnimatorParameter& parameter) {
    Find(parameter, Kind::Trigger).boolValue = true;
    Request request;
    request.kind = RequestKind::Trigger;
    request.name = parameter.Name();
    Record(std::move(request));
}

void Animator::ResetTrigger(std::string_view name) {
    const AnimatorParameter parameter{std::string(name)};
    // A trigger never sent before is added here too, unset, and the request is recorded all the
    // same.
    Find(parameter, Kind::Trigger).boolValue = false;
    Request request;
    request.kind = RequestKind::ResetTrigger;
    request.name = parameter.Name();
    Record(std::move(request));
}

float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Find(name);
    // A parameter last sent as another kind reads as if it had never been sent.
    return p != nullptr && p->kind == Kind::Float ? p->floatValue : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = Find(name);
    return p != nullptr && p->kind == Kind::Bool && p->boolValue;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const Parameter* p = Find(name);
    return p != nullptr && p->kind == Kind::Trigger && p->boolValue;
}

float Animator::GetFloat(const AnimatorParameter& parameter) const {
    const Parameter* p = Find(parameter.Id(), parameter.Name());
    return p != nullptr && p->kind == Kind::Float ? p->floatValue : 0.0f;
}

bool Animator::GetBool(const AnimatorParameter& parameter) const {
    const Parameter* p = Find(parameter.Id(), parameter.Name());
    return p != nullptr && p->kind == Kind::Bool && p->boolValue;
}

bool Animator::IsTriggerSet(const AnimatorParameter& parameter) const {
    const Parameter* p = Find(parameter.Id(), parameter.Name());
    return p != nullptr && p->kind == Kind::Trigger && p->boolValue;
}

void Animator::ClearRequests() {
    requests.clear();
    requestCount = 0;
}

std::vector<Animator::Request> Animator::RequestsFor(std::string_view name) const {
    std::vector<Request> found;
    for (const Request& request : requests) {
        if (request.name == name) {
            found.push_back(request);
        }
    }
    return found;
}

void Animator::Record(Request request) {
    request.controllerOn = IsOn();
    request.frame = GetContext().Time().frame;
    ++requestCount;
    // Before OnCreate (inside a build scope) the service is looked up.
    const AnimatorWatch* told = watch != nullptr ? watch : GetContext().FindService<AnimatorWatch>();
    // Without the service the default number is kept and nobody is told.
    const std::size_t kept = told != nullptr ? told->KeptRequests() : kKeptRequests;
    if (kept == 0) {
        // Drops what was held before the count was set to 0.
        requests.clear();
        if (told != nullptr) {
            told->Tell(*this, request);
        }
        return;
    }
    requests.push_back(std::move(request));
    // A loop, because the count may have been lowered: with 10 held and a new count of 4, the push
    // makes 11 and seven go. The newest stays, as kept is at least 1 here, so back() is the
    // request just recorded.
    while (requests.size() > kept) {
        requests.pop_front();
    }
    if (told != nullptr) {
        told->Tell(*this, requests.back());
    }
}

void Animator::OnFrame(float frameTime) {
    // The controller's evaluation of this frame moves it between its states, then consumes the
    // triggers it has seen.
    motion.Evaluate(*this, frameTime);
    for (Parameter& p : parameters) {
        if (p.kind == Kind::Trigger) {
            p.boolValue = false;
        }
    }
}

}  // namespace Engine
