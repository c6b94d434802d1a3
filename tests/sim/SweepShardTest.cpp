// A sweep cut into shards and merged again gives exactly the table and report of the sweep played
// whole; a merge refuses shards that do not make one whole sweep, saying what is wrong; a sweep on
// two configurations plays each seed on each, and a bad configuration is said once.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/SimProgram.h"
#include "sim/SweepPlan.h"
#include "sim/SweepShard.h"
#include "sim/SweepTable.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using SimTests::Quoted;
using SimTests::RunSimProgram;
using TestSupport::kAssets;
using TestSupport::TempDirectory;
using TheGame::Sim::RunSummary;
using TheGame::Sim::SweepShard;

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa". The callers look for line ends and messages, where this makes no difference.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

/// The shipped configuration with the power row's first level priced beyond what a short run earns.
std::string DearPower() {
    // The price is changed in the text, not through JSON, so the result depends on the order of
    // the members in the shipped file.
    std::string config = TempDirectory::ReadFile(kAssets / "config/game_config.json");
    const std::size_t power = config.find("\"UpgradesLevel\"");
    // The inner find lands on the first "Price" after "UpgradesLevel"; starting one character
    // later makes the outer find land on the second.
    const std::size_t price = config.find("\"Price\"", config.find("\"Price\"", power) + 1);
    const std::size_t value = config.find_first_of("0123456789", price);
    // Swaps the whole run of digits: for a price written 15, value is the place of the 1, the
    // length is 2, and 100000 takes their place.
    return config.replace(value, config.find_first_not_of("0123456789", value) - value, "100000");
}

TEST(SweepShard, ShardsMergedGiveExactlyTheTableAndReportOfTheSweepPlayedWholeOnEachConfiguration) {
    TempDirectory files;
    // The space in this name, and in the shard names below, tests that a path is passed on as one
    // argument.
    const std::filesystem::path dear = files.Path() / "dear power.json";
    TempDirectory::WriteFile(dear, DearPower());
    const std::filesystem::path shipped = kAssets / "config/game_config.json";
    // Shared by the whole sweep and its shards, which keeps them alike but for --shard and
    // --report. The seeds are out of order, and a shard's header is expected to keep them as
    // written.
    const std::string sweep = "--assets " + Quoted(kAssets) +
                              " --seconds 15 --jobs 3 --sweep 2,1,3 --sweep-config " + Quoted(shipped) + " " +
                              Quoted(dear);
    ASSERT_EQ(RunSimProgram(sweep + " --report " + Quoted(files.Path() / "whole.html"),
                            files.Path() / "whole", files.Path() / "err"),
              0)
        << TempDirectory::ReadFile(files.Path() / "err");
    const std::string whole = TempDirectory::ReadFile(files.Path() / "whole");

    // Six runs, a seed on each configuration, in three shards of two.
    std::string shards;
    // Counts down so that the merge is given shard 3 first and has to restore the order of the
    // sweep itself.
    for (int k = 3; k >= 1; --k) {
        const std::filesystem::path shard = files.Path() / ("shard " + std::to_string(k) + ".jsonl");
        ASSERT_EQ(RunSimProgram(sweep + " --shard " + std::to_string(k) + "/3", shard, files.Path() / "err"),
                  0)
            << TempDirectory::ReadFile(files.Path() / "err");
        const std::string lines = TempDirectory::ReadFile(shard);
        EXPECT_TRUE(lines.starts_with("{\"sweep\":{\"seeds\":\"2,1,3\",")) << lines;
        // One header line and two runs.
        EXPECT_EQ(Count(lines, "\n"), 3u) << lines;
        shards += " " + Quoted(shard);
    }
    // Neither assets nor seeds are given: the merge has to learn the sweep from the shards'
    // headers.
    ASSERT_EQ(RunSimProgram("--sweep-merge" + shards + " --report " + Quoted(files.Path() / "merged.html"),
                            files.Path() / "merged", files.Path() / "err"),
              0)
        << TempDirectory::ReadFile(files.Path() / "err");
    EXPECT_EQ(TempDirectory::ReadFile(files.Path() / "merged"), whole);
    EXPECT_EQ(TempDirectory::ReadFile(files.Path() / "merged.html"),
              TempDirectory::ReadFile(files.Path() / "whole.html"));

    // Each configuration's table, in the order given; the dear one's runs never buy the first power.
    const std::size_t second = whole.find("\nconfiguration " + dear.string() + "\n");
    ASSERT_TRUE(whole.starts_with("configuration " + shipped.string() + "\n3 runs, 0 failed; ")) << whole;
    // This position splits the output into the two configurations, so the checks below make no
    // sense without it.
    ASSERT_NE(second, std::string::npos) << whole;
    EXPECT_NE(whole.substr(0, second).find("\nPOWER 1                     3/3"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("\nPOWER 1 ", second), std::string::npos) << whole;
    // The dear runs still reach the first arrest, so the missing purchase comes from the price and
    // not from runs that never got going.
    EXPECT_NE(whole.find("\nfirst arrest                3/3", second), std::string::npos) << whole;
}

// Four seeds on two configurations would make eight runs. A complaint raised inside the runs would
// appear several times or name a seed, and the checks rule out both.
TEST(SweepShard, ABadConfigurationIsSaidOnceAndNoRunIsPlayed) {
    TempDirectory files;
    const std::filesystem::path bad = files.Path() / "bad.json";
    std::string config = DearPower();
    // 18 is the length of "DefaultMoveSpeed" with its quotes; the replacement has one letter more,
    // which makes it an unknown member.
    config.replace(config.find("\"DefaultMoveSpeed\""), 18, "\"DefaultMoveSpeeed\"");
    TempDirectory::WriteFile(bad, config);
    const std::string sweep = "--assets " + Quoted(kAssets) +
                              " --frames 2 --jobs 2 --sweep 1-4 --sweep-config " +
                              Quoted(kAssets / "config/game_config.json") + " " + Quoted(bad);
    // A shard is held to the same rule: not even its header may reach the output, or the file
    // would look like a shard that was cut short.
    for (const std::string& flags : {std::string(), std::string(" --shard 1/2")}) {
        EXPECT_EQ(RunSimProgram(sweep + flags, files.Path() / "out", files.Path() / "err"), 2) << flags;
        const std::string err = TempDirectory::ReadFile(files.Path() / "err");
        EXPECT_EQ(Count(err, "unknown member \"DefaultMoveSpeeed\""), 1u) << err;
        EXPECT_EQ(Count(err, "thegame-sim: " + bad.string()), 1u) << err;
        EXPECT_EQ(err.find("seed"), std::string::npos) << err;
        EXPECT_EQ(TempDirectory::ReadFile(files.Path() / "out"), "") << flags;
    }
}

// Shards written by hand, for the merge's refusals.
struct Shards {
    TheGame::Sim::SweepPlan plan;
    int count = 2;

    // The plan's configs are left at their default, and the run lines below use configuration 0.
    Shards() {
        plan.seedsText = "1-3";
        plan.seeds = {1, 2, 3};
        plan.player = "the autopilot plays";
        plan.command = "thegame-sim --seconds 10 --data-dir \"$(mktemp -d)\" --reset --autopilot";
    }
    // firstArrest differs from seed to seed (11, 12 and 13 for seeds 1 to 3), so a merge that lost
    // or doubled a run would change the table.
    static RunSummary::Result Result(std::uint32_t seed) {
        RunSummary::Result result;
        result.seed = seed;
        result.firstArrest = 10.0 + seed;
        result.played = 30.0;
        result.lastProgress = 20.0;
        return result;
    }
    // Reads plan and count at the time of the call, so a test can change either after construction
    // and get the header of a different sweep.
    std::string Header(int k) const { return SweepShard::Header(plan, {k, count}) + "\n"; }
    static std::string Run(std::uint32_t seed) {
        return SweepShard::RunLine(0, Result(seed), {}, false) + "\n";
    }
    // Writes a failure in place of a result. The refused flag tells bad input from a run that went
    // wrong, and the merge's exit code turns on it.
    static std::string Failed(std::uint32_t seed, bool refused) {
        return SweepShard::RunLine(0, std::nullopt, {seed, "exit code 2: bad"}, refused) + "\n";
    }
    // Shard 1 of 2 plays the runs at places 0 and 2 (seeds 1 and 3), shard 2 the one at 1 (seed 2).
    std::string First() const { return Header(1) + Run(3) + Run(1); }
    std::string Second() const { return Header(2) + Run(2); }
};

struct MergeCase {
    std::string name;
    std::vector<std::string> files;  // contents; "(none)": a file that is not there; "(folder)": a folder
    std::string fault;               // empty: merged
};

TEST(SweepShard, AMergeRefusesShardsThatAreNotOneWholeSweepSayingWhy) {
    const Shards s;
    Shards other;
    other.plan.seedsText = "1-4";
    other.plan.seeds = {1, 2, 3, 4};
    Shards three;
    three.count = 3;
    const MergeCase cases[] = {
        {"whole", {s.Second(), s.First()}, ""},
        {"a shard missing", {s.First()}, "--sweep-merge: shard 2 of 2 is missing"},
        {"a shard twice", {s.First(), s.First(), s.Second()}, "shard 1 of 2 again (also "},
        {"another sweep", {s.First(), other.Second()}, "a shard of another sweep than "},
        {"other shard counts", {s.First(), three.Header(2)}, "a shard of another sweep than "},
        {"cut short",
         {s.Header(1) + Shards::Run(1), s.Second()},
         "seed 3 is missing (the shard was cut short)"},
        {"every shard cut short: not only the first run missing is named",
         {s.Header(1), s.Header(2)},
         "seed 3 is missing (the shard was cut short)"},
        {"a run twice", {s.First() + Shards::Run(1), s.Second()}, ":4: seed 1 again (also in "},
        {"a run of another shard",
         {s.First() + Shards::Run(2), s.Second()},
         ":4: seed 2 of configuration 0 is no run of shard 1 of 2"},
        {"empty", {"", s.First(), s.Second()}, ": empty: not the output of a shard of a sweep"},
        {"not a shard", {"{\"seed\":1}\n", s.First(), s.Second()}, ": not the output of a shard of a sweep"},
        {"not JSON", {s.First() + "{\"set\":0,\n", s.Second()}, ":4"},
        {"no file", {"(none)", s.First(), s.Second()}, ": cannot be read"},
        {"a folder", {s.First(), "(folder)", s.Second()}, "shard1: is a folder, not a shard's output"},
        {"a line without end (as /dev/zero gives)",
         {s.First() + std::string(std::size_t{3} << 20, '\0'), s.Second()},
         ":4: a line longer than 1048576 bytes"},
        {"a broken result", {s.First() + "{\"set\":0,\"result\":{\"seed\":2}}\n", s.Second()}, ":4: /result"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory files;
        std::vector<std::string> paths;
        // Names follow the position in the list, shard0, shard1 and so on, which the folder case
        // relies on. A "(none)" path is passed to the merge too, with nothing created at it.
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            paths.push_back((files.Path() / ("shard" + std::to_string(i))).string());
            if (c.files[i] == "(folder)") {
                std::filesystem::create_directory(paths.back());
            } else if (c.files[i] != "(none)") {
                TempDirectory::WriteFile(paths.back(), c.files[i]);
            }
        }
        std::ostringstream out;
        std::ostringstream err;
        const int code = SweepShard::Merge(paths, "", out, err);
        if (c.fault.empty()) {
            EXPECT_EQ(code, 0) << err.str();
            // Expected from seeds 1, 2, 3, although this case passes Second before First and First
            // writes seed 3 before seed 1: the output must not depend on how the shards and their
            // lines were ordered.
            std::ostringstream expected;
            TheGame::Sim::PrintSweepTable(
                s.plan, {{{Shards::Result(1), Shards::Result(2), Shards::Result(3)}, {}}}, expected);
            EXPECT_EQ(out.str(), expected.str());
        } else {
            EXPECT_EQ(code, 2);
            EXPECT_NE(err.str().find(c.fault), std::string::npos) << err.str();
            // A refused merge prints no part of a table.
            EXPECT_EQ(out.str(), "");
        }
    }
}

TEST(SweepShard, AMergedSweepExitsAsTheWholeOneWouldWhenRunsFailed) {
    const Shards s;
    // A failure that is not a refusal gives 1. When each run was refused as bad input the code is
    // 2, but refusals beside a run that worked (seed 2 in the third case) give 1 again.
    const std::pair<std::pair<std::string, std::string>, int> cases[] = {
        {{s.Header(1) + Shards::Run(1) + Shards::Failed(3, false), s.Second()}, 1},
        {{s.Header(1) + Shards::Failed(1, true) + Shards::Failed(3, true),
          s.Header(2) + Shards::Failed(2, true)},
         2},
        {{s.Header(1) + Shards::Failed(1, true) + Shards::Failed(3, true), s.Second()}, 1},
    };
    for (const auto& [contents, code] : cases) {
        TempDirectory files;
        TempDirectory::WriteFile(files.Path() / "1", contents.first);
        TempDirectory::WriteFile(files.Path() / "2", contents.second);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(
            SweepShard::Merge({(files.Path() / "1").string(), (files.Path() / "2").string()}, "", out, err),
            code);
        // Seed 3 fails in each of the cases, and the table with its failures is printed whatever
        // the exit code.
        EXPECT_NE(out.str().find("failed: seed 3: exit code 2: bad\n"), std::string::npos) << out.str();
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
