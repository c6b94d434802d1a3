#pragma once

// Text for a message line: a file name or a member name may hold line breaks and other control
// characters, which would break one fault into several lines (or move the cursor of a terminal).

#include <cstdio>
#include <string>
#include <string_view>

namespace Engine {

/// `text` with each control character written as a JSON escape ("\n", "\t", "\u001b").
inline std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
            line += escaped;
        }
    }
    return line;
}

}  // namespace Engine
