// Any JSON text: parsed or refused with an error that names the text, never nested beyond the
// limit, every member found by name where the listing has it, and written back to the same tree.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "platform/data/JsonDocument.h"

namespace Fuzz {

// The parsed tree is walked once with its rules checked at each value, then written out and parsed
// again.
int Json(const std::uint8_t* data, std::size_t size) {
    using Engine::JsonDocument;
    using Engine::JsonValue;
    const JsonDocument document = JsonDocument::Parse(Text(data, size), "fuzz.json");
    if (!document.Ok()) {
        const Engine::JsonError& error = document.Error();
        // The pointer must be empty because a text that failed to parse has no tree to point into.
        FUZZ_EXPECT(error.source == "fuzz.json" && error.pointer.empty() && !error.message.empty(),
                    "a text that is not read says why and names it: " + error.ToString());
        FUZZ_EXPECT(error.ToString().find('\n') == std::string::npos, "one line: " + error.ToString());
        return 0;
    }
    // An explicit stack holds the values still to visit, so nesting costs no call depth. The root
    // counts as depth 1: in "[[1]]" the arrays are at 1 and 2, and the number at 3 is not
    // measured, as the limit applies to arrays and objects.
    std::vector<std::pair<JsonValue, std::size_t>> pending{{document.Root(), 1}};
    while (!pending.empty()) {
        // The pair is copied out before pop_back destroys the element; a reference would dangle,
        // also once emplace_back moves the storage.
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (value.IsArray()) {
            FUZZ_EXPECT(depth <= JsonDocument::kMaxDepth, "nested beyond the limit at " + value.Pointer());
            for (std::size_t i = 0; i < value.Size(); ++i) {
                pending.emplace_back(*value.At(i), depth + 1);
            }
        } else if (value.IsObject()) {
            FUZZ_EXPECT(depth <= JsonDocument::kMaxDepth, "nested beyond the limit at " + value.Pointer());
            const auto members = value.Members();
            FUZZ_EXPECT(members.size() == value.Size(), "the listing misses members at " + value.Pointer());
            std::set<std::string> names;
            for (const auto& [name, member] : members) {
                FUZZ_EXPECT(names.insert(name).second, "a name listed twice at " + member.Pointer());
                // Kind and size are compared as well as the pointer, since two members of one name
                // could share a pointer. For {"a":1,"a":[]} the lookup and the listing must settle
                // on the same one.
                const std::optional<JsonValue> found = value.Member(name);
                FUZZ_EXPECT(found && found->Pointer() == member.Pointer() &&
                                found->GetKind() == member.GetKind() && found->Size() == member.Size(),
                            "looking up \"" + name + "\" finds another value than the listing at " +
                                member.Pointer());
                pending.emplace_back(member, depth + 1);
            }
        }
    }
    const std::string written = document.Root().Dump();
    const JsonDocument again = JsonDocument::Parse(written, "written.json");
    // The second dump is compared with the first, not with the input, whose spacing may differ
    // from what Dump writes.
    FUZZ_EXPECT(again.Ok() && again.Root().Dump() == written,
                "the text written back reads as another tree: " + written);
    return 0;
}

}  // namespace Fuzz
