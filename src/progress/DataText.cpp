/*
 * Turns a progress record into JSON text and back. Write and Read go through the same member
 * names, plain for the three int fields and boxed for the observables. Read gathers the errors of
 * the outer object and of each box in one list and turns them into the report's lost lines at the
 * end, while absent members go to missing as they are met.
 */
#include "progress/DataText.h"

#include "platform/data/JsonBuilder.h"
#include "platform/data/JsonDocument.h"
#include "platform/data/JsonObjectReader.h"

namespace TheGame::Data {

namespace {

constexpr const char* kSource = "saved progress";

// Boxed(20) gives {"value":20}, the shape ReadObservable expects.
Engine::JsonBuilder Boxed(Engine::JsonBuilder value) {
    Engine::JsonBuilder box = Engine::JsonBuilder::Object();
    box.Set("value", std::move(value));
    return box;
}

// Reads one member holding {"value":...} into an observable; anything else leaves it as it is.
template <typename T>
void ReadObservable(Engine::JsonObjectReader& record, std::string_view name, Engine::Observable<T>& field,
                    std::vector<Engine::JsonError>& errors, DataText::Report& report) {
    // Absence is noted apart from errors, because a missing member alone must not count as lost
    // data.
    std::optional<Engine::JsonValue> member = record.OptionalMember(name);
    if (!member) {
        report.missing.emplace_back(name);
        return;
    }
    Engine::JsonObjectReader box(*member, errors);
    // The value is read into a local first, so a failed read leaves the field's fresh value alone
    // and sets nothing on the observable.
    T value{};
    if (box.Required("value", value)) {
        field.SetValue(value);
    }
    box.Finish();
}

void ReadPlain(Engine::JsonObjectReader& record, std::string_view name, int& field,
               DataText::Report& report) {
    // Presence is asked separately so that an absent member can be reported; Optional then leaves
    // the field as it is.
    if (!record.Value().Member(name)) {
        report.missing.emplace_back(name);
    }
    record.Optional(name, field);
}

}  // namespace

std::string DataText::Write(const Data& data) {
    Engine::JsonBuilder record = Engine::JsonBuilder::Object();
    // A new field needs the same name here and in Read; written but not read, it would come back
    // as a member the record does not have.
    record.Set("currentPass", data.currentPass)
        .Set("currentLevel", data.currentLevel)
        .Set("currentStage", data.currentStage)
        .Set("tutorialCompleted", Boxed(data.tutorialCompleted.Value()))
        .Set("firstArrested", Boxed(data.firstArrested.Value()))
        .Set("firstUpgraded", Boxed(data.firstUpgraded.Value()))
        .Set("currentCoins", Boxed(data.currentCoins.Value()))
        .Set("currentUpgradeLevel", Boxed(data.currentUpgradeLevel.Value()))
        .Set("currentUpgradeSpeed", Boxed(data.currentUpgradeSpeed.Value()))
        .Set("currentUpgradeStack", Boxed(data.currentUpgradeStack.Value()))
        .Set("currentUpgradeIncome", Boxed(data.currentUpgradeIncome.Value()));
    return record.Dump();
}

DataText::Report DataText::Read(std::string_view text, Data& into) {
    Report report;
    const Engine::JsonDocument document = Engine::JsonDocument::Parse(text, kSource);
    if (!document.Ok()) {
        report.readable = false;
        report.lost.push_back(document.Error().ToString());
        return report;
    }
    std::vector<Engine::JsonError> errors;
    // The reader and the boxes below share this list, so it must outlive them.
    Engine::JsonObjectReader record(document.Root(), errors);
    if (record.IsObject()) {
        ReadPlain(record, "currentPass", into.currentPass, report);
        ReadPlain(record, "currentLevel", into.currentLevel, report);
        ReadPlain(record, "currentStage", into.currentStage, report);
        ReadObservable(record, "tutorialCompleted", into.tutorialCompleted, errors, report);
        ReadObservable(record, "firstArrested", into.firstArrested, errors, report);
        ReadObservable(record, "firstUpgraded", into.firstUpgraded, errors, report);
        ReadObservable(record, "currentCoins", into.currentCoins, errors, report);
        ReadObservable(record, "currentUpgradeLevel", into.currentUpgradeLevel, errors, report);
        ReadObservable(record, "currentUpgradeSpeed", into.currentUpgradeSpeed, errors, report);
        ReadObservable(record, "currentUpgradeStack", into.currentUpgradeStack, errors, report);
        ReadObservable(record, "currentUpgradeIncome", into.currentUpgradeIncome, errors, report);
        // Has to follow all the reads, since it settles which members nobody asked for.
        record.Finish();
    } else {
        report.readable = false;  // JSON, but not a record
    }
    for (const Engine::JsonError& error : errors) {
        report.lost.push_back(error.ToString());
    }
    return report;
}

}  // namespace TheGame::Data
