#include "platform/data/JsonDocument.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/data/JsonDocumentData.h"
#include "platform/data/JsonTextPlace.h"
#include "platform/storage/FileSystem.h"

namespace Engine {

namespace {

using Json = nlohmann::ordered_json;
using Members = Json::object_t;

// The library's messages start with "[json.exception.parse_error.101] parse error at line 1,
// column 5: ..."; the bracketed tag means nothing to a designer.
std::string PlainParseMessage(const std::string& what) {
    const std::size_t tagEnd = what.find("] ");
    return tagEnd == std::string::npos ? what : what.substr(tagEnd + 2);
}

// Objects up to this many members find a member by walking them; larger ones get an index.
constexpr std::size_t kIndexFrom = 16;

// Builds the tree from the library's parse events. The library's own builder looks up every new
// member among those before it (quadratic in an object's size) and lets the text nest as deep as
// memory allows, which later recursive walks cannot take; this one keeps an index per large object
// and stops at kMaxDepth.
class TreeBuilder {
public:
    TreeBuilder(Json& root, JsonObjectIndexes& indexes) : root(root), indexes(indexes) {}

    bool null() { return Place(Json(nullptr)); }
    bool boolean(bool value) { return Place(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return Place(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return Place(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string& /*text*/) { return Place(Json(value)); }
    bool string(std::string& value) { return Place(Json(std::move(value))); }
    bool binary(Json::binary_t& /*value*/) { return false; }  // not produced from JSON text

    bool start_object(std::size_t /*elements*/) { return Open(Json::value_t::object); }
    bool key(std::string& name) {
        open.back().key = std::move(name);
        return true;
    }
    bool end_object() {
        Frame& frame = open.back();
        if (frame.index) {
            indexes.insert_or_assign(&frame.value->get_ref<const Members&>(), std::move(*frame.index));
        }
        open.pop_back();
        return true;
    }
    bool start_array(std::size_t /*elements*/) { return Open(Json::value_t::array); }
    bool end_array() {
        open.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string& /*token*/,
                     const nlohmann::detail::exception& e) {
        message = "not JSON: " + PlainParseMessage(e.what());
        errorEnd = position;
        return false;
    }

    const std::string& Message() const { return message; }
    /// How many bytes the parser had read when it met a syntax error (0 for none).
    std::size_t ErrorEnd() const { return errorEnd; }

private:
    struct Frame {
        Json* value;
        std::string key;                         // of the member being read, in an object
        std::unique_ptr<JsonMemberIndex> index;  // once the object is large
    };

    bool Open(Json::value_t kind) {
        if (open.size() >= JsonDocument::kMaxDepth) {
            message =
                fmt::format("values are nested more than {} levels deep, which no file of the game needs",
                            JsonDocument::kMaxDepth);
            return false;
        }
        Json* made = Insert(Json(kind));
        open.push_back(Frame{made, {}, nullptr});
        return true;
    }

    bool Place(Json value) {
        Insert(std::move(value));
        return true;
    }

    // Puts a value where the text has it and returns where it now lives. The parent it joins is the
    // innermost open container; a container lives at its place until it is closed, since nothing is
    // added to its parent in the meantime.
    Json* Insert(Json value) {
        if (open.empty()) {
            root = std::move(value);
            return &root;
        }
        Frame& parent = open.back();
        if (parent.value->is_array()) {
            Json::array_t& elements = parent.value->get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        Members& members = parent.value->get_ref<Members&>();
        // A name given twice keeps its first place and its last value, as the library's parser does.
        if (std::optional<std::size_t> earlier = Find(parent, members, parent.key)) {
            Json& slot = (members.begin() + static_cast<std::ptrdiff_t>(*earlier))->second;
            Forget(slot);
            slot = std::move(value);
            return &slot;
        }
        if (parent.index) {
            parent.index->emplace(parent.key, members.size());
        }
        members.Members::Container::emplace_back(std::move(parent.key), std::move(value));
        if (!parent.index && members.size() >= kIndexFrom) {
            parent.index = std::make_unique<JsonMemberIndex>();
            for (std::size_t i = 0; i < members.size(); ++i) {
                parent.index->emplace((members.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
            }
        }
        return &members.back().second;
    }

    // Drops the indexes of the objects inside a value about to be replaced, whose addresses a later
    // object may take.
    void Forget(const Json& value) {
        std::vector<const Json*> pending{&value};
        while (!pending.empty()) {
            const Json* at = pending.back();
            pending.pop_back();
            if (at->is_object()) {
                indexes.erase(&at->get_ref<const Members&>());
                for (const auto& member : at->get_ref<const Members&>()) {
                    pending.push_back(&member.second);
                }
            } else if (at->is_array()) {
                for (const Json& element : at->get_ref<const Json::array_t&>()) {
                    pending.push_back(&element);
                }
            }
        }
    }

    static std::optional<std::size_t> Find(const Frame& frame, const Members& members,
                                           const std::string& name) {
        if (frame.index) {
            auto found = frame.index->find(name);
            return found != frame.index->end() ? std::optional<std::size_t>(found->second) : std::nullopt;
        }
        for (std::size_t i = 0; i < members.size(); ++i) {
            if ((members.begin() + static_cast<std::ptrdiff_t>(i))->first == name) {
                return i;
            }
        }
        return std::nullopt;
    }

    Json& root;
    JsonObjectIndexes& indexes;
    std::vector<Frame> open;
    std::string message;
    std::size_t errorEnd = 0;
};

// The library takes a NUL byte for the end of the text (as in a C string), so that whatever
// follows one would go unread: a NUL is a syntax error at its own place instead, unless the text
// has an earlier fault.
std::string NulByteMessage(std::string_view text, std::size_t at) {
    const std::string_view before = text.substr(0, at);
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return fmt::format("not JSON: parse error at line {}, column {}: a NUL byte, which JSON text never holds",
                       line, column);
}

// A syntax error at a closing bracket with only a comma and space before it: a comma after the last
// element or member, which JSON takes nowhere and hand-written files often have. Named at the comma.
std::optional<std::string> TrailingCommaMessage(std::string_view text, std::size_t errorEnd) {
    if (errorEnd == 0 || errorEnd > text.size() || (text[errorEnd - 1] != ']' && text[errorEnd - 1] != '}')) {
        return std::nullopt;
    }
    std::size_t at = errorEnd - 1;
    while (at > 0 && std::string_view(" \t\r\n").find(text[at - 1]) != std::string_view::npos) {
        --at;
    }
    if (at == 0 || text[at - 1] != ',') {
        return std::nullopt;
    }
    const std::size_t comma = at - 1;
    const std::size_t lineStart = text.substr(0, comma).rfind('\n');
    const std::size_t column = comma - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return fmt::format(
        "not JSON: a trailing comma at line {}, column {}: JSON takes no comma after the last {}; "
        "remove it",
        JsonTextPlace::LineAt(text, comma), column,
        text[errorEnd - 1] == ']' ? "element of an array" : "member of an object");
}

}  // namespace

JsonDocument JsonDocument::Parse(std::string_view text, std::string source) {
    JsonDocument result;
    auto document = std::make_shared<JsonValue::Document>();
    document->source = std::move(source);
    TreeBuilder builder(document->root, document->index);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception& e) {
        result.error = JsonError{document->source, "", "not JSON: " + PlainParseMessage(e.what())};
        return result;
    }
    // The parser reads the NUL itself before it fails on it, so a fault it read up to the NUL at most
    // lies before it.
    if (const std::size_t nul = text.find('\0');
        nul != std::string_view::npos && (parsed || builder.ErrorEnd() > nul)) {
        result.error = JsonError{document->source, "", NulByteMessage(text, nul)};
        return result;
    }
    if (!parsed) {
        std::optional<std::string> comma = TrailingCommaMessage(text, builder.ErrorEnd());
        result.error = JsonError{document->source, "",
                                 comma                       ? *comma
                                 : builder.Message().empty() ? "not JSON"
                                                             : builder.Message()};
        return result;
    }
    document->text = text;
    const void* root = &document->root;
    result.root = JsonValue(std::move(document), root, "");
    return result;
}

JsonDocument JsonDocument::ReadFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::string text;
    if (std::optional<FileError> error = FileSystem::Local().ReadFile(path, text, maxBytes)) {
        JsonDocument result;
        result.error = JsonError{path.string(), "", error->message};
        return result;
    }
    return Parse(text, path.string());
}

}  // namespace Engine
