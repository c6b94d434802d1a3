// prefs.json as anything at all: every problem names the file; a save then succeeds, leaves an
// object of strings that reads back unchanged and no temporary file; a file that could not be read
// whole is kept, byte for byte.

#include <map>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "platform/data/JsonDocument.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/PreferenceStore.h"

namespace Fuzz {

namespace {

// The read error is dropped, so callers get whatever the read left in the string, for a comparison
// or a message.
std::string ReadBytes(const std::filesystem::path& file) {
    std::string bytes;
    static_cast<void>(Engine::FileSystem::Local().ReadFile(file, bytes));
    return bytes;
}

}  // namespace

// The order matters: open the store over the raw bytes, save, check the file without the store's
// help, then open it again.
int Prefs(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path directory = Scratch("prefs");
    const std::filesystem::path file = directory / "prefs.json";
    // This copy is needed at the end, when the save has already replaced the contents of
    // prefs.json.
    const std::string original(Text(data, size));
    if (Engine::FileSystem::Local().WriteFile(file, original)) {
        return 0;
    }
    std::map<std::string, std::string, std::less<>> expected;
    bool hadProblems = false;
    {
        // The store lives only in this block, so it is gone before the file is inspected and a
        // second store opens the same directory.
        auto store = Engine::PreferenceStore::Open(directory);
        for (const std::string& problem : store->Problems()) {
            FUZZ_EXPECT(problem.find(file.string()) != std::string::npos,
                        "a problem that names no file: " + problem);
        }
        // Taken before the save, so it tells only how the opening went.
        hadProblems = !store->Problems().empty();
        // The value holds a line break, quotes and a backslash, which JSON must escape, so a
        // mistake in writing or reading them shows up in the comparisons below.
        FUZZ_EXPECT(!store->SetString("DATA", "saved\n\"text\"\\").has_value(), "a save failed");
        FUZZ_EXPECT(!store->Flush().has_value(), "a save did not reach the disk");
        // The snapshot covers the entries that survived the opening as well as "DATA", so losing
        // an old entry in the save is noticed too.
        expected = store->Entries();
    }

    const Engine::JsonDocument onDisk = Engine::JsonDocument::ReadFile(file);
    FUZZ_EXPECT(onDisk.Ok() && onDisk.Root().IsObject(),
                "prefs.json after a save is no object: " + ReadBytes(file));
    std::map<std::string, std::string, std::less<>> written;
    for (const auto& [key, value] : onDisk.Root().Members()) {
        FUZZ_EXPECT(value.IsString(), "prefs.json holds a value that is no string at " + value.Pointer());
        written.emplace(key, value.GetString().value_or(""));
    }
    FUZZ_EXPECT(written == expected, "prefs.json does not hold what the store held");

    bool keptOriginal = false;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        FUZZ_EXPECT(name == "prefs.json" || name.starts_with("prefs.json.unreadable"),
                    "left behind: " + name);
        // One matching copy is enough, whatever order the directory is listed in. The name is
        // tested first, so prefs.json itself never counts as the kept copy.
        keptOriginal |= name.starts_with("prefs.json.unreadable") && ReadBytes(entry.path()) == original;
    }
    // A copy is demanded only if the opening reported problems; after a clean opening none has to
    // exist.
    FUZZ_EXPECT(!hadProblems || keptOriginal, "an unreadable prefs.json was not kept as it was");

    auto reopened = Engine::PreferenceStore::Open(directory);
    FUZZ_EXPECT(reopened->Problems().empty(), "the saved file has problems: " + reopened->Problems().front());
    FUZZ_EXPECT(reopened->Entries() == expected, "the saved preferences read back differently");
    return 0;
}

}  // namespace Fuzz
