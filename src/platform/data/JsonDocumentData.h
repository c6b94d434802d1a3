#pragma once

// The parsed tree that JsonDocument and JsonValue share. Private to the engine's JSON sources: it
// is the one header of this folder that names the JSON library.

#include <nlohmann/json.hpp>
#include <string>

#include "platform/data/JsonValue.h"

namespace Engine {

struct JsonValue::Document {
    std::string source;
    nlohmann::ordered_json root;
};

}  // namespace Engine
