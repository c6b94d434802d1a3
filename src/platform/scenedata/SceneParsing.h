#pragma once

// Small readings shared by the scene parser's source files (SceneParser*.cpp); private to them.

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/JsonValue.h"
#include "platform/data/NameSuggestion.h"

namespace Engine::SceneParsing {

/// Members whose name starts with "//" are comments.
inline bool IsComment(std::string_view name) {
    return name.starts_with("//");
}

/// "; did you mean \"x\"?" for the closest candidate, or nothing when none is close.
inline std::string DidYouMean(std::string_view misspelt, const std::vector<std::string_view>& candidates) {
    const std::string best = ClosestName(misspelt, candidates);
    return best.empty() ? std::string() : fmt::format("; did you mean \"{}\"?", best);
}

/// An array of numbers that floats hold; nothing for anything else (see SceneParser::WrongType,
/// which names a number beyond a float's range).
inline std::optional<std::vector<float>> Numbers(const JsonValue& value) {
    if (!value.IsArray()) {
        return std::nullopt;
    }
    std::vector<float> numbers;
    for (std::size_t i = 0; i < value.Size(); ++i) {
        std::optional<double> number = value.At(i)->GetDouble();
        if (!number || std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max())) {
            return std::nullopt;
        }
        numbers.push_back(static_cast<float>(*number));
    }
    return numbers;
}

}  // namespace Engine::SceneParsing
