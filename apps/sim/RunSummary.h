#pragma once

// What the balance sweep keeps of one run: when the player reached each milestone of the first
// level, how often the hero died, what he earned and bought, the stage he reached, and whether the
// run got stuck.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/JsonError.h"
#include "sim/RunEvent.h"

namespace Engine {
class JsonValue;
}  // namespace Engine

namespace TheGame::Sim {

/// One run's milestones, folded from its events as they come (it is the run's sink). Times are
/// game seconds from the start of the run.
class RunSummary : public RunSink {
public:
    struct Result {
        std::uint32_t seed = 0;
        /// The first beaten opponent delivered to the police (firstArrested became true).
        std::optional<double> firstArrest;
        /// tutorialCompleted became true.
        std::optional<double> tutorialEnd;
        /// When the number of completed stages first reached each count (1, 2, ...).
        std::map<int, double> stages;
        /// The first level complete: its last stage done, the win screen shown.
        std::optional<double> levelComplete;
        /// The first pass: the win screen's next button took the player on to the next level
        /// (currentPass rose). The sweep's runs end here.
        std::optional<double> passed;
        /// Each time the hero died.
        int deaths = 0;
        /// Coins at the end (SetCoins), and every coin earned on the way (spending does not count against
        /// it).
        std::int64_t coins = 0;
        std::int64_t coinsEarned = 0;
        /// When each level of each upgrade row was first bought ({"POWER", 2}: the power row's second
        /// level).
        std::map<std::pair<std::string, int>, double> purchases;
        /// The stages of the level completed at the end (SetStage): the run was playing the next one.
        int stage = 0;
        /// Game time played, and the last moment anything above advanced (an arrest, a coin, a stage).
        double played = 0.0;
        double lastProgress = 0.0;

        /// The player gave up: the autopilot saw nothing move on for its own stuck time.
        bool gaveUp = false;

        /// Stuck: the level is not passed, and nothing advanced in the last `quiet` seconds or the
        /// player gave up.
        bool Stuck(double quiet) const { return !passed && (gaveUp || played - lastProgress >= quiet); }

        /// One line of compact JSON that FromJson reads back exactly (the sweep's workers send their
        /// results so, and a shard of a sweep writes them so).
        std::string ToJson() const;
        /// The result a ToJson text holds; nothing, with a line in `errors` for each fault, for a
        /// value that is not one.
        static std::optional<Result> FromJson(const Engine::JsonValue& value,
                                              std::vector<Engine::JsonError>& errors);
        bool operator==(const Result& other) const = default;
    };

    explicit RunSummary(std::uint32_t seed = 0);

    void Write(const RunEvent& event) override;
    /// The coins the record holds now (the events tell only changes, not what a record starts with).
    void SetCoins(std::int64_t coins) { result.coins = coins; }
    /// The game time the run has reached, told after each frame: a quiet frame has no event to say so.
    void SetPlayed(double time) { result.played = std::max(result.played, time); }
    /// The stages completed in the record now.
    void SetStage(int stage) { result.stage = stage; }
    void GaveUp() { result.gaveUp = true; }

    const Result& Get() const { return result; }
    /// The run has nothing left to show: it has passed its first level.
    bool Done() const { return result.passed.has_value(); }

private:
    void Advanced(double time) { result.lastProgress = time; }

    Result result;
};

}  // namespace TheGame::Sim
