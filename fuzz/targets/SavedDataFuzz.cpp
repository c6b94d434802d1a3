// The "DATA" text as anything: loading writes nothing under "DATA"; the record's upgrade levels and
// stage lie in the tables; a text that did not make it into the record unchanged is kept under
// "DATA.unreadable"; a saved text reads back to the same record and the same text.

#include <string>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "RecordTables.h"
#include "platform/core/Context.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"
#include "progress/DataText.h"
#include "progress/GameConfigLoader.h"

namespace Fuzz {

int SavedData(const std::uint8_t* data, std::size_t size) {
    using TheGame::Data::DataManager;
    using TheGame::Data::DataText;
    const std::string text(Text(data, size));
    Engine::Context context;
    const TheGame::Configurations::GameConfig tables = RecordTables();
    TheGame::Configurations::GameConfigLoader::Use(tables);
    auto store = Engine::PreferenceStore::InMemory();
    DataManager::UseStore(store);
    if (store->SetString(DataManager::kKey, text)) {
        return 0;  // not UTF-8: the store never holds such a text
    }

    const TheGame::Data::Data& record = DataManager::Current();
    FUZZ_EXPECT(InTable(record.currentUpgradeLevel.Value(), tables.UpgradesLevel.size()) &&
                    InTable(record.currentUpgradeSpeed.Value(), tables.UpgradesSpeed.size()) &&
                    InTable(record.currentUpgradeStack.Value(), tables.UpgradesStack.size()) &&
                    InTable(record.currentUpgradeIncome.Value(), tables.UpgradesIncome.size()),
                "an upgrade level outside its table: " + DataText::Write(record));
    FUZZ_EXPECT(
        record.currentStage >= 0 && record.currentStage <= static_cast<int>(tables.LevelProgression.size()),
        "a stage outside the level: " + DataText::Write(record));
    FUZZ_EXPECT(store->GetString(DataManager::kKey) == text, "loading changed the stored text");

    TheGame::Data::Data plain;
    const DataText::Report report = DataText::Read(text, plain);
    const std::string written = DataText::Write(record);
    const bool unchanged = report.KeptEverything() && DataText::Write(plain) == written;
    bool kept = false;
    for (const auto& [key, value] : store->Entries()) {
        kept |= key.starts_with(DataManager::kUnreadableKey) && value == text;
    }
    FUZZ_EXPECT(unchanged || kept, "a mended text was not kept: " + text);

    FUZZ_EXPECT(!DataManager::Save().has_value(), "a save failed");
    FUZZ_EXPECT(store->GetString(DataManager::kKey) == written,
                "the save stored another text than the record's");
    DataManager::Load();
    FUZZ_EXPECT(DataText::Write(DataManager::Current()) == written,
                "a saved text read back gives another record: " + written);
    FUZZ_EXPECT(DataManager::LoadWarnings().empty(), "a saved text read back has faults: " + written);
    return 0;
}

}  // namespace Fuzz
