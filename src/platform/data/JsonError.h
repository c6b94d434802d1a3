#pragma once

// One fault found in a JSON document: which document, where in it, and what is wrong, so that a
// designer can go straight to the place.

#include <string>
#include <utility>

#include "platform/diagnostics/OneLine.h"

namespace Engine {

/// A fault in a JSON document. `pointer` is the JSON pointer of the value at fault ("" for the
/// whole document, "/UpgradesLevel/0/Price" for a member deep inside).
struct JsonError {
    std::string source;
    std::string pointer;
    std::string message;

    /// "assets/config/game_config.json: /UpgradesLevel/0/Price: expected an integer, found a string",
    /// always one line (control characters in names are escaped).
    std::string ToString() const {
        std::string text = source;
        if (!pointer.empty()) {
            text += ": ";
            text += pointer;
        }
        text += ": ";
        text += message;
        return OneLine(text);
    }
};

}  // namespace Engine
