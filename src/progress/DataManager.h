#pragma once

// Owner of the player's saved progress. Components read and change the record through
// Current(context) and call Save(context) after every change, with the engine context they were
// initialised in; the record is read from the preference store on first use. Its state belongs to
// the engine context, so every test starts from a fresh one. The members without a context are
// front ends for the engine context made last.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/FileError.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/Data.h"

namespace Engine {
class Context;
}

namespace TheGame::Data {

/// The progress record in use and its stored text under the preference "DATA".
///
/// A stored text that cannot be read whole is mended, never thrown away: a text that is not a
/// JSON object gives a fresh record; a member that is missing or of the wrong type keeps its fresh
/// value; an upgrade level or stage outside the configured tables is brought into range. Whenever
/// a stored value did not make it into the record unchanged, the stored text is kept as it was
/// under "DATA.unreadable" (or "DATA.unreadable.1", ... when that holds another text). What
/// happened is listed in LoadWarnings() for the runner to print; the game logs nothing. Upgrade
/// levels are checked against GameConfigLoader::Config(context), so put another configuration in
/// use before the first use when the asset's is not wanted. While the configuration is a stand-in
/// (the asset could not be read) the levels are not checked and no save writes the record: the
/// player's real levels must never be cut down to a stand-in's tables.
///
/// A runner with a --data-dir flag, before anything touches the record:
///
///     auto dir = Engine::DataDirectory::Prepare(flag, Engine::DataDirectory::Environment::FromProcess(),
///                                               Engine::FileSystem::Local());
///     if (!dir.Ok()) { print dir.error->ToString(); exit }
///     DataManager::UseStore(Engine::PreferenceStore::Open(dir.path));
///     for (const std::string& warning : DataManager::LoadWarnings()) { print warning }
class DataManager {
public:
    static constexpr std::string_view kKey = "DATA";
    static constexpr std::string_view kUnreadableKey = "DATA.unreadable";

    /// The record in use. A record replaced by Load or Reset stays alive, unchanged, until the
    /// engine context ends, so a reference taken earlier never dangles.
    static Data& Current(Engine::Context& context);
    /// Current becomes the record stored under "DATA", or a fresh record when there is none.
    static void Load(Engine::Context& context);
    /// Writes Current's text under "DATA". Nothing on success; the store's error otherwise, when
    /// the record stays in memory and the file on disk as it was. Refused, with an error, while
    /// the configuration is a stand-in.
    static std::optional<Engine::FileError> Save(Engine::Context& context);
    /// Current becomes a fresh record, which is saved.
    static std::optional<Engine::FileError> Reset(Engine::Context& context);

    /// What keeps `text` from being the stored progress as it stands: everything Load would mend in
    /// it (a text that is not a record, a member missing or of the wrong type, an upgrade level or a
    /// stage outside the configured tables), and values the game never saves (a count below zero, a
    /// level beyond the build list), one line each. Empty when Load would take it whole.
    /// Reads nothing from the store and writes nothing.
    static std::vector<std::string> Problems(Engine::Context& context, std::string_view text);
    /// Stores `text`, which Problems finds whole, under "DATA" in the store in use (as a save of an
    /// earlier run would have), in its compact form, and loads it as Current. Nothing on success; the
    /// store's error otherwise, when Current is left as it was. A text with problems is refused
    /// with an error and stores nothing.
    static std::optional<Engine::FileError> Install(Engine::Context& context, std::string_view text);

    /// The store to keep progress in; the next Load reads from it. The runner sets the store of
    /// its data directory before first use; without one, first use opens the store of the default
    /// data directory. Tests set PreferenceStore::InMemory().
    static void UseStore(Engine::Context& context, std::shared_ptr<Engine::PreferenceStore> store);
    static std::shared_ptr<Engine::PreferenceStore> Store(Engine::Context& context);

    /// What the last Load found wrong with the store or the stored text.
    static const std::vector<std::string>& LoadWarnings(Engine::Context& context);
    /// The error of the last Save or Reset; nothing when it succeeded.
    static const std::optional<Engine::FileError>& LastSaveError(Engine::Context& context);
    /// Told the text of every save, after it is written (the runner's trace).
    static void SetSaveListener(Engine::Context& context,
                                std::function<void(const std::string& text)> listener);

    // The same for the engine context made last.
    static Data& Current();
    static void Load();
    static std::optional<Engine::FileError> Save();
    static std::optional<Engine::FileError> Reset();
    static void UseStore(std::shared_ptr<Engine::PreferenceStore> store);
    static std::shared_ptr<Engine::PreferenceStore> Store();
    static const std::vector<std::string>& LoadWarnings();
    static const std::optional<Engine::FileError>& LastSaveError();
    static void SetSaveListener(std::function<void(const std::string& text)> listener);

    /// Made by the engine context on first use; use the static members.
    explicit DataManager(Engine::Context& context);

private:
    static DataManager& Of(Engine::Context& context);
    static DataManager& Ready(Engine::Context& context);

    void LoadNow();
    std::optional<Engine::FileError> SaveNow();
    void OpenDefaultStore();
    /// Brings the record's levels and stage into the configured tables, saying what moved.
    static bool BringIntoTables(Engine::Context& context, Data& record, std::vector<std::string>& warnings);
    void KeepUnreadable(const std::string& text);
    void Replace(std::unique_ptr<Data> record);

    Engine::Context& context;
    std::shared_ptr<Engine::PreferenceStore> store;
    std::unique_ptr<Data> current;
    std::vector<std::unique_ptr<Data>> retired;
    std::vector<std::string> warnings;
    std::optional<Engine::FileError> lastSaveError;
    std::function<void(const std::string&)> saveListener;
    bool loaded = false;
};

}  // namespace TheGame::Data
