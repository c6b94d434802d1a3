/*
 * Folds a run's events into one Result and carries that Result as a line of text. Write takes only
 * "death" and "value" events into the milestones, though every event moves the played time on, and
 * Advanced marks the moments that count as progress for Stuck. ToLine and FromLine must agree on
 * the order of the fields, as the line carries no names.
 */
#include "sim/RunSummary.h"

#include <fmt/format.h>

#include <sstream>

namespace TheGame::Sim {

namespace {

template <typename T>
const T* As(const RunEvent& event, std::string_view field) {
    // A missing field and a field of another type both give null, so callers skip such an event
    // instead of throwing.
    const RunEvent::Value* value = event.Find(field);
    return value != nullptr ? std::get_if<T>(value) : nullptr;
}

// Times go as exact decimal text (17 digits), so that a result read back equals the one written.
std::string Time(const std::optional<double>& time) {
    return time ? fmt::format("{:.17g}", *time) : std::string("-");
}

bool ReadTime(std::istream& in, std::optional<double>& time) {
    std::string word;
    if (!(in >> word)) {
        return false;
    }
    if (word == "-") {
        time.reset();
        return true;
    }
    try {
        std::size_t used = 0;
        time = std::stod(word, &used);
        // std::stod stops at the first character it cannot use, so "12x" would read as 12 without
        // this test.
        return used == word.size();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

RunSummary::RunSummary(std::uint32_t seed) {
    result.seed = seed;
}

void RunSummary::Write(const RunEvent& event) {
    SetPlayed(event.time);
    if (event.type == "death") {
        const bool* hero = As<bool>(event, "hero");
        result.deaths += hero != nullptr && *hero ? 1 : 0;
        return;
    }
    if (event.type != "value") {
        return;
    }
    const std::string* field = As<std::string>(event, "field");
    if (field == nullptr) {
        return;
    }
    if (*field == "firstArrested" || *field == "tutorialCompleted") {
        const bool* value = As<bool>(event, "value");
        std::optional<double>& reached = *field == "firstArrested" ? result.firstArrest : result.tutorialEnd;
        // Only the first time the value becomes true counts; a later one neither moves the
        // milestone nor counts as progress.
        if (value != nullptr && *value && !reached) {
            reached = event.time;
            Advanced(event.time);
        }
        return;
    }
    const std::int64_t* value = As<std::int64_t>(event, "value");
    const std::int64_t* previous = As<std::int64_t>(event, "previous");
    if (value == nullptr || previous == nullptr) {
        return;
    }
    if (*field == "currentCoins") {
        result.coins = *value;
        // From 5 to 12 coins adds 7 to the earned sum; from 12 to 2 sets the coins to 2, leaves
        // the sum alone and is no progress.
        if (*value > *previous) {
            result.coinsEarned += *value - *previous;
            Advanced(event.time);
        }
    } else if (*field == "currentStage" && *value > *previous) {
        // A jump from 0 to 2 records stages 1 and 2 at the same time. try_emplace keeps the first
        // time if a count is reached again.
        for (int stage = static_cast<int>(*previous) + 1; stage <= *value; ++stage) {
            result.stages.try_emplace(stage, event.time);
        }
        Advanced(event.time);
    } else if (*field == "currentPass" && *value > *previous && !result.levelEnd) {
        // A completed level raises the pass; the saved level alone also changes when a fresh
        // player's level 0 is first named (the reload after a stage saves the level in play).
        result.levelEnd = event.time;
        Advanced(event.time);
    }
}

std::string RunSummary::Result::ToLine() const {
    // For example "7 12.5 - - 1 30 45 90 80 0 1 1 60": seed 7, an arrest at 12.5, one death, 30
    // coins of 45 earned, 90 s played, and one stage, number 1, at 60 s.
    std::string line = fmt::format("{} {} {} {} {} {} {} {:.17g} {:.17g} {} {}", seed, Time(firstArrest),
                                   Time(tutorialEnd), Time(levelEnd), deaths, coins, coinsEarned, played,
                                   lastProgress, gaveUp ? 1 : 0, stages.size());
    for (const auto& [stage, time] : stages) {
        line += fmt::format(" {} {:.17g}", stage, time);
    }
    return line;
}

std::optional<RunSummary::Result> RunSummary::Result::FromLine(const std::string& line) {
    std::istringstream in(line);
    Result read;
    std::optional<double> played;
    std::optional<double> lastProgress;
    std::size_t stageCount = 0;
    int gaveUp = 0;
    // ReadTime accepts "-", which only the milestones may be, so the played time and last progress
    // are tested for a value afterwards. The limit on the stage count bounds the loop below.
    if (!(in >> read.seed) || !ReadTime(in, read.firstArrest) || !ReadTime(in, read.tutorialEnd) ||
        !ReadTime(in, read.levelEnd) || !(in >> read.deaths >> read.coins >> read.coinsEarned) ||
        !ReadTime(in, played) || !ReadTime(in, lastProgress) || !played || !lastProgress ||
        !(in >> gaveUp >> stageCount) || (gaveUp != 0 && gaveUp != 1) || stageCount > 1000) {
        return std::nullopt;
    }
    read.gaveUp = gaveUp == 1;
    read.played = *played;
    read.lastProgress = *lastProgress;
    for (std::size_t i = 0; i < stageCount; ++i) {
        int stage = 0;
        std::optional<double> time;
        if (!(in >> stage) || !ReadTime(in, time) || !time) {
            return std::nullopt;
        }
        read.stages[stage] = *time;
    }
    std::string rest;
    // Anything after the announced stages means the line is not one result, so the whole line is
    // refused.
    if (in >> rest) {
        return std::nullopt;
    }
    return read;
}

}  // namespace TheGame::Sim
