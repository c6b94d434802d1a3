/*
 * Drives coroutines through shared records. Start runs a routine to its first wait, and the
 * awaiter writes into the record what it waits for; the two phase methods later find the records
 * that are due and pass them to Resume. Finish destroys the coroutine but leaves its record in the
 * list until Compact, so indexes hold while a pass runs.
 */
#include "platform/routines/RoutineScheduler.h"

#include <algorithm>

#include "platform/core/Clock.h"
#include "platform/scene/Behaviour.h"

namespace Engine {

namespace {
// Waits in seconds compare against an accumulated sum of frame times.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return {};
    }
    if (!owner.IsAlive()) {
        // Release has given up the Routine's ownership, so the frame must be destroyed by hand
        // here.
        handle.destroy();  // a behaviour being destroyed starts nothing: its routine never runs
        return {};
    }
    auto state = std::make_shared<RoutineState>();
    state->handle = handle;
    state->current = handle;
    state->ownerIdentity = &owner;
    state->clock = &clock;
    handle.promise().state = state.get();
    // The record is linked to the promise and listed before the first step, as awaiters write
    // through that link and the step itself may stop its owner's routines.
    routines.push_back(state);
    Resume(state);
    return RoutineHandle(this, state);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    // Cleared first, because the awaiter reached during resume sets the next wait.
    state->wait = WaitKind::None;
    state->until = nullptr;
    state->running = true;
    state->current.resume();
    state->running = false;
    // Tests the outermost routine: a child that ends hands control to its parent within the same
    // resume.
    if (state->handle.done() || state->stopRequested || state->error) {
        std::exception_ptr error = std::exchange(state->error, nullptr);
        // Finishing comes before the rethrow, so the routine's locals are gone when the caller
        // sees the exception.
        Finish(*state);
        if (error) {
            std::rethrow_exception(error);
        }
        return;
    }
    state->waitFrame = clock.frame;
    if (state->wait == WaitKind::Seconds) {
        state->wakeTime = clock.time + state->waitSeconds;
    }
}

void RoutineScheduler::Stop(RoutineState& state) {
    if (state.finished) {
        return;
    }
    if (state.running) {
        state.stopRequested = true;  // takes effect when it next suspends
        return;
    }
    Finish(state);
}

void RoutineScheduler::Finish(RoutineState& state) {
    if (state.finished) {
        return;
    }
    // Marked before the frame is destroyed, so a destructor that stops this routine again returns
    // early.
    state.finished = true;
    state.current = {};
    state.until = nullptr;
    std::coroutine_handle<> handle = std::exchange(state.handle, {});
    handle.destroy();  // runs the destructors of the routine's locals, and of every child it waits for
}

void RoutineScheduler::StopAllOf(const Behaviour& owner) {
    const std::size_t count = routines.size();
    // Destructors may start routines and make the vector reallocate, hence the index and the
    // shared copy.
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<RoutineState> state = routines[i];
        if (state->ownerIdentity == &owner) {
            Stop(*state);
        }
    }
}

void RoutineScheduler::StopAll() {
    // The size is read anew on each pass, so routines started by those destructors are finished
    // too.
    for (std::size_t i = 0; i < routines.size(); ++i) {
        std::shared_ptr<RoutineState> state = routines[i];
        state->running = false;
        Finish(*state);
    }
    routines.clear();
}

void RoutineScheduler::ResumeWaiting() {
    const std::size_t count = routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<RoutineState> state = routines[i];
        // A wait begun in frame 5 is first looked at in frame 6, even WaitSeconds(0).
        if (state->finished || state->waitFrame >= clock.frame) {
            continue;
        }
        const bool due = state->wait == WaitKind::NextFrame ||
                         (state->wait == WaitKind::Seconds && clock.time + kTimeEpsilon >= state->wakeTime) ||
                         (state->wait == WaitKind::Until && state->until());
        if (due) {
            Resume(state);
        }
    }
}

void RoutineScheduler::ResumeEndOfFrame() {
    // Routines added during the pass lie beyond this count and are left for a later call.
    const std::size_t count = routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<RoutineState> state = routines[i];
        if (state->finished || state->wait != WaitKind::EndOfFrame) {
            continue;
        }
        Resume(state);
    }
}

void RoutineScheduler::Compact() {
    std::erase_if(routines, [](const std::shared_ptr<RoutineState>& s) { return s->finished; });
}

std::size_t RoutineScheduler::RunningCount() const {
    return static_cast<std::size_t>(
        std::count_if(routines.begin(), routines.end(), [](const auto& s) { return !s->finished; }));
}

void RoutineHandle::Stop() {
    // The lock fails once the record is dropped, and the scheduler pointer is then not used.
    if (auto s = state.lock(); s && scheduler != nullptr) {
        scheduler->Stop(*s);
    }
}

bool RoutineHandle::Running() const {
    auto s = state.lock();
    // A requested stop already counts as not running, though the current step may still be going
    // on.
    return s && !s->finished && !s->stopRequested;
}

}  // namespace Engine
