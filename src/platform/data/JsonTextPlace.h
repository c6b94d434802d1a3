#pragma once

// Where a value of a JSON text stands in the text itself, found from its JSON pointer: for faults
// that name the line a designer has to go to. It reads the text again on each question, which costs
// a walk over the text; it is asked once for each fault, never while things go well.

#include <cstddef>
#include <optional>
#include <string_view>

namespace Engine {

class JsonTextPlace {
public:
    /// The offset of the first byte of the value at `pointer` in `text`, a whole JSON text; nothing
    /// when the pointer names nothing there. A member named twice is its last value, as the parser
    /// keeps it.
    static std::optional<std::size_t> OffsetOf(std::string_view text, std::string_view pointer);
    /// The line (from 1) that the byte at `offset` stands on.
    static std::size_t LineAt(std::string_view text, std::size_t offset);
};

}  // namespace Engine
