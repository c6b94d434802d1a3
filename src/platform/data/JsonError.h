#pragma once

// One fault found in a JSON document: which document, where in it, and what is wrong, so that a
// designer can go straight to the place.

#include <cstddef>
#include <string>
#include <utility>

#include "platform/diagnostics/OneLine.h"

namespace Engine {

/// A fault in a JSON document. `pointer` is the JSON pointer of the value at fault ("" for the
/// whole document, "/UpgradesLevel/0/Price" for a member deep inside). Scene files also name the
/// line, the nearest node with an id, the setting, and for a template the node that instanced it.
struct JsonError {
    std::string source;
    std::string pointer;
    std::string message;
    /// The line of the value at fault, from 1; 0 where it is not named.
    std::size_t line = 0;
    /// The id of the nearest node around the value at fault; empty for none.
    std::string node = {};
    /// "Spawn.count": the type and the setting whose value is at fault; empty for none.
    std::string setting = {};
    /// For a fault inside a template: the node of the scene that named the template, as
    /// "node \"spawn_garage\" at assets/scenes/city.json:398"; empty for none.
    std::string namedBy = {};

    /// "assets/config/game_config.json: /UpgradesLevel/0/Price: expected an integer, found a string";
    /// for a scene, "assets/scenes/city.json:398: node \"spawn_garage\": /nodes/5/...: Spawn.count:
    /// 3.5 is ..."; always one line (control characters in names are escaped).
    std::string ToString() const {
        std::string text = source;
        if (line > 0) {
            text += ':';
            text += std::to_string(line);
        }
        if (!node.empty()) {
            text += ": node \"";
            text += node;
            text += '"';
        }
        if (!pointer.empty()) {
            text += ": ";
            text += pointer;
        }
        text += ": ";
        if (!setting.empty()) {
            text += setting;
            text += ": ";
        }
        text += message;
        if (!namedBy.empty()) {
            text += " (in the template of ";
            text += namedBy;
            text += ')';
        }
        return OneLine(text);
    }
};

}  // namespace Engine
