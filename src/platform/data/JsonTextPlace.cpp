/*
 * Finds where in a JSON text the value named by a JSON pointer begins, and which line an offset
 * falls on. OffsetOf reads the text again with a TextWalk, whose cursor moves forward over
 * siblings and enters only the container that each pointer token selects. The walk checks no
 * syntax, so OffsetOf needs text that has already parsed; LineAt only counts line breaks and takes
 * any text.
 */
#include "platform/data/JsonTextPlace.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace Engine {

namespace {

// A walk over a text that parsed: it need not check what the parser already did.
class TextWalk {
public:
    explicit TextWalk(std::string_view text) : text(text) {}

    std::size_t at = 0;

    void Space() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            ++at;
        }
    }
    // Consumes the character only on a match, though space before it is skipped either way.
    // Callers can thus try for a comma that the last member or element does not have.
    bool Next(char c) {
        Space();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // The NUL returned at the end of the text matches no quote or bracket, which ends a caller's
    // loop over members.
    char Peek() {
        Space();
        return at < text.size() ? text[at] : '\0';
    }

    // A string at `at` (its opening quote), decoded; `at` moves past it.
    std::string String() {
        const std::size_t start = at;
        bool escaped = false;
        ++at;
        while (at < text.size() && text[at] != '"') {
            if (text[at] == '\\') {
                escaped = true;
                // Steps over the escaped character as well, so that an escaped quote does not end
                // the string.
                ++at;
            }
            ++at;
        }
        ++at;
        const std::string_view raw = text.substr(start, at - start);
        if (!escaped) {
            return std::string(raw.substr(1, raw.size() - 2));
        }
        // Only strings with a backslash pay for the library's decoding; the quotes stay on because
        // it parses a whole JSON string.
        return nlohmann::json::parse(raw, nullptr, false).get<std::string>();
    }

    // Moves past the value at `at`.
    void Value() {
        const char c = Peek();
        if (c == '"') {
            String();
            return;
        }
        if (c != '{' && c != '[') {
            while (at < text.size() &&
                   std::string_view(",]} \t\r\n").find(text[at]) == std::string_view::npos) {
                ++at;
            }
            return;
        }
        // A container: count brackets outside strings.
        int depth = 0;
        // Strings are passed whole, so brackets inside them do not count. In [1,{"a":"]"}] the
        // depth goes 1, 2, 1, 0, and the cursor stops just after the last bracket.
        while (at < text.size()) {
            const char d = text[at];
            if (d == '"') {
                String();
                continue;
            }
            if (d == '{' || d == '[') {
                ++depth;
            } else if (d == '}' || d == ']') {
                if (--depth == 0) {
                    ++at;
                    return;
                }
            }
            ++at;
        }
    }

private:
    std::string_view text;
};

// Undoes the pointer escapes, ~1 for a slash and ~0 for a tilde, in a single pass: ~01 becomes ~1
// and is not decoded again into a slash.
std::string Unescape(std::string_view token) {
    std::string name;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size()) {
            name += token[i + 1] == '1' ? '/' : '~';
            ++i;
        } else {
            name += token[i];
        }
    }
    return name;
}

}  // namespace

// An empty pointer skips the loop and gives the first byte of the root value. The result is empty
// when a token names no member or element.
std::optional<std::size_t> JsonTextPlace::OffsetOf(std::string_view text, std::string_view pointer) {
    TextWalk walk(text);
    walk.Space();
    std::size_t start = 0;
    while (start < pointer.size()) {
        // Each token follows a '/'.
        const std::size_t end = std::min(pointer.find('/', start + 1), pointer.size());
        // For /nodes/5 the first round has start 0 and end 6, giving nodes; the second has start 6
        // and end 8, giving 5.
        const std::string token = Unescape(pointer.substr(start + 1, end - start - 1));
        start = end;
        if (walk.Next('{')) {
            std::optional<std::size_t> found;
            while (walk.Peek() == '"') {
                const std::string name = walk.String();
                walk.Next(':');
                walk.Space();
                if (name == token) {
                    // The walk goes on after a match, so a name given twice yields its last value,
                    // the one the parsed tree keeps.
                    found = walk.at;
                }
                walk.Value();
                walk.Next(',');
            }
            if (!found) {
                return std::nullopt;
            }
            // The loop has left the cursor at the closing brace, so it goes back to the value
            // found.
            walk.at = *found;
        } else if (walk.Next('[')) {
            std::size_t index = 0;
            for (char c : token) {
                if (c < '0' || c > '9') {
                    return std::nullopt;
                }
                index = index * 10 + static_cast<std::size_t>(c - '0');
            }
            for (std::size_t i = 0; i < index; ++i) {
                if (walk.Peek() == ']') {
                    return std::nullopt;
                }
                walk.Value();
                walk.Next(',');
            }
            // Catches an index equal to the length: for index 2 in [7,8] both elements are skipped
            // and the closing bracket is next.
            if (walk.Peek() == ']') {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
        walk.Space();
    }
    return walk.at;
}

std::size_t JsonTextPlace::LineAt(std::string_view text, std::size_t offset) {
    // An offset beyond the end counts as the end. A line break at the offset itself is not
    // counted, so it belongs to the line it closes.
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

}  // namespace Engine
