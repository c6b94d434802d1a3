#include "progress/DataManager.h"

#include <algorithm>

#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/storage/DataDirectory.h"
#include "progress/DataText.h"
#include "progress/GameConfigLoader.h"
#include "progress/Row.h"

namespace TheGame::Data {

namespace {

// Brings a saved upgrade level into its table (possible only when a table shrank between runs).
template <typename RowType>
bool ClampLevel(Engine::Observable<int>& level, const std::vector<RowType>& rows, std::string_view field,
                std::string_view table, std::vector<std::string>& warnings) {
    const int saved = level.Value();
    // An empty table has no top level to clamp to: `top` would be -1, and std::clamp needs its
    // lower bound not above its upper one.
    if (rows.empty() || Configurations::Row(rows, saved) != nullptr) {
        return false;
    }
    // With 5 rows and a saved level of 7, top is 4, the level becomes 4 and the warning names both
    // numbers.
    const int top = static_cast<int>(rows.size()) - 1;
    level.SetValue(std::clamp(saved, 0, top));
    warnings.push_back("saved progress: " + std::string(field) + " " + std::to_string(saved) +
                       " is outside " + std::string(table) + " (levels 0 to " + std::to_string(top) +
                       "); it is now " + std::to_string(level.Value()));
    return true;
}

// The values no play ever stores, though they are of the right type: a count below zero, a level
// beyond the build list (when one is loaded).
void ValuesTheGameNeverWrites(Engine::Context& context, const Data& record,
                              std::vector<std::string>& problems) {
    // Problems alone makes these checks; a normal load takes such values as they are.
    const auto belowZero = [&](std::string_view field, int value) {
        if (value < 0) {
            problems.push_back("saved progress: " + std::string(field) + " " + std::to_string(value) +
                               " is below 0, which the game never saves");
        }
    };
    belowZero("currentPass", record.currentPass);
    belowZero("currentLevel", record.currentLevel);
    belowZero("currentCoins", record.currentCoins.Value());
    const int scenes = context.Service<Engine::SceneManager>().SceneCount();
    // Scene indices start at 0, so with 4 scenes level 3 passes and level 4 is reported. A count
    // of 0 gives nothing to compare with, and the check is skipped.
    if (scenes > 0 && record.currentLevel >= scenes) {
        problems.push_back("saved progress: currentLevel " + std::to_string(record.currentLevel) +
                           " is beyond the build list (scenes 0 to " + std::to_string(scenes - 1) + ")");
    }
}

}  // namespace

DataManager::DataManager(Engine::Context& owner) : context(owner) {}

// Finds the manager without loading, for callers that load themselves or need no record.
DataManager& DataManager::Of(Engine::Context& context) {
    return context.Service<DataManager>();
}

DataManager& DataManager::Ready(Engine::Context& context) {
    DataManager& manager = Of(context);
    // Loading waits for the first use, which leaves time to call UseStore before the default store
    // is opened.
    if (!manager.loaded) {
        manager.LoadNow();
    }
    return manager;
}

Data& DataManager::Current(Engine::Context& context) {
    return *Ready(context).current;
}

void DataManager::Load(Engine::Context& context) {
    Of(context).LoadNow();
}

std::optional<Engine::FileError> DataManager::Save(Engine::Context& context) {
    return Ready(context).SaveNow();
}

std::optional<Engine::FileError> DataManager::Reset(Engine::Context& context) {
    DataManager& manager = Ready(context);
    // The fresh record is in use even when the save after it fails; the caller learns of that from
    // the returned error.
    manager.Replace(std::make_unique<Data>());
    return manager.SaveNow();
}

std::vector<std::string> DataManager::Problems(Engine::Context& context, std::string_view text) {
    // A throwaway record: checking a text changes neither the progress in use nor the store.
    Data record;
    const DataText::Report report = DataText::Read(text, record);
    std::vector<std::string> problems = report.lost;
    if (!report.readable) {
        return problems;
    }
    for (const std::string& missing : report.missing) {
        problems.push_back("saved progress: member \"" + missing + "\" is missing");
    }
    if (Configurations::GameConfigLoader::UsesStandIn(context)) {
        problems.push_back("the game configuration could not be read, so the levels cannot be checked");
    } else {
        // Clamping is done here only for its messages; each value that had to move counts as a
        // problem.
        BringIntoTables(context, record, problems);
    }
    ValuesTheGameNeverWrites(context, record, problems);
    return problems;
}

std::optional<Engine::FileError> DataManager::Install(Engine::Context& context, std::string_view text) {
    // A single problem refuses the whole text, where LoadNow would repair it and warn. The error
    // carries the first problem only.
    if (const std::vector<std::string> problems = Problems(context, text); !problems.empty()) {
        return Engine::FileError{{}, "the progress text is refused: " + problems.front()};
    }
    // Problems discards the record it filled, so the text is read again. What gets stored is this
    // record written out anew, not the text as given.
    Data record;
    DataText::Read(text, record);
    DataManager& manager = Of(context);
    if (!manager.store) {
        manager.OpenDefaultStore();
    }
    if (std::optional<Engine::FileError> error = manager.store->SetString(kKey, DataText::Write(record))) {
        return error;
    }
    // Loading from the store puts the new progress in use by the same path as a normal start;
    // after a failed write this is not reached and the record in use stays.
    manager.LoadNow();
    return std::nullopt;
}

// Only the store changes: a record already loaded stays in use until the next load, while later
// saves go to the new store.
void DataManager::UseStore(Engine::Context& context, std::shared_ptr<Engine::PreferenceStore> next) {
    Of(context).store = std::move(next);
}

std::shared_ptr<Engine::PreferenceStore> DataManager::Store(Engine::Context& context) {
    DataManager& manager = Of(context);
    if (!manager.store) {
        manager.OpenDefaultStore();
    }
    return manager.store;
}

const std::vector<std::string>& DataManager::LoadWarnings(Engine::Context& context) {
    return Ready(context).warnings;
}

const std::optional<Engine::FileError>& DataManager::LastSaveError(Engine::Context& context) {
    return Of(context).lastSaveError;
}

void DataManager::SetSaveListener(Engine::Context& context,
                                  std::function<void(const std::string& text)> listener) {
    Of(context).saveListener = std::move(listener);
}

// The forms without a context act on Context::Current() and otherwise do the same as those above.
Data& DataManager::Current() {
    return Current(Engine::Context::Current());
}

void DataManager::Load() {
    Load(Engine::Context::Current());
}

std::optional<Engine::FileError> DataManager::Save() {
    return Save(Engine::Context::Current());
}

std::optional<Engine::FileError> DataManager::Reset() {
    return Reset(Engine::Context::Current());
}

void DataManager::UseStore(std::shared_ptr<Engine::PreferenceStore> next) {
    UseStore(Engine::Context::Current(), std::move(next));
}

std::shared_ptr<Engine::PreferenceStore> DataManager::Store() {
    return Store(Engine::Context::Current());
}

const std::vector<std::string>& DataManager::LoadWarnings() {
    return LoadWarnings(Engine::Context::Current());
}

const std::optional<Engine::FileError>& DataManager::LastSaveError() {
    return LastSaveError(Engine::Context::Current());
}

void DataManager::SetSaveListener(std::function<void(const std::string& text)> listener) {
    SetSaveListener(Engine::Context::Current(), std::move(listener));
}

void DataManager::OpenDefaultStore() {
    const Engine::DataDirectory::Located located = Engine::DataDirectory::Prepare(
        "", Engine::DataDirectory::Environment::FromProcess(), Engine::FileSystem::Local());
    // Without a usable directory the game still gets a store: values stay in memory and each write
    // returns the error.
    store = located.Ok() ? Engine::PreferenceStore::Open(located.path)
                         : Engine::PreferenceStore::Unavailable(*located.error);
}

void DataManager::LoadNow() {
    loaded = true;
    warnings.clear();
    if (!store) {
        OpenDefaultStore();
    }
    warnings = store->Problems();
    Configurations::GameConfigLoader::Config(context);  // its first use decides whether a stand-in is in use
    if (Configurations::GameConfigLoader::UsesStandIn(context)) {
        // emplace_back: g++ 12 at -O3 takes the push of a temporary for an overflow (-Warray-bounds).
        warnings.emplace_back(
            "the game configuration could not be read; the saved progress is used as it is and is not "
            "saved");
    }

    // Starts with the defaults of Data, which remain wherever the text supplies nothing. With no
    // stored text at all the player simply starts fresh, without a warning.
    auto record = std::make_unique<Data>();
    if (std::optional<std::string> text = store->GetString(kKey)) {
        const DataText::Report report = DataText::Read(*text, *record);
        if (!report.readable) {
            // Relies on Read putting at least one entry into `lost` whenever it reports a text as
            // unreadable.
            warnings.push_back(report.lost.front() + "; starting from a fresh record");
        } else {
            for (const std::string& lost : report.lost) {
                warnings.push_back(lost + "; the fresh value is used");
            }
            for (const std::string& missing : report.missing) {
                warnings.push_back("saved progress: member \"" + missing +
                                   "\" is missing; the fresh value is used");
            }
        }
        // Against a stand-in's tables every real level would look out of range.
        const bool moved = !Configurations::GameConfigLoader::UsesStandIn(context) &&
                           BringIntoTables(context, *record, warnings);
        // The next save writes the repaired record over this text, so the original is put aside
        // first, also when it parsed well and only a level or the stage was moved.
        if (!report.KeptEverything() || moved) {
            KeepUnreadable(*text);
        }
    }
    Replace(std::move(record));
}

bool DataManager::BringIntoTables(Engine::Context& context, Data& record,
                                  std::vector<std::string>& warnings) {
    const Configurations::GameConfig& config = Configurations::GameConfigLoader::Config(context);
    bool moved = false;
    // `|=` evaluates its right side even when `moved` is already true, so all four tables are
    // checked and each gives its own warning; `||` would stop at the first.
    moved |= ClampLevel(record.currentUpgradeLevel, config.UpgradesLevel, "currentUpgradeLevel",
                        "the power table", warnings);
    moved |= ClampLevel(record.currentUpgradeSpeed, config.UpgradesSpeed, "currentUpgradeSpeed",
                        "the speed table", warnings);
    moved |= ClampLevel(record.currentUpgradeStack, config.UpgradesStack, "currentUpgradeStack",
                        "the stack table", warnings);
    moved |= ClampLevel(record.currentUpgradeIncome, config.UpgradesIncome, "currentUpgradeIncome",
                        "the income table", warnings);
    const int stages = static_cast<int>(config.LevelProgression.size());
    // The stage counts completed stages, so the table's size itself is valid: with 5 stages, 5
    // stays and 6 becomes 5.
    if (record.currentStage < 0 || record.currentStage > stages) {
        const int saved = record.currentStage;
        record.currentStage = std::clamp(saved, 0, stages);
        warnings.push_back("saved progress: currentStage " + std::to_string(saved) +
                           " is outside the stages 0 to " + std::to_string(stages) + "; it is now " +
                           std::to_string(record.currentStage));
        moved = true;
    }
    return moved;
}

void DataManager::KeepUnreadable(const std::string& text) {
    std::string key(kUnreadableKey);
    std::optional<std::string> existing = store->GetString(key);
    // Stops at the first name that is free or already holds this very text, so no earlier copy is
    // overwritten and repeated loads of one bad text add no more copies. If the plain key holds A
    // and ".1" holds B, then B stops at ".1" and C goes to ".2".
    for (int n = 1; existing && *existing != text; ++n) {
        key = std::string(kUnreadableKey) + "." + std::to_string(n);
        existing = store->GetString(key);
    }
    if (existing) {
        warnings.push_back("the stored text was already kept under \"" + key + "\"");
        return;
    }
    if (std::optional<Engine::FileError> error = store->SetString(key, text)) {
        warnings.push_back("the stored text is kept under \"" + key + "\" in memory only, for now: " +
                           error->ToString() + "; every later save tries again to write it");
        return;
    }
    warnings.push_back("the stored text is kept as it was under \"" + key + "\"");
}

void DataManager::Replace(std::unique_ptr<Data> record) {
    // Current hands out references, so the old record is retired rather than destroyed; a
    // component still holding it or its observables does not dangle, but sees no further changes.
    // On the first load there is nothing to retire.
    if (current) {
        retired.push_back(std::move(current));
    }
    current = std::move(record);
}

std::optional<Engine::FileError> DataManager::SaveNow() {
    const std::string text = DataText::Write(*current);
    if (Configurations::GameConfigLoader::UsesStandIn(context)) {
        lastSaveError = Engine::FileError{
            {},
            "the progress is not saved: the game configuration could not be read, and a save could "
            "lose the player's real levels"};
    } else {
        // A successful write returns nothing, which also clears the error of an earlier save.
        lastSaveError = store->SetString(kKey, text);
    }
    // Told after lastSaveError is set, so a listener that asks LastSaveError sees the outcome of
    // this save; it is called for failed saves too.
    if (saveListener) {
        saveListener(text);
    }
    return lastSaveError;
}

}  // namespace TheGame::Data
