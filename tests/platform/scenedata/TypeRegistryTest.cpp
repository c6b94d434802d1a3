/*
 * Checks what a type registry records when C++ types describe their fields to it, and how it
 * answers afterwards. Each test builds a registry of its own, registers local types or engine
 * behaviours, then reads back kinds, defaults, problems or name suggestions, so no state passes
 * between tests. Rules such as Range and Required are chained after a Field and bind to that
 * field. References between types are judged when Problems() is asked, not while a type is being
 * registered.
 */
#include <gtest/gtest.h>

#include "framework/Component.h"
#include "platform/render/ParticleEffect.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Button.h"

namespace {
namespace THEGAME_FILE_ID {

enum class Kind { Hero = 0, Bandit = 1, Police = 2 };

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
};

// Its five fields cover a float, a list of enums, a behaviour reference, a list of structs and an
// int. The tests address them by index in the order Describe names them, so moving a Field call
// shifts those indexes.
class Sensor : public TheGame::Components::Component {
public:
    static void Describe(Engine::TypeRegistry& registry) {
        registry.Component<Sensor>("Sensor")
            .Field("radius", &Sensor::radius)
            .Field("kinds", &Sensor::kinds)
            .Range(0, 2)
            .Field("effect", &Sensor::effect)
            .Field("curve", &Sensor::curve)
            .Field("count", &Sensor::count)
            .Required();
    }

    float radius = 3.5f;
    // Bandit is 1, so a default read back as 1 can't be mistaken for a zeroed value.
    std::vector<Kind> kinds{Kind::Bandit};
    Engine::Ref<Engine::ParticleEffect> effect;
    std::vector<Keyframe> curve;
    int count = 7;

protected:
    void OnInit() override {}
};

struct Unregistered {
    int x = 0;
};

class Holder : public Engine::Behaviour {
public:
    Unregistered value;
    std::vector<std::shared_ptr<TheGame::Components::Component>> parts;
};

// Keyframe is registered after the Sensor whose curve uses it, yet Problems() ends up empty: the
// order of registration is free.
TEST(TypeRegistry, FieldsKeepTheirKindsDefaultsAndRules) {
    Engine::TypeRegistry registry;
    Sensor::Describe(registry);
    registry.Struct<Keyframe>("Keyframe").Field("time", &Keyframe::time).Field("value", &Keyframe::value);

    auto sensor = registry.Find("Sensor");
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->category, Engine::TypeCategory::Component);
    EXPECT_EQ(sensor->base, std::type_index(typeid(TheGame::Components::Component)));
    ASSERT_EQ(sensor->fields.size(), 5u);
    EXPECT_EQ(sensor->fields[0].type.kind, Engine::FieldKind::Float);
    EXPECT_EQ(sensor->fields[1].type.kind, Engine::FieldKind::List);
    EXPECT_EQ(sensor->fields[1].type.element->kind, Engine::FieldKind::Enum);
    // Range(0, 2) follows a list field, so the limit lands on the element type, not on the list.
    EXPECT_EQ(sensor->fields[1].type.element->max, 2.0);
    EXPECT_EQ(sensor->fields[2].type.kind, Engine::FieldKind::Behaviour);
    EXPECT_EQ(sensor->fields[3].type.element->kind, Engine::FieldKind::Struct);
    EXPECT_FALSE(sensor->fields[0].required);
    EXPECT_TRUE(sensor->fields[4].required);
    // With no Range given, an int field is limited by what an int can hold.
    EXPECT_EQ(sensor->fields[4].type.max, static_cast<double>(std::numeric_limits<int>::max()));

    // Defaults come in field order and in wide types: the float 3.5 as a double, Kind::Bandit as
    // the 64-bit integer 1, count as 7.
    const std::vector<Engine::FieldValue> defaults = sensor->defaults();
    EXPECT_EQ(std::get<double>(defaults[0].data), 3.5);
    const auto& kinds = std::get<Engine::FieldValueList>(defaults[1].data);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(kinds[0].data), 1);
    EXPECT_EQ(std::get<std::int64_t>(defaults[4].data), 7);
    EXPECT_TRUE(registry.Problems().empty());
}

TEST(TypeRegistry, ABehaviourReferenceAcceptsItsTypeAndDerivedTypesOnly) {
    Engine::TypeRegistry registry;
    registry.Behaviour<Engine::ParticleEffect>("ParticleEffect");
    registry.Behaviour<Engine::Button>("Button");
    const Engine::ValueType effectRef = Engine::ValueTraits<Engine::Ref<Engine::ParticleEffect>>::Type();
    const Engine::ValueType anyRef = Engine::ValueTraits<Engine::Ref<Engine::Behaviour>>::Type();

    EXPECT_TRUE(effectRef.accepts(registry.Find("ParticleEffect")->thrower));
    EXPECT_FALSE(effectRef.accepts(registry.Find("Button")->thrower));
    EXPECT_TRUE(anyRef.accepts(registry.Find("Button")->thrower));
}

TEST(TypeRegistry, ReportsUnregisteredStructsAndComponentBases) {
    Engine::TypeRegistry registry;
    // Neither Unregistered nor a component deriving from the parts' base is known to this
    // registry, so each field yields one problem, in field order.
    registry.Behaviour<Holder>("Holder").Field("value", &Holder::value).Field("parts", &Holder::parts);
    const std::vector<std::string> problems = registry.Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("Holder.value"), std::string::npos);
    EXPECT_NE(problems[1].find("Holder.parts"), std::string::npos);
}

TEST(TypeRegistry, RegisteringAgainStartsOverAndOneNameCannotServeTwoTypes) {
    Engine::TypeRegistry registry;
    Sensor::Describe(registry);
    // Describing twice must leave 5 fields, not 10, and one type.
    Sensor::Describe(registry);
    EXPECT_EQ(registry.Find("Sensor")->fields.size(), 5u);
    EXPECT_EQ(registry.Types().size(), 1u);
    EXPECT_THROW(registry.Behaviour<Engine::Button>("Sensor"), std::logic_error);
}

TEST(TypeRegistry, SuggestsTheClosestNameForASlipOfTheKeys) {
    Engine::TypeRegistry registry;
    registry.Behaviour<Engine::ParticleEffect>("ParticleEffect");
    registry.Behaviour<Engine::Button>("Button");
    // One missing letter or a different case still finds the name; a word close to nothing gives
    // an empty string.
    EXPECT_EQ(registry.Suggest("ParticleEfect"), "ParticleEffect");
    EXPECT_EQ(registry.Suggest("button"), "Button");
    EXPECT_EQ(registry.Suggest("Skyscraper"), "");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
