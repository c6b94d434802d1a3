// The boss's danger zones as the runner records them: each zone as it appears and as it blasts, in
// the trace and in the timeline.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/JsonDocument.h"
#include "sim/SimRunner.h"
#include "support/RunnerReplay.h"
#include "support/SceneAssets.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

using TestSupport::kAssets;

/// The shipped boss on a bare roof and a hero who stands still 4 from him, beyond his punch.
const char* kRoof = R"({"nodes": [
  {"id": "controllers", "behaviours": [{"type": "UnitController"}, {"type": "UIController"}]},
  {"id": "roof", "position": [28, 11.5, 8], "behaviours": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
  {"id": "boss", "template": "templates/boss.json", "position": [28, 12, 8]},
  {"id": "hero", "position": [24, 12, 8], "behaviours": [{"type": "Animator"}, {"type": "UnitView", "components": [
      {"type": "Movement"}, {"type": "UnitAnimation", "animator": "hero"}, {"type": "Mask", "mask": 0},
      {"type": "Target", "contactBound": 0.5}, {"type": "Health", "InitialHealth": 50}]}]}]})";

// Runs the roof scene through the runner and reads what it reports. Each test gets its own
// fixture, and with it a fresh data directory, so no trace or save carries over.
class BossTrace : public ::testing::Test {
protected:
    TempDirectory data;
    TestSupport::SceneAssets scenes;

    // Plays 6 s of the scene with the extra arguments appended and returns the runner's standard
    // output. Zones come 4 s apart, so that length holds two zones with their blasts and ends
    // before a third at about 8 s.
    std::string Run(std::vector<std::string> extra) {
        std::vector<std::string> args{"--assets",
                                      kAssets.string(),
                                      "--data-dir",
                                      data.Path().string(),
                                      "--reset",
                                      "--seconds",
                                      "6",
                                      "--scene",
                                      scenes.Write("roof.json", kRoof).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const TestSupport::RunnerResult run = TestSupport::RunRunner(args);
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    }
};

TEST_F(BossTrace, EachZoneIsRecordedAsItAppearsAndAsItBlasts) {
    const std::string file = (data.Path() / "trace.jsonl").string();
    Run({"--trace", file});
    // Each zone or blast becomes one line of text, so that order, target, place and time are
    // compared together; other records are skipped.
    std::vector<std::string> zones;
    for (const TestSupport::TraceRecord& record : TestSupport::ParseTrace(TempDirectory::ReadFile(file))) {
        if (record.type != "zone" && record.type != "blast") {
            continue;
        }
        std::ostringstream step;
        step << record.type << " " << record.Text("node") << " on " << record.Text("target") << " at x "
             << record.Place("position").x;
        if (record.type == "blast") {
            // Only a blast says whether it struck, so zone lines go straight on to the time.
            step << (record.Text("hit") == "true" ? " hit" : " missed");
        }
        step << " t " << record.time;
        zones.push_back(step.str());
    }
    // A zone at once, its blast 1.2 s of frames later (the first frame past it), the next zone 4 s on.
    ASSERT_EQ(zones.size(), 4u) << ::testing::PrintToString(zones);
    // The rfind call with position 0 tests for a prefix, leaving the later digits of the time
    // open. The first frame, 1/60 s, prints as 0.0166667.
    EXPECT_EQ(zones[0].rfind("zone boss on hero at x 24 t 0.0166", 0), 0u) << zones[0];
    // 1.2 s after the first frame is 1.2167 s, and the next frame past that is 74/60 = 1.2333 s.
    EXPECT_EQ(zones[1].rfind("blast boss on hero at x 24 hit t 1.23", 0), 0u) << zones[1];
    // A stream drops trailing zeros, so a time of exactly 4 would print as 4 and not match; the
    // zone comes a frame later, at about 4.0167.
    EXPECT_EQ(zones[2].rfind("zone boss on hero at x 24 t 4.0", 0), 0u) << zones[2];
    EXPECT_EQ(zones[3].rfind("blast boss on hero at x 24 hit t 5.2", 0), 0u) << zones[3];
}

// Without a trace argument the same run is read from standard output, where positions are written
// with one decimal and the hit is told in words.
TEST_F(BossTrace, TheTimelineTellsTheZonesInWords) {
    const std::string timeline = Run({});
    EXPECT_NE(timeline.find("boss drops a danger zone on hero at (24.0, 12.0, 8.0)"), std::string::npos)
        << timeline;
    EXPECT_NE(timeline.find("boss's danger zone at (24.0, 12.0, 8.0) blasts: hero is hit"), std::string::npos)
        << timeline;
}

}  // namespace THEGAME_FILE_ID
}  // namespace
