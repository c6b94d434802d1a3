// The balance sweep: which seeds a --sweep text names, what a run's summary folds from its events,
// the table's percentiles, its unfinished seeds and purchases, and the program's sweep against the
// same seeds played one by one.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/JsonDocument.h"
#include "platform/scene/Behaviour.h"
#include "platform/scenedata/TypeRegistry.h"
#include "sim/RunSummary.h"
#include "sim/SimOptions.h"
#include "sim/SimRunner.h"
#include "sim/Sweep.h"
#include "sim/SweepProgress.h"
#include "sim/SweepTable.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;
using TheGame::Sim::RunEvent;
using TheGame::Sim::RunSummary;

using TestSupport::kAssets;

// Empty seeds can mark a refusal because no accepted text yields an empty list: even the empty
// text is refused.
struct SeedCase {
    std::string text;
    std::vector<std::uint32_t> seeds;  // empty: refused
    std::string error;                 // a part of the refusal
};

TEST(Sweep, SeedListsNameEachSeedOnceInTheOrderWritten) {
    // A range is split at its first dash: "-3" leaves an empty first number, and "1-2-3" leaves
    // "2-3" as the second. 010 is read in base ten. 4294967295 is the largest 32-bit seed, so a
    // range ending there must stop without wrapping to 0, and 4294967296 is refused. The range
    // from 0 has valid ends and is refused by its size.
    const SeedCase cases[] = {
        {"7", {7}, ""},
        {"1-3", {1, 2, 3}, ""},
        {"1,5,10-12", {1, 5, 10, 11, 12}, ""},
        {"9,2-3", {9, 2, 3}, ""},
        {"4294967294-4294967295", {4294967294u, 4294967295u}, ""},
        {"010", {10}, ""},
        {"", {}, "no seeds"},
        {"1,", {}, "\"\" is not a seed"},
        {"5-1", {}, "5-1 runs backwards (write 1-5)"},
        {"1-2-3", {}, "\"2-3\" is not a seed"},
        {"-3", {}, "\"\" is not a seed"},
        {"0x10", {}, "\"0x10\" is not a seed"},
        {"1, 2", {}, "\" 2\" is not a seed"},
        {"4294967296", {}, "\"4294967296\" is not a seed"},
        {"1-3,2", {}, "seed 2 is named twice"},
        {"0-4294967295", {}, "more than 1000000 seeds"},
    };
    for (const SeedCase& c : cases) {
        std::string error;
        const auto seeds = TheGame::Sim::ParseSeeds(c.text, error);
        if (c.seeds.empty()) {
            EXPECT_FALSE(seeds) << c.text;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        } else {
            // Asserted, not expected, because the next line reads through the optional.
            ASSERT_TRUE(seeds) << c.text << ": " << error;
            EXPECT_EQ(*seeds, c.seeds) << c.text;
        }
    }
}

// A change of one field of the progress, with its new and its old value. The summary needs the old
// one to tell coins earned from coins spent, and to see a stage that was skipped.
RunEvent Value(double time, const std::string& field, RunEvent::Value value, RunEvent::Value previous) {
    RunEvent event;
    event.time = time;
    event.type = "value";
    event.Set("field", field).Set("value", std::move(value)).Set("previous", std::move(previous));
    return event;
}

// The hero mark is left out for others instead of being set to false, so the summary has to cope
// with an absent field.
RunEvent Death(double time, const std::string& node, bool hero) {
    RunEvent event;
    event.time = time;
    event.type = "death";
    event.Set("node", node).Set("limp", true);
    if (hero) {
        event.Set("hero", true);
    }
    return event;
}

// The price is fixed at 10, as the expectations below involve the row, the level and the time
// alone.
RunEvent Purchase(double time, const std::string& row, int level) {
    RunEvent event;
    event.time = time;
    event.type = "purchase";
    event.Set("row", row).Set("level", std::int64_t{level}).Set("price", std::int64_t{10});
    return event;
}

TEST(Sweep, ASummaryKeepsTheFirstTimeOfEachMilestoneTheHerosDeathsAndTheCoinsEarned) {
    RunSummary summary(42);
    // Rises by 5, from 20 to 25, which gives the expected coinsEarned of 5; the fall from 25 to 5
    // further down takes nothing away from it.
    summary.Write(Value(3.0, "currentCoins", std::int64_t{25}, std::int64_t{20}));
    summary.Write(Death(4.0, "bandit#1", false));
    summary.Write(Death(6.0, "hero", true));
    summary.Write(Value(7.0, "firstArrested", true, false));
    summary.Write(Value(8.0, "currentCoins", std::int64_t{5}, std::int64_t{25}));  // spent
    // From stage 0 to 2 in one step: stage 1 has no event of its own, yet stages 1 and 2 are both
    // expected at 9.0.
    summary.Write(Value(9.0, "currentStage", std::int64_t{2}, std::int64_t{0}));   // two at once
    summary.Write(Death(11.0, "hero", true));
    summary.Write(Value(12.0, "firstArrested", false, true));  // a reset does not move the milestone
    summary.Write(Value(13.0, "firstArrested", true, false));
    summary.Write(Value(14.0, "currentStage", std::int64_t{3}, std::int64_t{2}));
    summary.Write(Purchase(15.0, "POWER", 1));
    summary.Write(Purchase(16.0, "SPEED", 1));
    summary.Write(Purchase(17.0, "POWER", 2));
    summary.Write(Purchase(18.0, "POWER", 1));  // bought again after a reset: the first time counts
    EXPECT_FALSE(summary.Done());
    // The coins and the stage at the end are handed in through setters, not written as events.
    summary.SetCoins(5);
    summary.SetStage(3);
    // An event that advances nothing: it moves played on to 70.0 but leaves lastProgress where it
    // was.
    RunEvent log;
    log.time = 70.0;
    log.type = "log";
    summary.Write(log);

    RunSummary::Result expected;
    expected.seed = 42;
    expected.firstArrest = 7.0;
    expected.stages = {{1, 9.0}, {2, 9.0}, {3, 14.0}};
    expected.deaths = 2;
    expected.coins = 5;
    expected.coinsEarned = 5;
    expected.played = 70.0;
    // The time of the change to stage 3. The purchases from 15.0 to 18.0 do not count as progress.
    expected.lastProgress = 14.0;
    expected.purchases = {{{"POWER", 1}, 15.0}, {{"POWER", 2}, 17.0}, {{"SPEED", 1}, 16.0}};
    expected.stage = 3;
    EXPECT_EQ(summary.Get(), expected);
    // 70.0 - 14.0 is 56 quiet seconds: less than 60, but exactly the 56 of the next line, so
    // reaching the limit already counts as stuck.
    EXPECT_FALSE(summary.Get().Stuck(60.0));
    EXPECT_TRUE(summary.Get().Stuck(56.0));

    summary.Write(Value(71.0, "tutorialCompleted", true, false));
    // A fresh player's level 0 named as the level in play (the reload after a stage saves it) is
    // no advance; the pass rising with the win screen's next level is.
    summary.Write(Value(71.5, "currentLevel", std::int64_t{1}, std::int64_t{0}));
    EXPECT_FALSE(summary.Done());
    // Showing the win screen gives levelComplete its time, 71.8, while Done still waits for the
    // pass.
    RunEvent win;
    win.time = 71.8;
    win.type = "win";
    win.Set("shown", true);
    summary.Write(win);
    EXPECT_FALSE(summary.Done());  // the level is complete; its pass is the next button's
    // The pass goes up from 0 to 1, and the level with it, at 72.0; that is the time passed must
    // hold, and from here on Done is true.
    summary.Write(Value(72.0, "currentPass", std::int64_t{1}, std::int64_t{0}));
    summary.Write(Value(72.0, "currentLevel", std::int64_t{2}, std::int64_t{1}));
    EXPECT_TRUE(summary.Done());
    EXPECT_EQ(summary.Get().tutorialEnd, 71.0);
    EXPECT_EQ(summary.Get().levelComplete, 71.8);
    EXPECT_EQ(summary.Get().passed, 72.0);
    EXPECT_FALSE(summary.Get().Stuck(0.0));  // a complete level is never stuck
}

// Puts a parse error and an error in the contents into the same list, so a test can look for a
// fault without caring which step found it.
std::optional<RunSummary::Result> ReadResult(const std::string& text,
                                             std::vector<Engine::JsonError>& errors) {
    const Engine::JsonDocument json = Engine::JsonDocument::Parse(text, "result");
    if (!json.Ok()) {
        errors.push_back(json.Error());
        return std::nullopt;
    }
    return RunSummary::Result::FromJson(json.Root(), errors);
}

TEST(Sweep, AResultReadsBackFromItsJsonExactlyAndABrokenOneIsRefusedSayingWhy) {
    // Values that are easily damaged on the way: the largest seed, fractions such as 1.0 / 3.0 and
    // 0.1 + 0.2 that need their full digits, quotes in a row's name, negative coins and a sum
    // beyond 32 bits. tutorialEnd is not set, so a missing time has to come back as missing.
    RunSummary::Result result;
    result.seed = 4294967295u;
    result.firstArrest = 1.0 / 3.0;
    result.levelComplete = 120.0;
    result.passed = 123.456;
    result.stages = {{1, 0.1}, {4, 99.99}};
    result.purchases = {{{"POWER", 1}, 0.1 + 0.2}, {{"STACK \"x\"", 3}, 7.0}};
    result.deaths = 3;
    result.coins = -2;
    result.coinsEarned = 1234567890123;
    result.stage = 2;
    result.played = 600.0;
    result.lastProgress = 1e-9;
    result.gaveUp = true;
    std::vector<Engine::JsonError> errors;
    const std::string text = result.ToJson();
    // A shard keeps each run on one line, so a line end inside a result would split it in two.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const std::optional<RunSummary::Result> read = ReadResult(text, errors);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(*read, result);
    // The default result covers the other end, with empty stages and purchases.
    EXPECT_EQ(ReadResult(RunSummary::Result().ToJson(), errors), RunSummary::Result());
    EXPECT_TRUE(errors.empty());

    const std::string fresh = RunSummary::Result().ToJson();
    // Changes the first occurrence of a piece. If the piece is not there, replace throws
    // std::out_of_range, so a change in how the JSON is written cannot turn a broken case into a
    // whole one unnoticed.
    const auto with = [&fresh](const std::string& from, const std::string& to) {
        std::string changed = fresh;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    // The expected text is a path to the fault, such as /stages/0 for a first stage without its
    // time, or the name of a missing or unknown member. -1 and 4294967296 lie just outside the
    // 32-bit seeds, one on either side.
    const std::pair<std::string, std::string> broken[] = {
        {"[]", "expected an object"},
        {with("\"seed\":0", "\"seed\":-1"), "/seed: not a seed"},
        {with("\"seed\":0", "\"seed\":4294967296"), "/seed: not a seed"},
        {with("\"seed\":0,", ""), "seed"},
        {with("\"deaths\":0", "\"deaths\":\"0\""), "/deaths"},
        {with("\"stages\":[]", "\"stages\":[{\"stage\":1}]"), "/stages/0"},
        {with("\"stages\":[]", "\"stages\":{}"), "/stages: expected an array"},
        {with("\"purchases\":[]", "\"purchases\":[{\"row\":\"POWER\",\"level\":1,\"time\":1,\"price\":3}]"),
         "price"},
        {with("\"gaveUp\":false", "\"gaveUp\":false,\"extra\":1"), "extra"},
    };
    for (const auto& [json, fault] : broken) {
        // A new list for each case, so that front is this case's first fault and not one left from
        // an earlier case.
        std::vector<Engine::JsonError> faults;
        EXPECT_FALSE(ReadResult(json, faults)) << json;
        ASSERT_FALSE(faults.empty()) << json;
        EXPECT_NE(faults.front().ToString().find(fault), std::string::npos)
            << json << ": " << faults.front().ToString();
    }
}

TEST(Sweep, PercentilesAreByNearestRank) {
    // Nearest rank takes the value at position p * n / 100, rounded up, of the sorted list. With
    // ten values, 11 gives 1.1 and so the 2nd, 55 gives 5.5 and so the 6th, and 50 gives exactly
    // the 5th. The list is written out of order, so the caller need not sort it.
    const std::vector<double> ten{10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
    const std::pair<double, double> cases[] = {{10, 1}, {11, 2},  {50, 5},  {55, 6},
                                               {90, 9}, {91, 10}, {100, 10}};
    for (const auto& [p, expected] : cases) {
        EXPECT_EQ(TheGame::Sim::Percentile(ten, p), expected) << p;
    }
    // With one value, 10 percent is position 0.1, which rounds up to 1; there is no position 0 to
    // read.
    EXPECT_EQ(TheGame::Sim::Percentile({4.0}, 10), 4.0);
}

TEST(Sweep, TheTableShowsEachMilestoneThePurchasesTheUnfinishedSeedsAndTheFailures) {
    // Seeds 10 to 13 start alike, with first arrests at 10, 20, 30 and 40 and ten quiet seconds at
    // the end. The lines after the loop give each its own ending: 10 runs out of time, 11 gives
    // up, 12 completes the level, 13 is stuck.
    std::vector<RunSummary::Result> results(4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        results[i].seed = 10 + i;
        results[i].firstArrest = 10.0 * (i + 1);
        results[i].deaths = static_cast<int>(i);
        results[i].coins = 100 * i;
        results[i].played = 100.0;
        results[i].lastProgress = 90.0;
        results[i].purchases[{"POWER", 1}] = 5.0 + i;
    }
    results[1].stages = {{1, 50.0}};
    results[1].stage = 1;
    results[2].stages = {{1, 60.0}, {2, 70.0}};
    results[2].levelComplete = 79.0;
    results[2].passed = 80.0;
    results[2].purchases[{"STACK", 1}] = 30.0;
    results[3].lastProgress = 30.0;  // quiet for 70 s
    results[0].lastProgress = 95.0;  // farming until the time was up: not stuck, and not complete either
    // Quiet for 10 s, so the limit of 60 s would not catch it; giving up is enough to count as
    // stuck.
    results[1].gaveUp = true;
    std::ostringstream out;
    TheGame::Sim::SimOptions options;
    options.input = "walk it.json";
    options.seconds = 100.0;
    TheGame::Sim::SweepOptions sweep;
    sweep.stuckAfter = 60.0;
    const TheGame::Sim::SweepPlan plan = TheGame::Sim::SweepPlan::Of(options, sweep);
    // The failed seed 7 is counted apart from the results: 4 runs, 1 failed.
    TheGame::Sim::PrintSweepTable(plan, {{results, {{7, "exit code 1: boom"}}}}, out);
    const std::string table = out.str();
    // Finds a line by its start and returns it without its line end. The line end searched for in
    // front keeps a name from matching in the middle of a line; it is also why the table's first
    // line is checked with starts_with instead.
    const auto row = [&table](const std::string& start) {
        const std::size_t at = table.find("\n" + start);
        return at == std::string::npos ? std::string("(none)")
                                       : table.substr(at + 1, table.find('\n', at + 1) - at - 1);
    };
    EXPECT_TRUE(table.starts_with("4 runs, 1 failed; scripted input walk it.json\n")) << table;
    // name, reached, min, p10, p50, p90, max
    EXPECT_EQ(row("first arrest"),
              "first arrest                4/4     10.0     10.0     20.0     40.0     40.0");
    // A milestone that no run reached keeps its row, with dashes for the times.
    EXPECT_EQ(row("end of the tutorial"),
              "end of the tutorial         0/4        -        -        -        -        -");
    // Two values, 50 and 60: p10 and p50 give positions 0.2 and 1.0, so the 1st, and p90 gives
    // 1.8, so the 2nd.
    EXPECT_EQ(row("stage 1"), "stage 1                     2/4     50.0     50.0     50.0     60.0     60.0");
    EXPECT_EQ(row("stage 2"), "stage 2                     1/4     70.0     70.0     70.0     70.0     70.0");
    // Unlike the tutorial's end, a stage that no run reached gets no row.
    EXPECT_EQ(row("stage 3"), "(none)");
    EXPECT_EQ(row("level complete"),
              "level complete              1/4     79.0     79.0     79.0     79.0     79.0");
    EXPECT_EQ(row("pass"), "pass                        1/4     80.0     80.0     80.0     80.0     80.0");
    // Four values, 0 to 3: p50 is the 2nd and p90, at position 3.6, the 4th. There is no share of
    // runs in this row, since a run without deaths still counts, as 0.
    EXPECT_EQ(row("deaths"), "deaths                                 0        0        1        3        3");
    EXPECT_EQ(row("coins at the end"),
              "coins at the end                       0        0      100      300      300");
    EXPECT_EQ(row("game seconds to buy"),
              "game seconds to buy      bought      min      p10      p50      p90      max");
    EXPECT_EQ(row("POWER 1"), "POWER 1                     4/4      5.0      5.0      6.0      8.0      8.0");
    EXPECT_EQ(row("STACK 1"), "STACK 1                     1/4     30.0     30.0     30.0     30.0     30.0");
    // Seeds 11 and 13 are the stuck ones, seed 10 is out of time, and seed 12 is complete and so
    // left out.
    EXPECT_EQ(
        row("not complete"),
        "not complete: 3 of 4 runs: 2 stuck (nothing advanced for 60 s, or the autopilot gave up), 1 out of "
        "time");
    EXPECT_EQ(row("  seed 10"), "  seed 10: out of time on stage 1 after 100.0 s");
    // The result counts stages from 0 and the table from 1, so stage = 1 reads as stage 2 here.
    EXPECT_EQ(row("  seed 11"), "  seed 11: stuck on stage 2 after 100.0 s (the autopilot gave up)");
    EXPECT_EQ(row("  seed 12"), "(none)");
    // 100.0 - 30.0 is 70 quiet seconds, over the limit of 60.
    EXPECT_EQ(row("  seed 13"), "  seed 13: stuck on stage 1 after 100.0 s (nothing advanced since 30.0 s)");
    EXPECT_EQ(row("failed"), "failed: seed 7: exit code 1: boom");
    EXPECT_EQ(row("play seed"),
              "play seed 10 alone: thegame-sim --seconds 100 --data-dir \"$(mktemp -d)\" --reset "
              "--input 'walk it.json' --seed 10");

    // results[2] completed its level and nothing failed, so there is no seed to look into and the
    // command for playing one alone is left out.
    std::ostringstream autopilot;
    TheGame::Sim::PrintSweepTable(TheGame::Sim::SweepPlan::Of(TheGame::Sim::SimOptions{}, sweep),
                                  {{{results[2]}, {}}}, autopilot);
    EXPECT_TRUE(autopilot.str().starts_with("1 runs, 0 failed; the autopilot plays\n")) << autopilot.str();
    EXPECT_EQ(autopilot.str().find("play seed"), std::string::npos) << autopilot.str();
}

TEST(Sweep, TheCommandThatPlaysASeedAloneQuotesWhatTheShellWouldRead) {
    TheGame::Sim::SimOptions options;
    // The paths need different treatment: one has a space, one a quote, one nothing to quote, and
    // one a command substitution that the shell must not run.
    options.assets = "my assets";
    options.scene = "it's.json";
    options.startSave = "saves/mid.json";
    options.frames = 600;
    options.frameTime = 0.02;
    options.sweepConfigs = {"a.json", "$(rm -rf ~).json"};
    const TheGame::Sim::SweepPlan plan = TheGame::Sim::SweepPlan::Of(options, {});
    // The quote in it's is written by closing the quotes, adding an escaped quote and opening them
    // again. --start-save takes the place of --reset, as the program refuses the two together. The
    // 1 picks the second of sweepConfigs, since they are counted from 0.
    EXPECT_EQ(
        plan.CommandFor(1, 42),
        "thegame-sim --assets 'my assets' --scene 'it'\\''s.json' --frame-time 0.02 --frames 600 --data-dir "
        "\"$(mktemp -d)\" --start-save saves/mid.json --autopilot --config '$(rm -rf ~).json' --seed 42");
    // Configuration 0, a name with nothing to quote. The start of the command was checked above,
    // so just its end is compared.
    EXPECT_EQ(plan.CommandFor(0, 1).substr(plan.CommandFor(0, 1).find("--config")),
              "--config a.json --seed 1");
}

TEST(Sweep, TheProgressLineTellsRunsDoneTheRateAndTheTimeLeftAndIsClearedAtTheEnd) {
    // The text starts with a carriage return, back to the first column, and ends with the escape
    // sequence that erases the rest of the line, so a shorter text leaves nothing of a longer one
    // behind.
    std::ostringstream shown;
    TheGame::Sim::SweepProgress progress(&shown, 3);
    EXPECT_EQ(shown.str(), "\rsweep: 0/3 runs\x1b[K");
    progress.Done(3);  // the last is always shown
    EXPECT_NE(shown.str().find("\rsweep: 3/3 runs, "), std::string::npos) << shown.str();
    EXPECT_NE(shown.str().find(" runs a second, 0 s left\x1b[K"), std::string::npos) << shown.str();
    // Leaves the line empty and the cursor in its first column, ready for whatever is printed
    // next.
    progress.End();
    EXPECT_TRUE(shown.str().ends_with("\r\x1b[K")) << shown.str();

    TheGame::Sim::SweepProgress silent(nullptr, 3);
    silent.Done(3);
    silent.End();  // no stream: nothing to write to, nothing happens
}

TEST(Sweep, ASweepOfAnotherStyleSaysWhichAndPlaysItAloneInIt) {
    // A sweep of another style says which; its runs play in it.
    const char* argv[] = {"thegame-sim", "--sweep", "1-20", "--pilot-style", "weak"};
    // One stream takes both outputs of ParseOptions; its text is shown only if the parse fails.
    std::ostringstream ignored;
    // 5 is the number of entries in argv and has to change with it.
    const auto parsed = TheGame::Sim::ParseOptions(5, argv, ignored, ignored);
    // The result holds either options or something else; without this check std::get would throw
    // on a refusal.
    ASSERT_TRUE(std::holds_alternative<TheGame::Sim::SimOptions>(parsed)) << ignored.str();
    const TheGame::Sim::SimOptions& weak = std::get<TheGame::Sim::SimOptions>(parsed);
    EXPECT_EQ(weak.pilotStyle, TheGame::Autopilot::Autopilot::Style::Weak);
    std::ostringstream styled;
    RunSummary::Result result;
    result.seed = 3;
    const TheGame::Sim::SweepPlan plan = TheGame::Sim::SweepPlan::Of(weak, {});
    TheGame::Sim::PrintSweepTable(plan, {{{result}, {}}}, styled);
    EXPECT_TRUE(styled.str().starts_with("1 runs, 0 failed; the autopilot plays, in the weak style\n"))
        << styled.str();
    // The style has to be in the command as well, or the seed played alone would not repeat its
    // run in the sweep.
    EXPECT_TRUE(plan.CommandFor(0, 3).ends_with(" --autopilot --pilot-style weak --seed 3"))
        << plan.CommandFor(0, 3);
}

// The real program, as a designer runs it.
int RunSweepProgram(const std::string& arguments, const std::filesystem::path& outFile,
                    const std::filesystem::path& errFile) {
    // The paths are put in single quotes here, so they must not contain one; arguments goes in as
    // written, so callers quote their own.
    const std::string command = std::string("'") + THEGAME_SIM_PROGRAM + "' " + arguments + " >'" +
                                outFile.string() + "' 2>'" + errFile.string() + "'";
    // std::system returns a wait status, not the exit code. A program ended by a signal gives -1,
    // which matches no code the tests expect.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SweepCase {
    std::string name;
    std::string input;  // none: the autopilot plays
    // The table's whole first line, without its line end.
    std::string header;
};

TEST(Sweep, TheProgramsWorkersGiveWhatEachSeedGivesPlayedAlone) {
    const SweepCase cases[] = {
        {"scripted", (kAssets / "input/first_delivery.json").string(),
         "3 runs, 0 failed; scripted input " + (kAssets / "input/first_delivery.json").string()},
        {"autopilot", "", "3 runs, 0 failed; the autopilot plays"},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory files;
        // Three seeds for two jobs, named out of order: the table has to come out the same however
        // the work was shared.
        const std::string args = "--assets '" + kAssets.string() + "'" +
                                 (c.input.empty() ? std::string() : " --input '" + c.input + "'") +
                                 " --seconds 20 --sweep 3,1-2 --jobs 2";
        ASSERT_EQ(RunSweepProgram(args, files.Path() / "out", files.Path() / "err"), 0)
            << TempDirectory::ReadFile(files.Path() / "err");

        // The same settings as the flags in args, filled in by hand; if one changes, the other
        // must change with it or the tables will differ.
        TheGame::Sim::SimOptions options;
        options.assets = kAssets.string();
        options.input = c.input;
        options.seconds = 20.0;
        const TheGame::Sim::SweepOptions sweep;
        std::vector<RunSummary::Result> alone;
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            const TheGame::Sim::SweepRun run = TheGame::Sim::PlaySeed(options, sweep, seed);
            // Asserted so that a failed run shows its own errors here and not as a puzzling
            // difference between two tables below.
            ASSERT_EQ(run.code, 0) << run.errors;
            EXPECT_TRUE(run.result.firstArrest) << seed;  // either delivers the first bandit
            EXPECT_GT(run.result.coinsEarned, 0) << seed;
            alone.push_back(run.result);
        }
        std::ostringstream expected;
        // Needed for the plan that the table is printed from, not for PlaySeed, which gets its
        // seed as an argument. The text 3,1-2 names the seeds 3, 1 and 2, in that order.
        options.sweepText = "3,1-2";
        options.sweepSeeds = {3, 1, 2};
        TheGame::Sim::PrintSweepTable(TheGame::Sim::SweepPlan::Of(options, sweep), {{alone, {}}}, expected);
        const std::string table = TempDirectory::ReadFile(files.Path() / "out");
        // Compared byte for byte: one run that differs in a printed figure is enough to fail.
        EXPECT_EQ(table, expected.str());
        EXPECT_TRUE(table.starts_with(c.header + "\n")) << table;
        // Not on a terminal: no progress line.
        EXPECT_EQ(TempDirectory::ReadFile(files.Path() / "err"), "");
    }
}

TEST(Sweep, OnATerminalTheProgramShowsItsProgressOnOneLineAndInCiNone) {
    TempDirectory files;
    // Standard error on a terminal of its own (script's), the table in a file.
    TempDirectory::WriteFile(files.Path() / "sweep.sh", std::string("'") + THEGAME_SIM_PROGRAM +
                                                            "' --assets '" + kAssets.string() +
                                                            "' --frames 2 --jobs 2 --sweep 1-3 >'" +
                                                            (files.Path() / "table").string() + "'\n");
    // The first round removes CI from the environment, since the tests may themselves run under
    // CI; the second sets it.
    for (const std::string& environment : {std::string("env -u CI TERM=xterm"), std::string("env CI=true")}) {
        SCOPED_TRACE(environment);
        // script runs the command on a pseudo-terminal: -q drops its own messages, -e passes on
        // the command's exit code, which the check below depends on, and /dev/null takes the
        // transcript. Keeping the sweep's command in a file avoids another level of quotes inside
        // these.
        const std::string command = environment + " script -qec \"sh '" +
                                    (files.Path() / "sweep.sh").string() + "'\" /dev/null </dev/null >'" +
                                    (files.Path() / "terminal").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string terminal = TempDirectory::ReadFile(files.Path() / "terminal");
        // The table is wanted in both rounds; only the progress line depends on the environment.
        EXPECT_TRUE(TempDirectory::ReadFile(files.Path() / "table").starts_with("3 runs, 0 failed"));
        if (environment.starts_with("env -u CI")) {
            EXPECT_TRUE(terminal.starts_with("\rsweep: 0/3 runs\x1b[K")) << terminal;
            EXPECT_NE(terminal.find("\rsweep: 3/3 runs, "), std::string::npos) << terminal;
            EXPECT_TRUE(terminal.ends_with("\r\x1b[K")) << terminal;        // and cleared at the end
            EXPECT_EQ(terminal.find('\n'), std::string::npos) << terminal;  // one line, rewritten
        } else {
            EXPECT_EQ(terminal, "");
        }
    }
}

TEST(Sweep, ARunEndsOnceNothingHasAdvancedForTheStuckTime) {
    TheGame::Sim::SimOptions options;
    options.assets = kAssets.string();
    options.input = (kAssets / "input/first_delivery.json").string();
    // Four times the stuck time below, so a run that ignored that limit would show by its length.
    options.seconds = 60.0;
    TheGame::Sim::SweepOptions sweep;
    sweep.stuckAfter = 15.0;  // longer than the walk to the first bandit
    const TheGame::Sim::SweepRun run = TheGame::Sim::PlaySeed(options, sweep, 1);
    ASSERT_EQ(run.code, 0) << run.errors;
    ASSERT_TRUE(run.result.firstArrest);
    EXPECT_TRUE(run.result.Stuck(sweep.stuckAfter));
    // Shows that the run ended early, well before the 60 s it was given.
    EXPECT_LT(run.result.played, 45.0);
    // Had the last progress come at 12.0, the run would end at about 27.0. The 0.02 leaves room
    // for game time moving in steps of a frame.
    EXPECT_NEAR(run.result.played, run.result.lastProgress + sweep.stuckAfter, 0.02);
}

TEST(Sweep, TheProgramRefusesFlagsThatDoNotFitASweep) {
    // A case is a value that is wrong by itself, a flag that needs another, or flags that exclude
    // each other, with the piece of the message that tells which. The --sweep-merge case is
    // refused because the loop below puts --assets and --frames in front of it.
    const std::pair<std::string, std::string> cases[] = {
        {"--sweep 5-1", "--sweep: 5-1 runs backwards"},
        {"--sweep 1-3 --trace t.jsonl", "excludes"},
        {"--sweep 1-3 --data-dir here", "excludes"},
        {"--sweep 1-3 --seed 4", "excludes"},
        {"--sweep 1-3 --until boss", "excludes"},
        {"--jobs 2", "requires --sweep"},
        {"--sweep 1-3 --jobs 0", "--jobs"},
        {"--sweep 1-3 --jobs 257", "--jobs"},
        {"--sweep 1-3 --shard 0/3", "\"0/3\" is not a shard"},
        {"--sweep 1-3 --shard 4/3", "\"4/3\" is not a shard"},
        {"--sweep 1-3 --shard 1/0", "\"1/0\" is not a shard"},
        {"--sweep 1-3 --shard 2", "\"2\" is not a shard"},
        {"--sweep 1-3 --shard 1/2x", "\"1/2x\" is not a shard"},
        {"--shard 1/2", "requires --sweep"},
        {"--sweep-config '" + (kAssets / "config/game_config.json").string() + "'", "requires --sweep"},
        {"--sweep 1-3 --config '" + (kAssets / "config/game_config.json").string() + "' --sweep-config '" +
             (kAssets / "config/game_config.json").string() + "'",
         "excludes"},
        {"--sweep 1-3 --shard 1/2 --report r.html", "excludes"},
        {"--report r.html", "--report requires --sweep or --sweep-merge"},
        {"--sweep-merge shard.jsonl", "excludes"},  // the shards played; the merge takes no flags of play
    };
    // Shared by the cases, since each run overwrites out and err.
    TempDirectory files;
    for (const auto& [flags, message] : cases) {
        // A frame each, should a refusal fail.
        EXPECT_EQ(RunSweepProgram("--assets '" + kAssets.string() + "' --frames 1 " + flags,
                                  files.Path() / "out", files.Path() / "err"),
                  2)
            << flags;
        const std::string err = TempDirectory::ReadFile(files.Path() / "err");
        EXPECT_NE(err.find(message), std::string::npos) << flags << ": " << err;
        // The refusal belongs on standard error alone; whoever sends the table to a file must not
        // find messages in it.
        EXPECT_EQ(TempDirectory::ReadFile(files.Path() / "out"), "") << flags;
    }
}

TEST(Sweep, ABadSceneFailsEveryRunWithItsReasonAndTheExitCodeOfBadInput) {
    TempDirectory files;
    const std::filesystem::path scene = files.Path() / "typo.json";
    // Valid JSON with a misspelt type, so the scene gets past the JSON parser and fails on the
    // type's name.
    TempDirectory::WriteFile(scene, R"({"nodes": [{"id": "hud", "behaviours": [{"type": "UIVeiw"}]}]})");
    const std::string args = "--assets '" + kAssets.string() + "' --scene '" + scene.string() +
                             "' --frames 2 --sweep 1-2 --jobs 2";
    // 2 and not 1, because both runs were refused for bad input; a merge of shards follows the
    // same rule.
    EXPECT_EQ(RunSweepProgram(args, files.Path() / "out", files.Path() / "err"), 2);
    const std::string out = TempDirectory::ReadFile(files.Path() / "out");
    // Failed runs are not counted among the runs, so this reads 0 and 2, not 2 and 2.
    EXPECT_NE(out.find("0 runs, 2 failed"), std::string::npos) << out;
    for (const char* seed : {"seed 1: exit code 2: ", "seed 2: exit code 2: "}) {
        // Each seed has a line of its own, and its reason is searched for from that line on.
        const std::size_t at = out.find(std::string("failed: ") + seed);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_NE(out.find("unknown type \"UIVeiw\"", at), std::string::npos) << out;
    }
}

// A behaviour that ends its process as it is made, as a crash would.
class EndsItsProcess : public Engine::Behaviour {
protected:
    // SIGKILL cannot be caught, so no handler or destructor runs and the process has no chance to
    // clean up after itself.
    void OnCreate() override { ::raise(SIGKILL); }
};

// The sweep makes each worker's data directory and removes it once the worker has ended, however it
// ended: a worker that dies leaves no folder of the temporary directory behind.
TEST(Sweep, AWorkerThatDiesIsAFailureAndLeavesNoDataDirectoryBehind) {
    TempDirectory files;
    const std::filesystem::path scene = files.Path() / "ends.json";
    TempDirectory::WriteFile(scene,
                             R"({"nodes": [{"id": "end", "behaviours": [{"type": "EndsItsProcess"}]}]})");
    TheGame::Sim::SimOptions options;
    options.assets = kAssets.string();
    options.scene = scene.string();
    options.frames = 2;
    // The text and the seeds have to be kept in step by hand here, as no flags are parsed.
    options.sweepText = "1-2";
    options.sweepSeeds = {1, 2};
    options.jobs = 2;
    std::ostringstream out;
    std::ostringstream err;
    // RunSweep is called directly, not through the program, so that the callback can add
    // EndsItsProcess to the types a scene may name. Its runs have to be in processes of their own,
    // or the signal would end this test.
    const int code = TheGame::Sim::RunSweep(options, {}, out, err, [](Engine::TypeRegistry& registry) {
        registry.Behaviour<EndsItsProcess>("EndsItsProcess");
    });
    // 1 and not 2: the runs died, but their input was not refused.
    EXPECT_EQ(code, 1) << err.str();
    EXPECT_NE(err.str().find("seed 2: the run ended on signal 9"), std::string::npos) << err.str();
    // The directories' names carry this process's id, since RunSweep was called in it, so the
    // folders of another sweep on the same machine are not taken for ours.
    const std::string ours = "thegame-sweep-" + std::to_string(::getpid()) + "-";
    // Goes through the whole temporary directory and compares beginnings, because the rest of each
    // name is not fixed here.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(ours)) << entry.path() << " is left";
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
