#include "sim/SimRunner.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>
#include <typeindex>

#include "autopilot/Autopilot.h"
#include "platform/animation/Animator.h"
#include "platform/core/Context.h"
#include "platform/diagnostics/TypeName.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/SceneSchema.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/DataText.h"
#include "progress/GameConfigLoader.h"
#include "session/InputApplier.h"
#include "session/InputScript.h"
#include "session/LevelLoader.h"
#include "session/PilotDrive.h"
#include "sim/CameraRecorder.h"
#include "sim/ComponentRecorder.h"
#include "sim/LevelRecorder.h"
#include "sim/NavigationBaker.h"
#include "sim/RecordTypes.h"
#include "sim/Sweep.h"
#include "sim/SweepProgress.h"
#include "sim/SweepShard.h"
#include "sim/TimelineWriter.h"
#include "sim/TraceWriter.h"
#include "sim/TypeListing.h"
#include "sim/UnitRecorder.h"

namespace TheGame::Sim {

namespace {

using Data::DataManager;
using Engine::ShortTypeName;
using Session::InputScript;

Session::LevelLoader MakeLoader(const SimOptions& options, std::ostream& err) {
    Session::LevelLoader loader("thegame-sim", options.assets, err);
    loader.SetConfigFile(options.config);
    return loader;
}

/// One run: the engine context, the loaded scenes and everything that watches them.
class Simulation {
public:
    Simulation(const SimOptions& options, std::ostream& out, std::ostream& err, const ExtraTypes& extra,
               const RunHooks& hooks)
        : options(options), out(out), err(err), extra(extra), hooks(hooks), until(UntilOf(options.until)) {}

    // Plays the run and gives its exit code: 0 when it finished, 2 when something could not be
    // loaded, opened or written, 3 when the autopilot got stuck or the --until goal was not
    // reached. Counters and positions are not reset afterwards, so one object serves one run.
    int Run();

private:
    /// Where --until ends the run, read once from its word rather than compared with it each frame.
    enum class Until { Anywhere, Boss, Tutorial, Stage, OtherLevel, Pass };
    static Until UntilOf(const std::string& word) {
        if (word.empty()) {
            return Until::Anywhere;
        }
        return word == "boss"       ? Until::Boss
               : word == "tutorial" ? Until::Tutorial
               : word == "stage"    ? Until::Stage
               : word == "pass"     ? Until::Pass
                                    : Until::OtherLevel;
    }
    /// An exit code that ends the run at once, or nothing to go on.
    using Outcome = std::optional<int>;
    using Level = Session::LevelLoader::Level;

    // The run's stages, in order.
    Outcome Setup();
    Outcome OpenProgress();
    Outcome LoadInput();
    void Listen();
    Outcome ChooseLevel(Level& level);
    Outcome OpenTrace();
    Outcome LoadLevel(const Level& level);
    void Play();
    int Finish();

    Engine::SceneManager& Scenes() { return context->Service<Engine::SceneManager>(); }

    // Reports one line on the error stream and gives exit code 2. The int converts to an Outcome,
    // so a stage can return the call directly.
    int Fail(const std::string& line) {
        err << "thegame-sim: " << line << '\n';
        return 2;
    }
    // As above for a list of errors, with a line for each. The scene load handler calls it for the
    // printing alone and leaves the exit code to sceneFailed.
    int Fail(const std::vector<Engine::JsonError>& errors) {
        for (const Engine::JsonError& error : errors) {
            err << "thegame-sim: " << error.ToString() << '\n';
        }
        return 2;
    }

    // The one way into the sink. Callers leave frame and time unset, as both are overwritten here
    // from the engine clock. Counting sits beside the write so that the summary covers exactly the
    // events that were recorded.
    void Emit(RunEvent event) {
        const Engine::Clock& clock = context->Time();
        event.frame = clock.frame;
        event.time = clock.time;
        if (sink) {  // nothing is recorded before the run has been checked and its trace opened
            Count(event);
            sink->Write(event);
        }
    }

    void WatchProgress();
    void CheckPlainFields();
    /// The autopilot's look at the screen and its answer, applied as the frame's input.
    void Pilot();
    // Tells whether the --until goal has been reached. It is asked after each frame while a goal
    // is set, and once more at the end to choose the exit code.
    bool Reached() const;
    void Count(const RunEvent& event);
    void PrintSummary(double wallSeconds);
    void ApplyDueInput(double nextTime);
    void Apply(const InputScript::Event& event);
    void RecordWatches();

    const SimOptions& options;
    std::ostream& out;
    std::ostream& err;
    const ExtraTypes& extra;
    const RunHooks& hooks;
    const Until until;
    // The stages the desktop window shares with the runner; after the options it reads.
    Session::LevelLoader loader = MakeLoader(options, err);
    std::unique_ptr<RunSink> ownSink;
    RunSink* sink = nullptr;
    std::ofstream traceFile;
    std::optional<InputScript> input;
    std::size_t nextInput = 0;
    std::vector<std::pair<std::string, Engine::NodeRef>> watches;
    std::map<std::type_index, std::string> messageNames;
    const Data::Data* watchedRecord = nullptr;
    /// The progress fields that are plain ints (no observable tells of their changes), polled each
    /// frame, and the value last recorded of each.
    static constexpr std::array<const char*, 3> kPlainFields{"currentPass", "currentLevel", "currentStage"};
    static std::array<int, 3> PlainFieldsOf(const Data::Data& data) {
        return {data.currentPass, data.currentLevel, data.currentStage};
    }
    std::array<int, 3> plainFields{};
    std::unique_ptr<Session::InputApplier> applier;
    bool sceneFailed = false;
    std::unique_ptr<UnitRecorder> unitRecorder;
    std::unique_ptr<LevelRecorder> levelRecorder;
    std::unique_ptr<ComponentRecorder> componentRecorder;
    std::unique_ptr<CameraRecorder> cameraRecorder;
    std::unique_ptr<Session::PilotDrive> drive;
    std::string intent;
    /// Level scenes loaded so far, the build index of the first (-1 for a scene file), whether a
    /// level other than that one has been loaded since (a reload after a stage loads the same one
    /// again), and the stage the run started at.
    int levelLoads = 0;
    int firstLevel = -1;
    bool otherLevelLoaded = false;
    int startStage = 0;
    /// The passes through the win screen when the run started, and when a level scene last loaded.
    int startPass = 0;
    int passAtLevelLoad = 0;
    bool bossOpened = false;
    /// The win screen has been shown in this run.
    bool winShown = false;
    bool stuck = false;
    double wallSeconds = 0.0;
    struct Summary {
        int deliveries = 0;
        std::int64_t coinsEarned = 0;
        int purchases = 0;
        std::int64_t coinsSpent = 0;
        int beaten = 0;
        int deaths = 0;
    } summary;
    // Declared last, so destroyed first: whatever its teardown still logs, publishes or saves
    // reaches listeners that write to the sink above, which must still be there.
    std::unique_ptr<Engine::Context> context;
};

// The order matters. Progress must be open before Listen, which reads and subscribes to the
// current record, and Listen must come before LoadLevel so that events during loading are heard.
// The level is chosen before the trace is opened, and the trace is opened before loading so that
// those events have a sink. The wall time covers Play alone, without loading or the final flush.
int Simulation::Run() {
    if (Outcome stop = Setup()) {
        return *stop;
    }
    if (Outcome stop = OpenProgress()) {
        return *stop;
    }
    if (Outcome stop = LoadInput()) {
        return *stop;
    }
    Listen();
    Level level;
    if (Outcome stop = ChooseLevel(level)) {
        return *stop;
    }
    if (Outcome stop = OpenTrace()) {
        return *stop;
    }
    if (Outcome stop = LoadLevel(level)) {
        return *stop;
    }
    const auto started = std::chrono::steady_clock::now();
    Play();
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return Finish();
}

Simulation::Outcome Simulation::Setup() {
    context = loader.MakeContext(options.seed, extra);
    if (!context) {
        return 2;
    }
    // The trace hears every animator request through the watcher; nothing reads them back later.
    context->Service<Engine::AnimatorWatch>().SetKeptRequests(0);
    if (options.listTypes) {
        ListTypes(context->Service<Engine::TypeRegistry>(), out);
        return 0;
    }
    if (options.schema) {
        out << Engine::SceneSchema::Write(context->Service<Engine::TypeRegistry>());
        return 0;
    }
    if (!loader.LoadAssets(*context)) {
        return 2;
    }
    return std::nullopt;
}

Simulation::Outcome Simulation::OpenProgress() {
    if (!loader.OpenProgress(*context, options.dataDir, options.reset, options.startSave)) {
        return 2;
    }
    return std::nullopt;
}

Simulation::Outcome Simulation::LoadInput() {
    applier = std::make_unique<Session::InputApplier>(*context);
    if (options.autopilot) {
        drive = std::make_unique<Session::PilotDrive>(*context, options.pilotStyle, options.seed);
    }
    if (!options.input.empty()) {
        std::vector<Engine::JsonError> errors;
        input = InputScript::Load(options.input, errors);
        if (!input) {
            return Fail(errors);
        }
    }
    return std::nullopt;
}

void Simulation::Listen() {
    // Everything that happens from here on is recorded.
    context->Bus().SetPublishObserver([this](std::type_index type) {
        auto [entry, added] = messageNames.try_emplace(type);
        if (added) {
            entry->second = ShortTypeName(type);
        }
        if (entry->second == "OpenBossRequest") {
            bossOpened = true;
        }
        RunEvent event = Record(RecordType::Message);
        event.Set("name", entry->second);
        Emit(std::move(event));
    });
    context->GetLog().SetListener([this](const Engine::Log::Line& line) {
        RunEvent event = Record(RecordType::Log);
        event.Set("text", line.text);
        Emit(std::move(event));
    });
    Engine::SceneManager& scenes = Scenes();
    scenes.SubscribeSceneLoadedUnbound([this, &scenes](const Engine::SceneLoaded& loaded) {
        const Engine::SceneInfo* info = scenes.Info(loaded.scene);
        if (info == nullptr || info->buildIndex != 0) {
            const int index = info != nullptr ? info->buildIndex : -1;
            if (levelLoads++ == 0) {
                firstLevel = index;
            } else if (index != firstLevel) {
                otherLevelLoaded = true;
            }
            passAtLevelLoad = DataManager::Current(*context).currentPass;
        }
        RunEvent event = Record(RecordType::Scene);
        event.Set("name", info != nullptr ? info->name : std::string("?"));
        event.Set("buildIndex", static_cast<std::int64_t>(info != nullptr ? info->buildIndex : -1));
        Emit(std::move(event));
    });
    scenes.SetLoadErrorHandler([this](const std::vector<Engine::JsonError>& errors) {
        Fail(errors);
        sceneFailed = true;
    });
    DataManager::SetSaveListener(*context, [this](const std::string&) {
        CheckPlainFields();
        RunEvent event = Record(RecordType::Save);
        if (const auto& error = DataManager::LastSaveError(*context)) {
            event.Set("error", error->ToString());
            err << "thegame-sim: warning: the progress could not be saved: " << error->ToString() << '\n';
        }
        Emit(std::move(event));
    });
    WatchProgress();
    unitRecorder =
        std::make_unique<UnitRecorder>(*context, [this](RunEvent event) { Emit(std::move(event)); });
    levelRecorder =
        std::make_unique<LevelRecorder>(*context, [this](RunEvent event) { Emit(std::move(event)); });
    componentRecorder =
        std::make_unique<ComponentRecorder>(*context, [this](RunEvent event) { Emit(std::move(event)); });
    cameraRecorder =
        std::make_unique<CameraRecorder>(*context, [this](RunEvent event) { Emit(std::move(event)); });
}

Simulation::Outcome Simulation::ChooseLevel(Level& level) {
    if (!loader.ChooseLevel(*context, options.scene, level, options.level)) {
        return 2;
    }
    return std::nullopt;
}

Simulation::Outcome Simulation::OpenTrace() {
    // The trace is opened only now, so that a run refused for a bad scene leaves an earlier trace
    // of the same name as it was.
    if (hooks.sink != nullptr) {
        // A caller's sink takes the place of the timeline and the trace file, so --trace and
        // --story choose no writer in that case.
        sink = hooks.sink;
        return std::nullopt;
    }
    if (options.trace.empty()) {
        ownSink = std::make_unique<TimelineWriter>(out, options.story);
    } else if (options.trace == "-") {
        ownSink = std::make_unique<TraceWriter>(out);
    } else {
        // Binary mode keeps line ends the same on all platforms; truncation drops an earlier trace
        // of that name.
        traceFile.open(options.trace, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            return Fail(fmt::format("{}: the trace cannot be written: {}", options.trace,
                                    std::error_code(errno, std::generic_category()).message()));
        }
        ownSink = std::make_unique<TraceWriter>(traceFile);
    }
    sink = ownSink.get();
    return std::nullopt;
}

Simulation::Outcome Simulation::LoadLevel(const Level& level) {
    RunEvent start = Record(RecordType::Start);
    start.Set("scene", level.scenePath)
        .Set("seed", static_cast<std::int64_t>(options.seed))
        .Set("frames", static_cast<std::int64_t>(options.FrameCount()))
        .Set("frameTime", options.frameTime);
    Emit(std::move(start));

    if (!loader.LoadLevel(*context, level)) {
        return 2;
    }
    Engine::SceneManager& scenes = Scenes();
    for (const std::string& id : options.watch) {
        Engine::Node* node = scenes.FindNode(id);
        // An instance made while the game runs ("bandit#2") is found once it exists.
        if (node == nullptr && id.find('#') == std::string::npos) {
            err << "thegame-sim: warning: --watch " << id << ": no node with that id is loaded yet\n";
        }
        watches.emplace_back(id, Engine::NodeRef(node));
    }
    return std::nullopt;
}

void Simulation::Play() {
    const float frameTime = static_cast<float>(options.frameTime);
    const std::uint64_t frames = options.FrameCount();
    startStage = DataManager::Current(*context).currentStage;
    startPass = DataManager::Current(*context).currentPass;
    for (std::uint64_t i = 0; i < frames && !sceneFailed; ++i) {
        ApplyDueInput(context->Time().time + static_cast<double>(frameTime));
        Pilot();
        context->Step(frameTime);
        unitRecorder->AfterFrame();
        levelRecorder->AfterFrame();
        cameraRecorder->AfterFrame();
        CheckPlainFields();
        RecordWatches();
        if (drive && drive->Pilot().Stuck()) {
            stuck = true;
            RunEvent event = Record(RecordType::Stuck);
            event.Set("where", drive->Pilot().Describe());
            Emit(std::move(event));
            return;
        }
        if (until != Until::Anywhere && Reached()) {
            return;
        }
        if (hooks.done && hooks.done(*context)) {
            return;
        }
    }
}

void Simulation::Pilot() {
    if (!drive) {
        return;
    }
    std::vector<InputScript::Event> decided = drive->Drive();
    if (drive->Pilot().Intent() != intent) {
        intent = drive->Pilot().Intent();
        RunEvent event = Record(RecordType::Autopilot);
        event.Set("intent", intent);
        Emit(std::move(event));
    }
    for (InputScript::Event& event : decided) {
        context->Post([this, event = std::move(event)] { Apply(event); });
    }
}

bool Simulation::Reached() const {
    switch (until) {
        case Until::Boss:
            return bossOpened;
        case Until::Tutorial:
            return DataManager::Current(*context).tutorialCompleted.Value();
        case Until::Stage:
            // After the level's last stage the player goes on through the win screen.
            return DataManager::Current(*context).currentStage > startStage &&
                   (!winShown || otherLevelLoaded);
        case Until::Pass:
            // The next button pressed so many times, and the level it leads to loaded.
            return passAtLevelLoad - startPass >= options.passes;
        case Until::Anywhere:
        case Until::OtherLevel:
            break;
    }
    return otherLevelLoaded;
}

void Simulation::Count(const RunEvent& event) {
    // Reads a whole number from the event. A missing field, or one holding another kind of value,
    // counts as 0, so the totals stay usable.
    const auto number = [&](std::string_view name) -> std::int64_t {
        const RunEvent::Value* value = event.Find(name);
        return value != nullptr && std::holds_alternative<std::int64_t>(*value)
                   ? std::get<std::int64_t>(*value)
                   : 0;
    };
    if (event.type == "delivery") {
        ++summary.deliveries;
        summary.coinsEarned += number("coins");
    } else if (event.type == "purchase") {
        ++summary.purchases;
        summary.coinsSpent += number("price");
    } else if (event.type == "win") {
        // Once true it stays true, so a later "win" event without "shown" does not take it back.
        const RunEvent::Value* shown = event.Find("shown");
        winShown =
            winShown || (shown != nullptr && std::holds_alternative<bool>(*shown) && std::get<bool>(*shown));
    } else if (event.type == "death") {
        // A death counts as the hero's when "hero" is present and true. Any other one, including
        // an event without that field, counts as a bandit beaten.
        const RunEvent::Value* hero = event.Find("hero");
        (hero != nullptr && std::holds_alternative<bool>(*hero) && std::get<bool>(*hero) ? summary.deaths
                                                                                         : summary.beaten)++;
    }
}

// The speed is game time divided by wall time: 60 s played in 0.5 s prints as 120 times as fast. A
// wall time of zero prints 0 instead of dividing by it.
void Simulation::PrintSummary(double wallSeconds) {
    const double game = context->Time().time;
    out << fmt::format(
        "summary: {:.1f} s of game time in {:.2f} s of wall time ({:.0f} times as fast), {} coins earned in "
        "{} "
        "deliveries, {} purchases for {} coins, {} bandits beaten, {} deaths of the hero\n",
        game, wallSeconds, wallSeconds > 0.0 ? game / wallSeconds : 0.0, summary.coinsEarned,
        summary.deliveries, summary.purchases, summary.coinsSpent, summary.beaten, summary.deaths);
}

int Simulation::Finish() {
    if (sceneFailed) {
        sink->Finish();
        return 2;
    }

    // Every change was saved as it happened, and reaches the disk in the background; the run waits
    // for that, tries once more what the disk refused, and never ends with progress that only
    // lived in memory passing for a finished run.
    if (std::optional<Engine::FileError> error = DataManager::Store(*context)->Flush()) {
        sink->Finish();
        return Fail("the progress could not be saved: " + error->ToString());
    }
    RunEvent end = Record(RecordType::End);
    Emit(std::move(end));
    sink->Finish();
    // The summary tells wall time, which no trace may hold: a trace is a pure function of its run.
    if (options.story && options.trace.empty()) {
        PrintSummary(wallSeconds);
    }
    // Also after a stuck run, when a player most wants to see where his game stands.
    if (options.printSave) {
        out << Data::DataText::Write(DataManager::Current(*context)) << '\n';
    }
    if (stuck) {
        err << "thegame-sim: the autopilot is stuck: nothing moved on for "
            << fmt::format("{:.0f}", Autopilot::Autopilot::Settings{}.stuckSeconds) << " s of game time; "
            << drive->Pilot().Describe() << '\n';
        return 3;
    }
    if (until != Until::Anywhere && !Reached()) {
        err << fmt::format("thegame-sim: --until {}{} was not reached in {:.1f} s of game time",
                           options.until,
                           until == Until::Pass ? fmt::format(" --passes {}", options.passes) : "",
                           context->Time().time)
            << (drive ? "; " + drive->Pilot().Describe() : std::string()) << '\n';
        return 3;
    }
    // A full disk or a closed pipe must not pass for a finished run.
    out.flush();
    if (traceFile.is_open() && !traceFile) {
        return Fail(fmt::format("{}: the trace cannot be written", options.trace));
    }
    if (!out) {
        return Fail("the output cannot be written");
    }
    return 0;
}

void Simulation::WatchProgress() {
    Data::Data& data = DataManager::Current(*context);
    watchedRecord = &data;
    plainFields = PlainFieldsOf(data);
    const auto watch = [this](const char* field, auto& observable) {
        using T = std::decay_t<decltype(observable.Value())>;
        auto last = std::make_shared<T>(observable.Value());
        auto first = std::make_shared<bool>(true);
        observable.SubscribeUnbound([this, field, last, first](const T& value) {
            if (std::exchange(*first, false)) {
                return;  // the current value, told at once on subscribing
            }
            RunEvent event = Record(RecordType::Value);
            event.Set("field", std::string(field));
            if constexpr (std::is_same_v<T, bool>) {
                event.Set("value", value).Set("previous", *last);
            } else {
                event.Set("value", static_cast<std::int64_t>(value))
                    .Set("previous", static_cast<std::int64_t>(*last));
            }
            *last = value;
            Emit(std::move(event));
        });
    };
    watch("tutorialCompleted", data.tutorialCompleted);
    watch("firstArrested", data.firstArrested);
    watch("firstUpgraded", data.firstUpgraded);
    watch("currentCoins", data.currentCoins);
    watch("currentUpgradeLevel", data.currentUpgradeLevel);
    watch("currentUpgradeSpeed", data.currentUpgradeSpeed);
    watch("currentUpgradeStack", data.currentUpgradeStack);
    watch("currentUpgradeIncome", data.currentUpgradeIncome);

    // A level raised by one is a purchase at the price of the row reached.
    const auto purchases = [this](const char* row, Engine::Observable<int>& level, auto price) {
        auto last = std::make_shared<int>(level.Value());
        level.SubscribeUnbound([this, row, last, price](const int& value) {
            if (value == *last + 1) {
                RunEvent event = Record(RecordType::Purchase);
                event.Set("row", std::string(row))
                    .Set("level", static_cast<std::int64_t>(value))
                    .Set("price", static_cast<std::int64_t>(price(value)));
                Emit(std::move(event));
            }
            *last = value;
        });
    };
    const auto priceIn = [this](auto table) {
        return [this, table](int row) {
            const auto& rows = Configurations::GameConfigLoader::Config(*context).*table;
            return row >= 0 && static_cast<std::size_t>(row) < rows.size()
                       ? rows[static_cast<std::size_t>(row)].Price
                       : 0;
        };
    };
    using Configurations::GameConfig;
    purchases("POWER", data.currentUpgradeLevel, priceIn(&GameConfig::UpgradesLevel));
    purchases("SPEED", data.currentUpgradeSpeed, priceIn(&GameConfig::UpgradesSpeed));
    purchases("STACK", data.currentUpgradeStack, priceIn(&GameConfig::UpgradesStack));
    purchases("INCOME", data.currentUpgradeIncome, priceIn(&GameConfig::UpgradesIncome));
}

void Simulation::CheckPlainFields() {
    Data::Data& data = DataManager::Current(*context);
    if (&data != watchedRecord) {
        WatchProgress();  // the record was replaced; its new values are where the trace goes on from
        return;
    }
    const std::array<int, 3> now = PlainFieldsOf(data);
    for (std::size_t field = 0; field < now.size(); ++field) {
        int& known = plainFields[field];
        if (known != now[field]) {
            RunEvent event = Record(RecordType::Value);
            event.Set("field", std::string(kPlainFields[field]))
                .Set("value", static_cast<std::int64_t>(now[field]))
                .Set("previous", static_cast<std::int64_t>(known));
            known = now[field];
            Emit(std::move(event));
        }
    }
}

void Simulation::ApplyDueInput(double nextTime) {
    if (!input) {
        return;
    }
    // Posted, so that each lands in the frame's first phase, with that frame's time.
    for (std::size_t index = input->TakeDue(nextInput, nextTime); index < nextInput; ++index) {
        context->Post([this, index] { Apply(input->Events()[index]); });
    }
}

void Simulation::Apply(const InputScript::Event& event) {
    const Session::InputApplier::Result applied = applier->Apply(event);
    RunEvent record = Record(RecordType::Input);
    if (event.kind == InputScript::Event::Kind::Joystick) {
        record.Set("joystick", event.node).Set("axes", event.axes);
    } else {
        record.Set("press", event.node);
        if (applied.taken) {
            record.Set("taken", *applied.taken);
        }
    }
    if (!applied.problem.empty()) {
        record.Set("problem", applied.problem);
    }
    // The autopilot's input names the controls it saw; one missing now went with the level that
    // was unloaded in this frame, before the input landed. The trace says so; nothing is wrong.
    if (!applied.problem.empty() && event.source != "autopilot") {
        err << "thegame-sim: warning: " << event.source << ": " << applied.problem << " (\"" << event.node
            << "\"); the input is skipped\n";
    }
    Emit(std::move(record));
}

void Simulation::RecordWatches() {
    for (auto& [id, node] : watches) {
        if (!node.Alive()) {
            node = Engine::NodeRef(applier->FindNode(id));
        }
        if (Engine::Node* target = node.Get()) {
            RunEvent event = Record(RecordType::Position);
            event.Set("node", id).Set("value", target->Position());
            Emit(std::move(event));
        }
    }
}

}  // namespace

int Run(const SimOptions& options, std::ostream& out, std::ostream& err, const ExtraTypes& extra,
        const RunHooks& hooks) {
    // An exception from any stage becomes exit code 1, apart from the codes of a refused or
    // unfinished run. The simulation lives inside the try block, so it is torn down before the
    // message is printed.
    try {
        Simulation simulation(options, out, err, extra, hooks);
        return simulation.Run();
    } catch (const std::exception& e) {
        err << "thegame-sim: internal error: " << e.what() << '\n';
        return 1;
    }
}

int RunSim(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const ExtraTypes& extra) {
    std::variant<SimOptions, int> parsed = ParseOptions(argc, argv, out, err);
    if (const int* code = std::get_if<int>(&parsed)) {
        return *code;
    }
    const SimOptions& options = std::get<SimOptions>(parsed);
    if (!options.sweepMerge.empty()) {
        return SweepShard::Merge(options.sweepMerge, options.report, out, err);
    }
    if (!options.sweepSeeds.empty()) {
        return RunSweep(options, SweepOptions{}, out, err, extra, SweepProgress::Shown() ? &err : nullptr);
    }
    if (options.bakeNavigation) {
        NavigationBaker baker(options.assets, err);
        std::vector<NavigationBaker::File> files;
        return baker.Bake(files) && baker.Write(files, out) ? 0 : 2;
    }
    return Run(options, out, err, extra);
}

}  // namespace TheGame::Sim
