/*
 * Hands the one registry to the static Describe of eight unit components in turn; the names and
 * fields stay beside each component's own code, so a further component needs only its include and
 * a line here.
 */
#include "units/RegisterUnitTypes.h"

#include "units/Control.h"
#include "units/Mask.h"
#include "units/Movement.h"
#include "units/Ragdoll.h"
#include "units/Target.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"
#include "units/UnitSkinChanger.h"

namespace TheGame {

void RegisterUnitTypes(Engine::TypeRegistry& registry) {
    Components::Movement::Describe(registry);
    Components::Control::Describe(registry);
    Components::UnitAnimation::Describe(registry);
    Components::Mask::Describe(registry);
    Components::Target::Describe(registry);
    Components::UnitDetector::Describe(registry);
    Components::Ragdoll::Describe(registry);
    Components::UnitSkinChanger::Describe(registry);
}

}  // namespace TheGame
