#include "platform/data/JsonDocument.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/data/JsonDocumentData.h"

namespace Engine {

namespace {

// The library's messages start with "[json.exception.parse_error.101] parse error at line 1,
// column 5: ..."; the bracketed tag means nothing to a designer.
std::string PlainParseMessage(const std::string& what) {
    const std::size_t tagEnd = what.find("] ");
    return tagEnd == std::string::npos ? what : what.substr(tagEnd + 2);
}

}  // namespace

JsonDocument JsonDocument::Parse(std::string_view text, std::string source) {
    JsonDocument result;
    auto document = std::make_shared<JsonValue::Document>();
    document->source = std::move(source);
    try {
        document->root = nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::ordered_json::exception& e) {
        result.error = JsonError{document->source, "", "not JSON: " + PlainParseMessage(e.what())};
        return result;
    }
    const void* root = &document->root;
    result.root = JsonValue(std::move(document), root, "");
    return result;
}

JsonDocument JsonDocument::ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        JsonDocument result;
        const std::error_code why(errno, std::generic_category());
        result.error = JsonError{path.string(), "", "cannot be read: " + why.message()};
        return result;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        JsonDocument result;
        result.error = JsonError{path.string(), "", "cannot be read"};
        return result;
    }
    return Parse(text.str(), path.string());
}

}  // namespace Engine
