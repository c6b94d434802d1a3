/*
 * Keeps named strings in memory and, in a store that has a file, saves the whole set as one JSON
 * object after each change. Open looks for links among the store's files and stops if it finds
 * one; otherwise it reads the file and then takes over what a killed run left. Setters change
 * `entries` and call Persist, which keeps an unreadable file aside before replacing it through
 * `disk`. Lookups use memory alone. Failures at opening collect in `problems`, while `unwritten`
 * records that a save is still owed, so that Flush tries it again.
 */
#include "platform/storage/PreferenceStore.h"

#include <cstdint>
#include <cstdio>

#include "platform/data/JsonDocument.h"
#include "platform/storage/LocalFileSystem.h"

namespace Engine {

namespace {

constexpr std::string_view kUnreadableSuffix = ".unreadable";
// prefs.json.unreadable, then .unreadable.1 up to this: far more than runs ever leave.
constexpr int kMostUnreadableNames = 10000;

// Whether `text` is UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF), as JSON text
// must be; checked on every save, so without the JSON library's copies.
bool IsUtf8Text(std::string_view text) {
    // Steps by whole characters. C3 A9 has a two-byte lead: `code` starts as 3, the second byte
    // adds 0x29 and makes it 0xE9, which is not below `least`, so it passes. Empty text passes
    // too.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1Fu, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0Fu, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07u, least = 0x10000;
        } else {
            return false;
        }
        // Compares with the bytes left, so that the loop below never reads past the end when the
        // last character is cut short.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        // The bit patterns alone would let these through: C1 BF gives 0x7F, below 0x80 and so
        // overlong; ED A0 80 gives 0xD800, a surrogate; F4 90 80 80 gives 0x110000, past the last
        // code point.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// `text` (UTF-8) as a JSON string, escaped as the JSON library writes it.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// A whole preference file: an object of strings and nothing else.
std::optional<std::map<std::string, std::string, std::less<>>> WholeEntries(std::string_view text) {
    const JsonDocument document = JsonDocument::Parse(text, "");
    if (!document.Ok() || !document.Root().IsObject()) {
        return std::nullopt;
    }
    std::map<std::string, std::string, std::less<>> read;
    for (auto& [name, value] : document.Root().Members()) {
        std::optional<std::string> string = value.GetString();
        // One value that is not a string rejects the whole text, unlike ReadFile, which keeps the
        // strings it can use: a leftover replaces all entries at once, so it has to be complete.
        if (!string) {
            return std::nullopt;
        }
        read.insert_or_assign(name, std::move(*string));
    }
    return read;
}

}  // namespace

std::shared_ptr<PreferenceStore> PreferenceStore::Open(std::filesystem::path directory,
                                                       std::shared_ptr<FileSystem> files) {
    std::shared_ptr<PreferenceStore> store(new PreferenceStore());
    store->files = files ? std::move(files) : std::make_shared<LocalFileSystem>();
    store->file = directory / kFileName;
    // Comes before `disk` is made and before the preferences are read, so a store that meets a
    // link leaves the files alone. Such a store has `files` but no `disk`, and Persist relies on
    // `unavailable` to stop before using it.
    if (std::optional<FileError> link = store->FindLink(directory)) {
        store->problems.push_back(link->ToString());
        store->unavailable = link;
        store->refused = std::move(link);
        return store;
    }
    store->disk = std::make_unique<AtomicFile>(store->file, store->files);
    // ReadFile has to run first: it sets `unreadableOnDisk`, which TakeLeftover consults, and a
    // leftover must overwrite what was read, not the other way round.
    store->ReadFile();
    store->TakeLeftover();
    return store;
}

std::shared_ptr<PreferenceStore> PreferenceStore::InMemory() {
    // With neither `files` nor `unavailable` set, Persist reports success without writing.
    return std::shared_ptr<PreferenceStore>(new PreferenceStore());
}

std::shared_ptr<PreferenceStore> PreferenceStore::Unavailable(FileError why) {
    std::shared_ptr<PreferenceStore> store(new PreferenceStore());
    store->problems.push_back(why.ToString() + " (preferences are kept in memory only)");
    store->unavailable = std::move(why);
    return store;
}

PreferenceStore::~PreferenceStore() = default;

std::optional<FileError> PreferenceStore::FindLink(const std::filesystem::path& directory) const {
    // What the store never does with a link, wherever it leads (outside the data directory, to a
    // device, a directory or nowhere, or to another file beside it): change what it leads to.
    constexpr std::string_view kRefused =
        "; the preferences are kept only in regular files of the data directory, and nothing was read "
        "or changed: put the file itself in place of the link";
    if (std::optional<std::string> link = files->DescribeLink(file)) {
        return FileError{file, "is " + *link + std::string(kRefused)};
    }
    const std::string name(kFileName);
    for (const FileSystem::Entry& entry : files->List(directory)) {
        // The prefix matches prefs.json.unreadable and also prefs.json.unreadable.3. Ordinary
        // files of these names are expected; only a link among them stops the store.
        const bool companion = AtomicFile::Companion(name, entry.name) ||
                               entry.name.starts_with(name + std::string(kUnreadableSuffix));
        if (entry.link && companion) {
            const std::filesystem::path path = directory / entry.name;
            // The link may have gone between the listing and this call; the general words then
            // take the place of its description, and opening is still refused.
            return FileError{path, "is " + files->DescribeLink(path).value_or("a symbolic link") +
                                       ", where the preferences keep a file of their own" +
                                       std::string(kRefused)};
        }
    }
    return std::nullopt;
}

void PreferenceStore::ReadFile() {
    if (!files->Exists(file)) {
        return;
    }
    const std::string keptAs = " (it is kept: before the preferences are next saved, it is kept as " +
                               UnreadableName().filename().string() + ")";
    std::string text;
    if (std::optional<FileError> error =
            files->ReadFile(file, text, FileSystem::kMaxFileBytes, FileSystem::Links::Refuse)) {
        problems.push_back(error->ToString() + keptAs);
        unreadableOnDisk = true;
        return;
    }
    const JsonDocument document = JsonDocument::Parse(text, file.string());
    if (!document.Ok()) {
        problems.push_back(document.Error().ToString() + keptAs);
        unreadableOnDisk = true;
        return;
    }
    const JsonValue& root = document.Root();
    if (!root.IsObject()) {
        problems.push_back(
            root.Error("expected an object of strings, found " + std::string(root.KindName())).ToString() +
            keptAs);
        unreadableOnDisk = true;
        return;
    }
    for (auto& [key, value] : root.Members()) {
        // {"a":"1","b":2} leaves `a` usable, notes a problem for `b` and marks the file to be kept
        // aside, since the next save writes only `entries` and would lose `b`.
        if (std::optional<std::string> stringValue = value.GetString()) {
            entries.insert_or_assign(key, std::move(*stringValue));
        } else {
            problems.push_back(
                value.Error("expected a string, found " + std::string(value.KindName())).ToString() + keptAs);
            unreadableOnDisk = true;
        }
    }
}

void PreferenceStore::TakeLeftover() {
    // The check passed here is what lets the result of the second WholeEntries below be taken
    // without testing it.
    std::optional<AtomicFile::Leftover> leftover =
        disk->TakeLeftover([](std::string_view text) { return WholeEntries(text).has_value(); });
    if (!leftover) {
        return;
    }
    // A killed run's last save: what the player last saved, newer than what is in prefs.json.
    entries = *WholeEntries(leftover->text);
    // The unreadable file is kept aside before Adopt is called. If that fails, Adopt is skipped;
    // the entries stay in memory and `unwritten` makes Flush try to save them.
    if (unreadableOnDisk) {
        if (std::optional<FileError> error = KeepUnreadable()) {
            problems.push_back(error->ToString());
            unwritten = true;
            return;
        }
    }
    if (std::optional<FileError> error = disk->Adopt(*leftover)) {
        problems.push_back(error->ToString() + " (the last save of an earlier run is kept in " +
                           leftover->journal.filename().string() + ")");
        unwritten = true;
    }
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return entries.find(key) != entries.end();
}

std::optional<std::string> PreferenceStore::GetString(std::string_view key) const {
    auto found = entries.find(key);
    if (found == entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<FileError> PreferenceStore::SetString(std::string_view key, std::string value) {
    // Checked before anything changes, so a refused value leaves memory and disk as they were.
    // Text would otherwise produce a file that is not valid JSON.
    if (!IsUtf8Text(key) || !IsUtf8Text(value)) {
        return FileError{file,
                         "the preference \"" + std::string(key) + "\" is not UTF-8 text and was not set"};
    }
    auto found = entries.find(key);
    if (found != entries.end()) {
        found->second = std::move(value);
    } else {
        entries.emplace(std::string(key), std::move(value));
    }
    // When the save fails, the new value still holds in memory, and Persist has set `unwritten`
    // for a later Flush.
    return Persist();
}

std::optional<FileError> PreferenceStore::DeleteKey(std::string_view key) {
    auto found = entries.find(key);
    if (found == entries.end()) {
        return std::nullopt;
    }
    entries.erase(found);
    return Persist();
}

std::optional<FileError> PreferenceStore::Flush() {
    // A save that failed earlier is made up for first, since flushing alone would not bring those
    // entries to the disk. A store without `disk` has nothing further to do.
    if (unwritten) {
        if (std::optional<FileError> error = Persist()) {
            return error;
        }
    }
    return disk ? disk->Flush() : std::nullopt;
}

std::filesystem::path PreferenceStore::UnreadableName(int n) const {
    std::filesystem::path name = file;
    name += std::string(kUnreadableSuffix) + (n == 0 ? std::string() : "." + std::to_string(n));
    return name;
}

std::filesystem::path PreferenceStore::UnreadableName() const {
    int n = 0;
    while (n < kMostUnreadableNames && files->Exists(UnreadableName(n))) {
        ++n;
    }
    return UnreadableName(n);
}

std::optional<FileError> PreferenceStore::KeepUnder(
    const std::function<std::optional<FileError>(const std::filesystem::path&)>& keep) {
    // Another run sharing the data directory may take a free name between the look and the keep:
    // `keep` fails on a name that is taken, and the next one is tried.
    for (int n = 0; n <= kMostUnreadableNames; ++n) {
        const std::filesystem::path name = UnreadableName(n);
        if (files->Exists(name)) {
            continue;
        }
        std::optional<FileError> error = keep(name);
        // An error while the name is still free has another cause, such as a full disk, and more
        // names would not help. Only a name that is now taken leads on to the next.
        if (!error || !files->Exists(name)) {
            return error;  // kept, or failed for a reason of its own
        }
    }
    return FileError{file, "has no free name left to be kept under"};
}

std::optional<FileError> PreferenceStore::KeepUnreadable() {
    // A second name first, then a copy: either way prefs.json itself stays until it is replaced.
    // Whatever another run kept under one of the names is never replaced.
    std::optional<FileError> error =
        KeepUnder([this](const std::filesystem::path& kept) { return files->Link(file, kept); });
    // A file system without hard links ends up here. ReadFile returns nothing on success, so the
    // copy is made when the bytes could be read, and the rename is left for when they could not.
    if (error) {
        std::string bytes;
        if (!files->ReadFile(file, bytes, FileSystem::kMaxFileBytes, FileSystem::Links::Refuse)) {
            error = KeepUnder(
                [&](const std::filesystem::path& kept) { return files->WriteNewFileDurably(kept, bytes); });
        } else {
            // Not even readable as bytes (or not a file at all): moving it costs nothing a later
            // run could read.
            error = KeepUnder(
                [this](const std::filesystem::path& kept) { return files->RenameToNewName(file, kept); });
        }
    }
    if (error) {
        return FileError{file, "holds preferences that could not be read and cannot be kept aside (" +
                                   error->message + "); it is left as it is and nothing was saved"};
    }
    // Cleared only once the file is kept, so a failed attempt is repeated at the next save.
    unreadableOnDisk = false;
    return std::nullopt;
}

std::string PreferenceStore::Text() const {
    if (entries.empty()) {
        return "{}\n";
    }
    std::string text = "{";
    for (const auto& [key, value] : entries) {
        // A length of 1 means only the brace is there, so the first entry gets no comma. The map
        // is ordered by key, so the same entries give the same bytes.
        text += text.size() == 1 ? "\n  " : ",\n  ";
        AppendQuoted(text, key);
        text += ": ";
        AppendQuoted(text, value);
    }
    text += "\n}\n";
    return text;
}

std::optional<FileError> PreferenceStore::Persist() {
    // Tested before `files`: a store made by Unavailable has no `files` either and would otherwise
    // report success.
    if (unavailable) {
        unwritten = true;
        return unavailable;
    }
    if (!files) {
        return std::nullopt;  // kept in memory only, by request
    }
    // Has to come before Replace, which puts new text where the unreadable preferences are.
    if (unreadableOnDisk) {
        if (std::optional<FileError> error = KeepUnreadable()) {
            unwritten = true;
            return error;
        }
    }
    std::optional<FileError> error = disk->Replace(Text());
    // Assigned on success too, which clears the mark of an earlier failure.
    unwritten = error.has_value();
    return error;
}

}  // namespace Engine
