/*
 * Turns the text of node references into checked specs and builds scene event actions on top of
 * them. A written path is split into ids, looked up among the nodes of the file being parsed, and
 * followed through template instances to a node; the behaviour types on that node then decide
 * whether the reference can be used. The lookups read the shared `ids` index, so it must hold the
 * file's nodes before they run. Failures come back as an empty optional, normally after a fault
 * has been noted, so callers just pass them on.
 */
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/diagnostics/TypeName.h"
#include "platform/scenedata/SceneParser.h"
#include "platform/scenedata/SceneParsing.h"

namespace Engine {

using SceneParsing::DidYouMean;
using SceneParsing::IsComment;
using SceneParsing::Numbers;

namespace {

// Keeps empty segments, so "a//b" gives "a", "", "b" and "a/" gives "a", "". ParsePath relies on
// this to reject stray slashes. The result always has at least one segment, even for empty text.
std::vector<std::string> SplitPath(std::string_view text) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        segments.emplace_back(
            text.substr(start, slash == std::string_view::npos ? text.npos : slash - start));
        if (slash == std::string_view::npos) {
            return segments;
        }
        start = slash + 1;
    }
}

// Joins the first `count` ids, so messages can name a prefix of a path: for a, b, c and a count of
// 2 the result is "a/b". A count beyond the end gives the whole path.
std::string JoinPath(const std::vector<std::string>& path, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < path.size(); ++i) {
        if (i > 0) {
            text += '/';
        }
        text += path[i];
    }
    return text;
}

}  // namespace

// Reads each action even after one has failed, so that one pass reports the faults of them all,
// but yields a value only when every action is good. An empty array is valid and gives an event
// without actions.
std::optional<ValueSpec> SceneParser::ParseEvent(const JsonValue& value) {
    if (!value.IsArray()) {
        WrongType(value, FieldKindName(FieldKind::Event));
        return std::nullopt;
    }
    std::vector<ActionSpec> actions;
    bool ok = true;
    for (std::size_t i = 0; i < value.Size(); ++i) {
        if (std::optional<ActionSpec> action = ParseAction(*value.At(i))) {
            actions.push_back(std::move(*action));
        } else {
            ok = false;
        }
    }
    if (!ok) {
        return std::nullopt;
    }
    return ValueSpec{std::move(actions)};
}

// Works in two stages: first the shape of the object (one verb, known fields, "on" only where it
// belongs), then the node the action reaches. Show and hide need only the node; play and trigger
// must also settle on a single behaviour there.
std::optional<ActionSpec> SceneParser::ParseAction(const JsonValue& value) {
    static constexpr std::string_view kVerbs[] = {"show", "hide", "play", "trigger"};
    const std::string_view expected =
        "an action: {\"show\": id}, {\"hide\": id}, {\"play\": id} or "
        "{\"trigger\": name, \"on\": id}";
    if (!value.IsObject()) {
        WrongType(value, expected);
        return std::nullopt;
    }
    std::vector<std::string> verbs;
    bool ok = true;
    for (const std::string& name : value.MemberNames()) {
        if (std::find(std::begin(kVerbs), std::end(kVerbs), name) != std::end(kVerbs)) {
            verbs.push_back(name);
        } else if (name != "on" && !IsComment(name)) {
            // "on" is not a verb but is a legal field, so it joins the names that a misspelled
            // field is compared with.
            std::vector<std::string_view> names(std::begin(kVerbs), std::end(kVerbs));
            names.push_back("on");
            Fault(*value.Member(name), fmt::format("unknown field \"{}\" of a scene event action{}", name,
                                                   DidYouMean(name, names)));
            ok = false;
        }
    }
    // Exactly one verb must be present: {"show": "a", "hide": "b"} counts 2 and an empty object
    // counts 0, and both are refused. This must come before verbs.front(), which needs an element.
    if (verbs.size() != 1) {
        Fault(value, fmt::format("expected {}, found an object with {} of them", expected, verbs.size()));
        return std::nullopt;
    }
    const std::string& verb = verbs.front();
    const JsonValue argument = *value.Member(verb);
    std::optional<JsonValue> on = value.Member("on");
    if (on && verb != "trigger") {
        Fault(*on, fmt::format("\"on\" belongs to a \"trigger\" action, not to \"{}\"", verb));
        ok = false;
    }
    // Tested only here so that unknown fields and a misplaced "on" are reported together.
    if (!ok) {
        return std::nullopt;
    }

    ActionSpec action;
    // Points at the value that names the node: the verb's own argument, or "on" for a trigger,
    // whose argument is the trigger name. Both are locals of this function, so the pointer holds
    // until it returns.
    const JsonValue* targetValue = &argument;
    if (verb == "trigger") {
        action.kind = SceneEvent::ActionKind::FireTrigger;
        std::optional<std::string> trigger = argument.GetString();
        if (!trigger || trigger->empty()) {
            WrongType(argument, "a trigger name");
            return std::nullopt;
        }
        action.trigger = *trigger;
        if (!on) {
            Fault(value,
                  "missing required field \"on\" of a \"trigger\" action (the node that takes the trigger)");
            return std::nullopt;
        }
        targetValue = &*on;
    } else {
        action.kind = verb == "show"   ? SceneEvent::ActionKind::Show
                      : verb == "hide" ? SceneEvent::ActionKind::Hide
                                       : SceneEvent::ActionKind::PlayEffect;
    }
    std::optional<ReferenceSpec> reference = ParsePath(*targetValue);
    if (!reference) {
        return std::nullopt;
    }
    // A null reference parses successfully with an empty path, so it has to be turned away before
    // path.front() is read below.
    if (reference->none) {
        Fault(*targetValue, "an action names the node it acts on");
        return std::nullopt;
    }
    if (reference->path.front() == "..") {
        Fault(*targetValue, "an action acts on a node of its own file, not of the file that includes it");
        return std::nullopt;
    }
    // The result can be empty without a new fault, when the path enters a template that itself
    // failed to parse.
    std::optional<Target> target = FindTarget(*targetValue, reference->path);
    if (!target) {
        return std::nullopt;
    }
    if (action.kind == SceneEvent::ActionKind::PlayEffect) {
        const ValueType effect = ValueTraits<Ref<ParticleEffect>>::Type();
        std::optional<std::size_t> index =
            FindBehaviour(*targetValue, *target, effect.accepts, "ParticleEffect");
        if (!index) {
            return std::nullopt;
        }
        reference->toBehaviour = true;
        reference->behaviourIndex = *index;
    } else if (action.kind == SceneEvent::ActionKind::FireTrigger) {
        // Counts every behaviour whose type takes a trigger but remembers only the first. The
        // remembered index and type are used only when the count ends at 1.
        std::size_t count = 0;
        for (std::size_t i = 0; i < target->behaviours.size(); ++i) {
            const auto& type = target->behaviours[i];
            if (type && type->trigger) {
                if (count == 0) {
                    reference->behaviourIndex = i;
                    action.receiverType = type;
                }
                ++count;
            }
        }
        if (count != 1) {
            Fault(*targetValue,
                  count == 0 ? fmt::format("node \"{}\" holds nothing that takes a trigger (an animation "
                                           "controller)",
                                           target->name)
                             : fmt::format("node \"{}\" holds {} behaviours that take a trigger; the "
                                           "action must reach exactly one",
                                           target->name, count));
            return std::nullopt;
        }
        reference->toBehaviour = true;
    }
    action.target = std::move(*reference);
    return action;
}

// Checks only the form of a reference; whether the node exists is left to FindTarget. Null
// succeeds with `none` set and no path, while empty text is a fault. On any other success the path
// has at least one id and none of them is empty. A leading ".." is kept as an ordinary first
// segment, so callers must look for it themselves.
std::optional<ReferenceSpec> SceneParser::ParsePath(const JsonValue& value) {
    ReferenceSpec reference;
    reference.pointer = value.Pointer();
    if (value.IsNull()) {
        reference.none = true;
        return reference;
    }
    std::optional<std::string> text = value.GetString();
    if (!text) {
        WrongType(value, "a node id");
        return std::nullopt;
    }
    if (text->empty()) {
        Fault(value, "an empty node id; write null for none");
        return std::nullopt;
    }
    reference.path = SplitPath(*text);
    if (std::any_of(reference.path.begin(), reference.path.end(),
                    [](const std::string& s) { return s.empty(); })) {
        Fault(value, fmt::format("\"{}\" is not a node id path (ids joined by '/')", *text));
        return std::nullopt;
    }
    return reference;
}

// Runs in the including file, against its `ids`, for names that the template could not check
// alone. Faults are placed at `at`, in the including file, and the message carries the template's
// path and the pointer inside it, so both ends can be found.
void SceneParser::CheckOuterReferences(const JsonValue& at, const SceneDocument& included) {
    for (const OuterReference& outer : included.OuterReferences()) {
        const std::string path = JoinPath(outer.path, outer.path.size());
        const std::string where =
            fmt::format("template \"{}\" names \"../{}\" (at {})", included.Path(), path, outer.pointer);
        // FindTarget would also catch a missing first id, but checking here lets the message say
        // which template asked for it.
        if (ids.find(outer.path.front()) == ids.end()) {
            std::vector<std::string_view> names;
            for (const auto& [id, entry] : ids) {
                names.push_back(id);
            }
            std::sort(names.begin(), names.end());
            Fault(at, fmt::format("{}: no node with id \"{}\" in this file, which includes it{}", where,
                                  outer.path.front(), DidYouMean(outer.path.front(), names)));
            continue;
        }
        std::optional<Target> target = FindTarget(at, outer.path);
        // A reference to a plain node is satisfied once the node is found; only a reference to a
        // behaviour goes on to the count.
        if (!target || !outer.toBehaviour) {
            continue;
        }
        std::size_t count = 0;
        for (const auto& type : target->behaviours) {
            if (type && type->thrower != nullptr && outer.accepts != nullptr &&
                outer.accepts(type->thrower)) {
                ++count;
            }
        }
        if (count != 1) {
            Fault(at, fmt::format("{}: node \"{}\" of this file holds {} {}", where, path,
                                  count == 0 ? "no" : std::to_string(count), outer.what));
        }
    }
}

// Follows a path one instance at a time and collects the behaviour types on its last node. The
// path must not be empty. Null types stay in the list, so positions in it remain valid as
// behaviour indexes.
std::optional<SceneParser::Target> SceneParser::FindTarget(const JsonValue& at,
                                                           const std::vector<std::string>& path) {
    auto own = ids.find(path.front());
    if (own == ids.end()) {
        std::vector<std::string_view> names;
        for (const auto& [id, entry] : ids) {
            names.push_back(id);
        }
        // An unordered map has no fixed order, so sorting keeps the suggestion from depending on
        // it.
        std::sort(names.begin(), names.end());
        Fault(at, fmt::format("no node with id \"{}\" in this file{}", path.front(),
                              DidYouMean(path.front(), names)));
        return std::nullopt;
    }
    if (own->second.isInclude && !own->second.include) {
        return std::nullopt;  // the template's own faults are reported
    }
    Target target;
    target.name = path.front();
    if (path.size() == 1) {
        target.behaviours = own->second.behaviours;
        // An instance has no behaviours of its own, so a path that stops at it reaches those on
        // the template's single root.
        if (own->second.isInclude) {
            target.behaviours.clear();
            if (own->second.include) {
                for (const BehaviourSpec& b : own->second.include->Roots().front().Concrete().behaviours) {
                    target.behaviours.push_back(b.type);
                }
            }
        }
        return target;
    }
    std::shared_ptr<const SceneDocument> document = own->second.include;
    if (!own->second.isInclude) {
        Fault(at, fmt::format("node \"{}\" is not a template instance, so \"{}\" names nothing", path.front(),
                              JoinPath(path, path.size())));
        return std::nullopt;
    }
    const NodeSpec* node = nullptr;
    // Each id is looked up in the document of the instance before it. For "a/b/c", b is sought in
    // a's template and must itself be an instance, then c is sought in b's template. The last id
    // may be any node, hence the test on i + 1.
    for (std::size_t i = 1; i < path.size(); ++i) {
        node = document->FindId(path[i]);
        if (node == nullptr) {
            std::vector<std::string_view> names = document->Ids();
            std::sort(names.begin(), names.end());
            Fault(at, fmt::format("no node with id \"{}\" in template \"{}\" (instance \"{}\"){}", path[i],
                                  document->Path(), JoinPath(path, i), DidYouMean(path[i], names)));
            return std::nullopt;
        }
        if (i + 1 < path.size()) {
            if (!node->include) {
                Fault(at, fmt::format("node \"{}\" is not a template instance, so \"{}\" names nothing",
                                      JoinPath(path, i + 1), JoinPath(path, path.size())));
                return std::nullopt;
            }
            document = node->include;
        }
    }
    target.name = JoinPath(path, path.size());
    for (const BehaviourSpec& b : node->Concrete().behaviours) {
        target.behaviours.push_back(b.type);
    }
    return target;
}

namespace {

/// Whether a reference that `accepts` takes a behaviour of the type `thrower` throws. Finding out
/// throws and catches an exception, which costs microseconds (the unwinder searches every loaded
/// library's tables), and a level holds hundreds of references; the answer never changes, so each
/// thread keeps the answers it found.
bool Accepts(bool (*accepts)(ValueType::Thrower), ValueType::Thrower thrower) {
    using Key = std::pair<bool (*)(ValueType::Thrower), ValueType::Thrower>;
    thread_local std::map<Key, bool> known;
    const Key key(accepts, thrower);
    auto found = known.find(key);
    if (found == known.end()) {
        found = known.emplace(key, accepts(thrower)).first;
    }
    return found->second;
}

}  // namespace

// Returns a position in target.behaviours, which is what a reference stores. Two matches are as
// much a fault as none, since nothing in the reference says which is meant. Entries of unknown
// type are skipped but still take up their position.
std::optional<std::size_t> SceneParser::FindBehaviour(const JsonValue& at, const Target& target,
                                                      bool (*accepts)(ValueType::Thrower),
                                                      std::string_view what) {
    std::size_t count = 0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < target.behaviours.size(); ++i) {
        const auto& type = target.behaviours[i];
        if (type && type->thrower != nullptr && accepts != nullptr && Accepts(accepts, type->thrower)) {
            if (count == 0) {
                index = i;
            }
            ++count;
        }
    }
    if (count == 0) {
        Fault(at, fmt::format("node \"{}\" holds no {}", target.name, what));
        return std::nullopt;
    }
    if (count > 1) {
        Fault(at, fmt::format("node \"{}\" holds {} behaviours that are a {}; the reference is ambiguous",
                              target.name, count, what));
        return std::nullopt;
    }
    return index;
}

// The name to show in messages: the general word for the base type, then the registered name, and
// a shortened C++ name for types the registry does not hold.
std::string SceneParser::TypeName(const ValueType& type) const {
    if (type.type == typeid(Behaviour)) {
        return "behaviour";
    }
    if (auto found = registry.Find(type.type)) {
        return found->name;
    }
    return ShortTypeName(type.type);
}

}  // namespace Engine
