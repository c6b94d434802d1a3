/*
 * Turns the JSON configuration asset into a GameConfig and keeps one in use for each engine
 * context. ReadFile and ReadText both end in FromDocument, whose helpers append their faults to
 * one shared list; a single entry there discards the whole configuration, so a partly read one is
 * never handed out. Config reads the asset lazily and falls back on StandIn, while LoadFile and
 * Use put a configuration in place directly. The asset root therefore has to be set before the
 * first Config call, and is not consulted once a configuration is held.
 */
#include "progress/GameConfigLoader.h"

#include <cmath>
#include <limits>

#include "platform/core/Context.h"
#include "platform/data/JsonDocument.h"
#include "platform/data/JsonObjectReader.h"

namespace TheGame::Configurations {

namespace {

using Engine::JsonError;
using Engine::JsonObjectReader;
using Engine::JsonValue;

// Writes `out` only when both numbers pass, so on a fault the caller's default stays. [1, 2] is
// taken; [1, 2, 3] and [1, "a"] leave x or y empty and give one fault that quotes the value.
bool ReadVec2(const JsonValue& value, glm::vec2& out, std::vector<JsonError>& errors) {
    std::optional<double> x;
    std::optional<double> y;
    if (value.Size() == 2 && value.IsArray()) {
        x = value.At(0)->GetDouble();
        y = value.At(1)->GetDouble();
    }
    if (!x || !y) {
        errors.push_back(value.Error("expected an array of two numbers [x, y], found " + value.Dump()));
        return false;
    }
    // Checked before the casts below, because converting a double outside float's range is
    // undefined behaviour. 1e39 is a valid double but is refused here.
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (std::fabs(*x) > kLargest || std::fabs(*y) > kLargest) {
        errors.push_back(value.Error("the numbers [x, y] lie within ±3.4e38, found " + value.Dump()));
        return false;
    }
    out = glm::vec2(static_cast<float>(*x), static_cast<float>(*y));
    return true;
}

// Members whose name starts with "//" are the designer's notes, as in scene data.
void AcceptNotes(const JsonValue& object, JsonObjectReader& reader) {
    // Only an object has member names to go through; for another kind this returns without adding
    // a fault of its own.
    if (!object.IsObject()) {
        return;
    }
    for (const std::string& name : object.MemberNames()) {
        if (name.starts_with("//")) {
            reader.Accept(name);
        }
    }
}

// Calls `read` on each element of the required array member `name`; a table with no element is a
// fault, since every reader relies on at least one row.
template <typename Row, typename ReadRow>
void ReadTable(JsonObjectReader& reader, std::string_view name, std::string_view what, std::vector<Row>& rows,
               std::vector<JsonError>& errors, ReadRow readRow) {
    std::optional<JsonValue> table = reader.RequiredMember(name);
    if (!table) {
        return;
    }
    if (!table->IsArray()) {
        errors.push_back(table->Error("expected an array, found " + std::string(table->KindName())));
        return;
    }
    // The highest upgrade level is the row count - 1, so an empty table would make it -1 and leave
    // even level 0 without a row.
    if (table->Size() == 0) {
        errors.push_back(table->Error(std::string(what) + " needs at least one row"));
        return;
    }
    for (std::size_t i = 0; i < table->Size(); ++i) {
        Row row;
        JsonObjectReader rowReader(*table->At(i), errors);
        AcceptNotes(*table->At(i), rowReader);
        if (rowReader.IsObject()) {
            // The sign is looked at only after Required reports success, so a price that could not
            // be read gets no second fault. 0 passes, -1 does not.
            if (rowReader.Required("Price", row.Price) && row.Price < 0) {
                rowReader.Fault("Price",
                                "a price is never below 0 (0 for a level that costs nothing), found " +
                                    std::to_string(row.Price));
            }
            // Runs even after a price fault, so that one pass reports everything wrong with the
            // row.
            readRow(rowReader, row);
            rowReader.Finish();
        }
        // A faulty row is still added. That does no harm, since its fault makes FromDocument drop
        // the whole configuration.
        rows.push_back(std::move(row));
    }
}

// Fills LevelProgression in the order of the array. Tile is required in each stage; Position and
// EnemyGoal keep the values of a default LevelSpawnSetting when absent.
void ReadStages(JsonObjectReader& reader, GameConfig& config, std::vector<JsonError>& errors) {
    std::optional<JsonValue> stages = reader.RequiredMember("LevelProgression");
    if (!stages) {
        return;
    }
    if (!stages->IsArray()) {
        errors.push_back(stages->Error("expected an array, found " + std::string(stages->KindName())));
        return;
    }
    if (stages->Size() == 0) {
        errors.push_back(stages->Error("a level needs at least one stage"));
        return;
    }
    for (std::size_t i = 0; i < stages->Size(); ++i) {
        LevelSpawnSetting stage;
        JsonObjectReader stageReader(*stages->At(i), errors);
        AcceptNotes(*stages->At(i), stageReader);
        if (stageReader.IsObject()) {
            if (std::optional<JsonValue> position = stageReader.OptionalMember("Position")) {
                ReadVec2(*position, stage.Position, errors);
            }
            if (stageReader.Required("Tile", stage.Tile) && stage.Tile.empty()) {
                stageReader.Fault("Tile", "must name the stage tile's template");
            }
            // An absent EnemyGoal skips the range check and keeps its default; a written 0 is a
            // fault and 1 is the smallest value taken.
            if (stageReader.Optional("EnemyGoal", stage.EnemyGoal) && stage.EnemyGoal < 1) {
                stageReader.Fault("EnemyGoal", "must be at least 1 (deliveries that open the boss), found " +
                                                   std::to_string(stage.EnemyGoal));
            }
            stageReader.Finish();
        }
        config.LevelProgression.push_back(std::move(stage));
    }
}

GameConfig StandIn() {
    // Enough for every reader to find what it relies on; never what a designer would ship.
    GameConfig config;
    // The stage is added without the checks of ReadStages, so its Tile is whatever
    // LevelSpawnSetting starts with.
    config.LevelProgression.push_back(LevelSpawnSetting{});
    // The leading {0} is the price. With one row in each table, level 0 is the only valid upgrade
    // level.
    config.UpgradesLevel.push_back(UpgradesLevel{{0}, 1, 1, "", "", "", ""});
    config.UpgradesSpeed.push_back(UpgradesSpeed{{0}, 5.0f});
    config.UpgradesStack.push_back(UpgradesStack{{0}, 1});
    config.UpgradesIncome.push_back(UpgradesIncome{{0}, 1});
    return config;
}

}  // namespace

GameConfigLoader::GameConfigLoader(Engine::Context& /*context*/) {}

GameConfigLoader& GameConfigLoader::Of(Engine::Context& context) {
    return context.Service<GameConfigLoader>();
}

const GameConfig& GameConfigLoader::Config(Engine::Context& context) {
    GameConfigLoader& loader = Of(context);
    if (!loader.config) {
        Loaded loaded;
        if (loader.assetRoot) {
            loaded = ReadFile(*loader.assetRoot / kAssetPath);
        } else {
            loaded.errors.push_back(Engine::JsonError{
                std::string(kAssetPath), "", "no assets folder was named to read the configuration from"});
        }
        loader.errors = std::move(loaded.errors);
        // Ok looks at `config` alone, so moving the errors out first does not change the answer.
        loader.standIn = !loaded.Ok();
        loader.config = loaded.Ok() ? std::move(*loaded.config) : StandIn();
    }
    return *loader.config;
}

// Does not trigger the first read: until Config has run, the list is empty whatever state the
// asset is in.
const std::vector<Engine::JsonError>& GameConfigLoader::Errors(Engine::Context& context) {
    return Of(context).errors;
}

// Also false before the first Config call, so call Config first when the answer decides something,
// such as whether progress may be saved.
bool GameConfigLoader::UsesStandIn(Engine::Context& context) {
    return Of(context).standIn;
}

void GameConfigLoader::SetAssetRoot(Engine::Context& context, std::filesystem::path root) {
    Of(context).assetRoot = std::move(root);
}

const GameConfig& GameConfigLoader::Config() {
    return Config(Engine::Context::Current());
}

const std::vector<Engine::JsonError>& GameConfigLoader::Errors() {
    return Errors(Engine::Context::Current());
}

GameConfigLoader::Loaded GameConfigLoader::ReadFile(const std::filesystem::path& path) {
    return FromDocument(Engine::JsonDocument::ReadFile(path));
}

GameConfigLoader::Loaded GameConfigLoader::ReadText(std::string_view text, std::string source) {
    return FromDocument(Engine::JsonDocument::Parse(text, std::move(source)));
}

GameConfigLoader::Loaded GameConfigLoader::FromDocument(const Engine::JsonDocument& document) {
    if (!document.Ok()) {
        return Loaded{std::nullopt, {document.Error()}};
    }
    // All readers below hold a reference to this list, so faults from the top level, the stages
    // and the tables collect together.
    std::vector<JsonError> errors;
    GameConfig config;
    JsonObjectReader reader(document.Root(), errors);
    AcceptNotes(document.Root(), reader);
    if (reader.IsObject()) {
        // An absent optional member keeps the initial value from GameConfig, such as 5.0 for
        // DefaultMoveSpeed.
        reader.Optional("DefaultSceneIndex", config.DefaultSceneIndex);
        ReadStages(reader, config, errors);
        reader.Optional("DefaultCameraSpeed", config.DefaultCameraSpeed);
        reader.Optional("DefaultMoveSpeed", config.DefaultMoveSpeed);
        reader.Optional("DefaultAttackRate", config.DefaultAttackRate);
        reader.Optional("DefaultAttackPower", config.DefaultAttackPower);
        ReadTable(reader, "UpgradesLevel", "the power table", config.UpgradesLevel, errors,
                  [](JsonObjectReader& row, UpgradesLevel& out) {
                      row.Required("ModDamage", out.ModDamage);
                      row.Required("ModHealth", out.ModHealth);
                      // The four mesh names must be present but may be empty; whether a name
                      // exists is left to GameConfigCheck.
                      row.Required("Skin", out.Skin);
                      row.Required("SkinOutline", out.SkinOutline);
                      row.Required("SkinCloak", out.SkinCloak);
                      row.Required("SkinCloakOutline", out.SkinCloakOutline);
                  });
        ReadTable(reader, "UpgradesSpeed", "the speed table", config.UpgradesSpeed, errors,
                  [](JsonObjectReader& row, UpgradesSpeed& out) { row.Required("ModSpeed", out.ModSpeed); });
        ReadTable(reader, "UpgradesStack", "the stack table", config.UpgradesStack, errors,
                  [](JsonObjectReader& row, UpgradesStack& out) { row.Required("ModStack", out.ModStack); });
        ReadTable(
            reader, "UpgradesIncome", "the income table", config.UpgradesIncome, errors,
            [](JsonObjectReader& row, UpgradesIncome& out) { row.Required("ModIncome", out.ModIncome); });
        // Comes last, after the notes are accepted and each known member has been asked for.
        reader.Finish();
    }
    if (!errors.empty()) {
        return Loaded{std::nullopt, std::move(errors)};
    }
    return Loaded{std::move(config), {}};
}

std::vector<Engine::JsonError> GameConfigLoader::LoadFile(Engine::Context& context,
                                                          const std::filesystem::path& path) {
    Loaded loaded = ReadFile(path);
    if (loaded.Ok()) {
        GameConfigLoader& loader = Of(context);
        loader.config = std::move(*loaded.config);
        loader.errors.clear();
        loader.standIn = false;
    }
    // The explicit move is needed because a member of a local is not moved by a plain return. The
    // list is empty on success.
    return std::move(loaded.errors);
}

void GameConfigLoader::Use(Engine::Context& context, GameConfig next) {
    GameConfigLoader& loader = Of(context);
    // Takes the configuration unchecked. The tables are replaced along with it, so a reference to
    // a row obtained earlier through Config must not be used after this.
    loader.config = std::move(next);
    loader.errors.clear();
    loader.standIn = false;
}

std::vector<Engine::JsonError> GameConfigLoader::LoadFile(const std::filesystem::path& path) {
    return LoadFile(Engine::Context::Current(), path);
}

void GameConfigLoader::Use(GameConfig next) {
    Use(Engine::Context::Current(), std::move(next));
}

}  // namespace TheGame::Configurations
