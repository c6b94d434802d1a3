#pragma once

// A JSON Schema (draft 2020-12) of scene and template files, written from the type registry that
// the loader checks them against: every behaviour, component and struct with its settings, their
// kinds, ranges, required fields and the references they take. An editor that knows JSON Schema
// completes field names and marks wrong ones while a designer types; the loader stays the judge
// (it also checks what a schema cannot: that a reference names a node of the file with the right
// behaviour on it, that a template is there).

#include <string>

#include "platform/scenedata/TypeRegistry.h"

namespace Engine {

class SceneSchema {
public:
    /// The schema as indented JSON text with a final line break; the same registry gives the
    /// same text, byte for byte.
    static std::string Write(const TypeRegistry& registry);
};

}  // namespace Engine
