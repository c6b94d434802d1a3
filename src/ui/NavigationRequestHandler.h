#pragma once

// Keeps the level's navigation surface in step with its stage tiles: every tile that opens or closes
// asks for a rebuild, so the bandits walk where the ground now lets them.
#include "platform/core/Ref.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/scene/Behaviour.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Other {

/// Each RecalculateNavigationRequest starts one background update of `navigation` (requests are not
/// merged); the update takes effect a fixed number of frames later, as the surface says. The
/// subscription is made when the behaviour is created and ends with it.
class NavigationRequestHandler : public Engine::Behaviour {
public:
    NavigationRequestHandler() = default;
    explicit NavigationRequestHandler(Engine::Ref<Engine::NavigationSurface> navigation)
        : navigation(navigation) {}

    /// Requests handled so far.
    int Requests() const { return requests; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnCreate() override;

private:
    void Recalculate();

    Engine::Ref<Engine::NavigationSurface> navigation;
    int requests = 0;
};

}  // namespace TheGame::Other
