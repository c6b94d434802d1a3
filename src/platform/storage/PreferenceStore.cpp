#include "platform/storage/PreferenceStore.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/data/JsonDocument.h"
#include "platform/storage/LocalFileSystem.h"

namespace Engine {

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kUnreadableSuffix = ".unreadable";

bool IsUtf8Text(std::string_view text) {
    try {
        static_cast<void>(nlohmann::json(std::string(text)).dump());
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

std::shared_ptr<PreferenceStore> PreferenceStore::Open(std::filesystem::path directory,
                                                       std::shared_ptr<FileSystem> files) {
    std::shared_ptr<PreferenceStore> store(new PreferenceStore());
    store->files = files ? std::move(files) : std::make_shared<LocalFileSystem>();
    store->file = directory / kFileName;
    store->directory = std::move(directory);
    store->ReadFile();
    return store;
}

std::shared_ptr<PreferenceStore> PreferenceStore::InMemory() {
    return std::shared_ptr<PreferenceStore>(new PreferenceStore());
}

std::shared_ptr<PreferenceStore> PreferenceStore::Unavailable(FileError why) {
    std::shared_ptr<PreferenceStore> store(new PreferenceStore());
    store->problems.push_back(why.ToString() + " (preferences are kept in memory only)");
    store->unavailable = std::move(why);
    return store;
}

void PreferenceStore::ReadFile() {
    if (!files->Exists(file)) {
        return;
    }
    const std::string keptAs = " (it is kept: it will be moved to " + UnreadableName().filename().string() +
                               " before the preferences are next saved)";
    std::string text;
    if (std::optional<FileError> error = files->ReadFile(file, text)) {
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
    for (const std::string& key : root.MemberNames()) {
        const JsonValue value = *root.Member(key);
        if (std::optional<std::string> stringValue = value.GetString()) {
            entries.emplace(key, std::move(*stringValue));
        } else {
            problems.push_back(
                value.Error("expected a string, found " + std::string(value.KindName())).ToString() + keptAs);
            unreadableOnDisk = true;
        }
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

std::filesystem::path PreferenceStore::UnreadableName() const {
    std::filesystem::path candidate = file;
    candidate += kUnreadableSuffix;
    for (int n = 1; files->Exists(candidate); ++n) {
        candidate = file;
        candidate += std::string(kUnreadableSuffix) + "." + std::to_string(n);
    }
    return candidate;
}

std::optional<FileError> PreferenceStore::MoveUnreadableAside() {
    if (!unreadableOnDisk) {
        return std::nullopt;
    }
    if (std::optional<FileError> error = files->Rename(file, UnreadableName())) {
        return FileError{file, "holds preferences that could not be read and cannot be moved aside (" +
                                   error->message + "); it is left as it is and nothing was saved"};
    }
    unreadableOnDisk = false;
    return std::nullopt;
}

std::optional<FileError> PreferenceStore::Persist() {
    if (unavailable) {
        return unavailable;
    }
    if (!files) {
        return std::nullopt;  // kept in memory only, by request
    }
    if (std::optional<FileError> error = MoveUnreadableAside()) {
        return error;
    }
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : entries) {
        object[key] = value;
    }
    const std::string text = object.dump(2) + "\n";

    // Named after the process, so that two runs sharing a directory never write one temporary file.
    std::filesystem::path temporary = file;
    temporary += std::string(kTemporarySuffix) + "-" + std::to_string(::getpid());
    if (std::optional<FileError> error = files->WriteFileDurably(temporary, text)) {
        static_cast<void>(files->Remove(temporary));
        return error;
    }
    if (std::optional<FileError> error = files->Rename(temporary, file)) {
        static_cast<void>(files->Remove(temporary));
        return error;
    }
    files->SyncDirectory(directory);
    return std::nullopt;
}

}  // namespace Engine
