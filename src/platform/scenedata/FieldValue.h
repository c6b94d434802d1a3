#pragma once

// A scene setting's value as the scene loader hands it to a field: checked, with every reference
// already resolved to a live handle.

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/animation/FloatCurve.h"
#include "platform/core/Ref.h"
#include "platform/render/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Node.h"
#include "platform/scene/Template.h"
#include "platform/scenedata/SceneEvent.h"

namespace Engine {

/// A component or struct the loader made for a field, held as a pointer to `type` (the list's base
/// for components, the struct itself for structs).
struct BuiltObject {
    std::shared_ptr<void> object;
    std::type_index type = typeid(void);
};

struct FieldValue;
using FieldValueList = std::vector<FieldValue>;

/// One value: integers and enums as int64, numbers as double, references as handles.
struct FieldValue {
    using Storage = std::variant<std::monostate, std::int64_t, double, bool, std::string, glm::vec2,
                                 glm::vec3, glm::vec4, glm::quat, Color, FloatCurve, NodeRef, Ref<Behaviour>,
                                 TemplateHandle, SceneEvent, FieldValueList, BuiltObject>;
    Storage data;

    FieldValue() = default;
    template <typename V>
    requires(!std::is_same_v<std::decay_t<V>, FieldValue>) explicit FieldValue(V value)
        : data(std::move(value)) {}
};

}  // namespace Engine
